#include "editor/ExchangePlace.h"

#include "editor/DialogParts.h"

TExchangePlaceForm* ExchangePlaceForm = nullptr;

TExchangePlaceForm::TExchangePlaceForm() {
  SetCaption("Exchange place");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(202, 93);
  MakeNumberField(*this, Label1, FirstFrameEdit, "First frame", 8);
  MakeNumberField(*this, Label2, SecondFrameEdit, "Second frame", 36);
  MakeOkCancel(*this, Button1, Button2, 24, 64);
}

TExchangePlaceForm::~TExchangePlaceForm() {
  if (ExchangePlaceForm == this) ExchangePlaceForm = nullptr;
}
