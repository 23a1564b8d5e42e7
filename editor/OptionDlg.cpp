#include "editor/OptionDlg.h"

#include "editor/DialogParts.h"

TOptionForm* OptionForm = nullptr;

TOptionForm::TOptionForm() {
  SetCaption("Option of frame");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(202, 93);
  MakeNumberField(*this, Label1, EditWidth, "Frame width", 8);
  MakeNumberField(*this, Label2, EditHeight, "Frame height", 36);
  MakeOkCancel(*this, Button1, Button2, 24, 64);
}

TOptionForm::~TOptionForm() {
  if (OptionForm == this) OptionForm = nullptr;
}
