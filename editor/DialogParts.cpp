// The small dialogs' shared pieces.
#include "editor/DialogParts.h"

void MakeNumberField(TForm& form, TLabel*& label, TEditN*& edit, const std::string& caption, Integer top,
                     Integer fieldLeft) {
  label = form.Add<TLabel>(&form);
  label->SetCaption(caption);
  label->SetBounds(8, top + 4, label->Width(), label->Height());
  edit = form.Add<TEditN>(&form);
  edit->SetBounds(fieldLeft, top, 97, 21);
}

void MakeOkCancel(TForm& form, TButton*& ok, TButton*& cancel, Integer left, Integer top) {
  ok = form.Add<TButton>(&form);
  ok->SetCaption("Ok");
  ok->SetBounds(left, top, 75, 25);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  cancel = form.Add<TButton>(&form);
  cancel->SetCaption("Cancel");
  cancel->SetBounds(left + 80, top, 75, 25);
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
}
