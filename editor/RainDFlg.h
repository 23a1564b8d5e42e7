// The rain dialog: the run and the palette and copy options.
#pragma once

#include "editor/EffectDialog.h"

class TRainForm : public TEffectForm {
public:
  TRainForm();
  ~TRainForm() override;
};

extern TRainForm* RainForm;
