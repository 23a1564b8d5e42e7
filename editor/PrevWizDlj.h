// The GIF wizard's sample at full size, in a window of its own.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"

class TPreviewWizForm : public TForm {
public:
  TPreviewWizForm();
  ~TPreviewWizForm() override;
  // Neither stretched nor sized to its picture: a larger sample is cut off.
  TImage* Image1;
};

extern TPreviewWizForm* PreviewWizForm;
