/*
 * Builds a fixed dialog with three radio buttons, of which the caller reads the checked one after
 * mrOk. The layout is measured from the captions: the widest button decides where Ok and Cancel
 * stand and how wide the dialog is.
 */
#include "editor/ExtensTypeDlg.h"

#include <algorithm>

#include "editor/DialogParts.h"

TExtensType* ExtensType = nullptr;

TExtensType::TExtensType() {
  SetCaption("Extension type ");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  const auto radio = [this](const std::string& caption, Integer top) {
    TRadioButton* button = RadioAt(*this, this, caption, 8, top, false);
    button->SetWidth(std::max<Integer>(button->Width(), 153));
    button->SetHeight(17);
    return button;
  };
  CommentRB = radio("Comment Extension", 8);
  GraphContrExt = radio("Graphic Control Extension", 32);
  NetscapeLoop = radio("Netscape Loop Extension", 56);
  CommentRB->SetChecked(true);
  // The buttons stand right of the widest caption.
  const Integer left = 15 + std::max({CommentRB->Width(), GraphContrExt->Width(), NetscapeLoop->Width()});
  // With the least button width of 153, left is 168 and the client width 248, which leaves 5
  // beside the 75 wide buttons.
  SetClientSize(left + 80, 84);
  OkButton = Add<TButton>(this);
  OkButton->SetCaption("Ok");
  OkButton->SetBounds(left, 8, 75, 25);
  OkButton->SetModalResult(mrOk);
  OkButton->SetDefault(true);
  CancelButton = Add<TButton>(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(left, 44, 75, 25);
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetCancel(true);
}

TExtensType::~TExtensType() {
  if (ExtensType == this) ExtensType = nullptr;
}
