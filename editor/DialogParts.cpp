#include "editor/DialogParts.h"

#include <algorithm>

namespace {
// A check box or radio button with its caption, place and check mark.
template <class T>
T* CheckableAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left, Integer top,
               bool checked) {
  T* control = owner.Add<T>(parent);
  control->SetCaption(caption);
  control->SetLeft(left);
  control->SetTop(top);
  // As wide as its mark and caption need, so the caption shows whole.
  control->SetWidth(std::max(control->Width(), control->PreferredWidth()));
  control->SetChecked(checked);
  return control;
}
}  // namespace

TCheckBox* CheckBoxAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left,
                      Integer top, bool checked) {
  return CheckableAt<TCheckBox>(owner, parent, caption, left, top, checked);
}

TRadioButton* RadioAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left,
                      Integer top, bool checked) {
  return CheckableAt<TRadioButton>(owner, parent, caption, left, top, checked);
}

TPanel* RadioGroupPanel(TComponent& owner, TWinControl* parent, Integer left, Integer top, Integer width,
                        Integer height) {
  TPanel* panel = owner.Add<TPanel>(parent);
  panel->SetBevelOuter(bvNone);
  panel->SetBounds(left, top, width, height);
  return panel;
}

TLabel* LabelAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left,
                Integer top) {
  TLabel* label = owner.Add<TLabel>(parent);
  label->SetCaption(caption);
  label->SetBounds(left, top, label->Width(), label->Height());
  return label;
}

TEditN* NumberField(TComponent& owner, TWinControl* parent, TLabel*& label, const std::string& caption,
                    Integer left, Integer top, Integer editLeft, Integer value) {
  label = LabelAt(owner, parent, caption, left, top + 4);
  TEditN* edit = owner.Add<TEditN>(parent);
  edit->SetBounds(editLeft, top, 57, 21);
  edit->SetText(std::to_string(value));
  return edit;
}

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

void FocusFirstOnShow(TForm& form, TWinControl* field) {
  form.OnShow = [field](TPersistent*) { field->SetFocus(); };
}
