#include "editor/OptionDlg.h"

#include "gif/GIFErrors.h"
#include "platform/ui/Dialogs.h"

TOptionForm* OptionForm = nullptr;

TOptionForm::TOptionForm() {
  SetCaption("Option of frame");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(202, 93);
  const auto field = [this](TLabel*& label, TEditN*& edit, const std::string& caption, Integer top) {
    label = Add<TLabel>(this);
    label->SetCaption(caption);
    label->SetBounds(8, top + 4, label->Width(), label->Height());
    edit = Add<TEditN>(this);
    edit->SetBounds(96, top, 97, 21);
  };
  field(Label1, EditWidth, "Frame width", 8);
  field(Label2, EditHeight, "Frame height", 36);
  Button1 = Add<TButton>(this);
  Button1->SetCaption("Ok");
  Button1->SetBounds(24, 64, 75, 25);
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button2 = Add<TButton>(this);
  Button2->SetCaption("Cancel");
  Button2->SetBounds(104, 64, 75, 25);
  Button2->SetModalResult(mrCancel);
  Button2->SetCancel(true);
  OnCloseQuery = [this](TPersistent* s, bool& c) { FormCloseQuery(s, c); };
}

void TOptionForm::FormCloseQuery(TPersistent*, bool& CanClose) {
  if (ModalResult() != mrOk) return;
  const Integer width = StrToIntDef(EditWidth->Text(), 1);
  const Integer height = StrToIntDef(EditHeight->Text(), 1);
  std::string refusal;
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
    refusal = "Frame width and height must be from 1 to 65535.";
  else if (Int64(width) * height > MaxImagePixels)
    refusal = Format("%s (%d x %d)", gifmsg::ImageTooLarge, width, height);
  if (refusal.empty()) return;
  Application->MessageBox(refusal, "Error!", MB_OK | MB_ICONINFORMATION);
  CanClose = false;
}

TOptionForm::~TOptionForm() {
  if (OptionForm == this) OptionForm = nullptr;
}
