#include "editor/ExtensTypeDlg.h"

TExtensType* ExtensType = nullptr;

TExtensType::TExtensType() {
  SetCaption("Extension type ");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(248, 84);
  const auto radio = [this](const std::string& caption, Integer top) {
    TRadioButton* button = Add<TRadioButton>(this);
    button->SetCaption(caption);
    button->SetBounds(8, top, 153, 17);
    return button;
  };
  CommentRB = radio("Comment Extension", 8);
  GraphContrExt = radio("Graphic Control Extension", 32);
  NetscapeLoop = radio("Netscape Loop Extension", 56);
  CommentRB->SetChecked(true);
  OkButton = Add<TButton>(this);
  OkButton->SetCaption("Ok");
  OkButton->SetBounds(168, 8, 75, 25);
  OkButton->SetModalResult(mrOk);
  OkButton->SetDefault(true);
  CancelButton = Add<TButton>(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(168, 44, 75, 25);
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetCancel(true);
}

TExtensType::~TExtensType() {
  if (ExtensType == this) ExtensType = nullptr;
}
