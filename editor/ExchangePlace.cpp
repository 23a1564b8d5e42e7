/*
 * Lays out a small fixed dialog with two number fields and an Ok and Cancel pair, and leaves
 * reading and checking the numbers to the caller.
 */
#include "editor/ExchangePlace.h"

#include "editor/DialogParts.h"

TExchangePlaceForm* ExchangePlaceForm = nullptr;

TExchangePlaceForm::TExchangePlaceForm() {
  SetCaption("Exchange place");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Wide enough for the caption in the title bar.
  SetClientSize(240, 93);
  MakeNumberField(*this, Label1, FirstFrameEdit, "First frame", 8);
  MakeNumberField(*this, Label2, SecondFrameEdit, "Second frame", 36);
  MakeOkCancel(*this, Button1, Button2, 43, 64);
  FocusFirstOnShow(*this, FirstFrameEdit);
}

TExchangePlaceForm::~TExchangePlaceForm() {
  // Leaves a pointer that names another form alone.
  if (ExchangePlaceForm == this) ExchangePlaceForm = nullptr;
}
