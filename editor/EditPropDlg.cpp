/*
 * Builds a small fixed dialog that edits one named value for a caller and decides nothing itself.
 * The constructor creates the controls and leaves the three value controls hidden. The caller sets
 * the property name, shows the control that suits the value, runs the dialog modally and, on mrOk,
 * reads that control back.
 */
#include "editor/EditPropDlg.h"

#include "editor/core/ExtensionRows.h"

TEditPropertyForm* EditPropertyForm = nullptr;

TEditPropertyForm::TEditPropertyForm() {
  SetCaption("Edit property");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(241, 96);
  Label1 = Add<TLabel>(this);
  Label1->SetCaption("Property:");
  Label1->SetBounds(8, 8, Label1->Width(), Label1->Height());
  PropertyName = Add<TLabel>(this);
  PropertyName->SetBounds(64, 8, 160, PropertyName->Height());
  Label2 = Add<TLabel>(this);
  Label2->SetCaption("Value");
  Label2->SetBounds(8, 36, Label2->Width(), Label2->Height());
  // The three value controls share one place; the explorer shows one.
  ValueComboBox = Add<TComboBox>(this);
  ValueComboBox->Items().Add("Yes");
  ValueComboBox->Items().Add("No");
  EditValue = Add<TEditN>(this);
  DispComboBox = Add<TComboBox>(this);
  // An item's place here is the number by which the caller selects a disposal, so the list keeps
  // the order of kDisposalNames.
  for (const char* name : kDisposalNames) DispComboBox->Items().Add(name);
  for (TControl* control : {static_cast<TControl*>(ValueComboBox), static_cast<TControl*>(EditValue),
                            static_cast<TControl*>(DispComboBox)}) {
    control->SetBounds(64, 32, 169, 21);
    control->Hide();
  }
  OkButton = Add<TButton>(this);
  OkButton->SetCaption("Ok");
  OkButton->SetBounds(40, 64, 75, 25);
  OkButton->SetModalResult(mrOk);
  OkButton->SetDefault(true);
  CancelButton = Add<TButton>(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(126, 64, 75, 25);
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetCancel(true);
}

TEditPropertyForm::~TEditPropertyForm() {
  // Another form may already hold the pointer; then it stays.
  if (EditPropertyForm == this) EditPropertyForm = nullptr;
}
