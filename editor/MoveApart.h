// The move apart dialog: the run, the orientation of the band, whether it
// grows or shrinks, and whether the last frame is squeezed into it.
#pragma once

#include "editor/EffectDialog.h"

class TMoveApartForm : public TEffectForm {
public:
  TMoveApartForm();
  ~TMoveApartForm() override;
  TPanel *OrientationGroup, *GrowthGroup;
  TRadioButton *Horizontal, *Vertical, *IncreaseButton, *DiminishButton;
  TCheckBox* Scale;
};

extern TMoveApartForm* MoveApartForm;
