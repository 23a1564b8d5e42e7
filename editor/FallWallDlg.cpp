/*
 * Builds the fall wall dialog on the shared effect dialog, adding a direction list and two check
 * boxes; Scale's click handler greys Unfold out while Scale is checked.
 */
#include "editor/FallWallDlg.h"

#include "editor/DialogParts.h"

TFallWallForm* FallWallForm = nullptr;

void AddFallDirections(TComboBox& box) {
  // Position in this list is the index the combo box reports, so reordering the texts changes what
  // index 0, the initial choice, means.
  for (const char* direction : {"Up to Down", "Down to  Up", "Left to Right", "Right to Left"})
    box.Items().Add(direction);
}

TFallWallForm::TFallWallForm()
    : TEffectForm("Fall wall",
                  "Effect of transformation of the first frame in last. Transformations occurs as a put "
                  "forward wall.",
                  220, 3, "Copy first frame to all effected frame", false) {
  Label3 = LabelAt(*this, this, "Direction", 8, kOptionTop + 4);
  FallCB = Add<TComboBox>(this);
  FallCB->SetBounds(112, kOptionTop, 120, 21);
  AddFallDirections(*FallCB);
  Unfold = CheckBoxAt(*this, this, "Unfold ", 8, kOptionTop + 30, false);
  ScaleCB = CheckBoxAt(*this, this, "Scale", 112, kOptionTop + 30, false);
  ScaleCB->OnClick = [this](TPersistent* sender) { ScaleCBClick(sender); };
  OnShow = [this](TPersistent* sender) { FormShow(sender); };
}

TFallWallForm::~TFallWallForm() {
  // Another instance's destruction leaves the global pointer alone.
  if (FallWallForm == this) FallWallForm = nullptr;
}

void TFallWallForm::FormShow(TPersistent*) {
  // A negative index means that nothing is selected yet.
  if (FallCB->ItemIndex() < 0) FallCB->SetItemIndex(0);
}

void TFallWallForm::ScaleCBClick(TPersistent*) { Unfold->SetEnabled(!ScaleCB->Checked()); }
