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
  // OK takes only sizes that a frame can have: 1 to 65535 pixels a side,
  // within the library's pixel limit; a text that is no number is the
  // caller's to report.
  void FormCloseQuery(TPersistent* Sender, bool& CanClose);
};

extern TOptionForm* OptionForm;
