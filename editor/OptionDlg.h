// The frame size dialog of the preview: width and height of the current
// frame's picture.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TOptionForm : public TForm {
public:
  TOptionForm();
  ~TOptionForm() override;
  TLabel *Label1, *Label2;
  TEditN *EditWidth, *EditHeight;
  TButton *Button1, *Button2;
};

extern TOptionForm* OptionForm;
