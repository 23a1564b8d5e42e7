// The fall wall dialog: the run, the direction of the wall and how the
// last frame shows in its strip.
#pragma once

#include "editor/EffectDialog.h"

class TFallWallForm : public TEffectForm {
public:
  TFallWallForm();
  ~TFallWallForm() override;
  TLabel* Label3;
  TComboBox* FallCB;
  TCheckBox *Unfold, *ScaleCB;
  // The first show selects "Up to Down"; later shows keep the last choice.
  void FormShow(TPersistent* Sender);
  // Unfold has no effect while Scale is checked.
  void ScaleCBClick(TPersistent* Sender);
};

extern TFallWallForm* FallWallForm;

// The directions in the order of their indices.
void AddFallDirections(TComboBox& box);
