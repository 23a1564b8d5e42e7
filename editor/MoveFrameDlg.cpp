/*
 * Lays out two number fields with OK and Cancel, the first field taking the focus; it moves no
 * frame itself and leaves the entered positions in its fields.
 */
#include "editor/MoveFrameDlg.h"

#include "editor/DialogParts.h"

TMoveFrameForm* MoveFrameForm = nullptr;

TMoveFrameForm::TMoveFrameForm() {
  SetCaption("Move frame");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(218, 93);
  MakeNumberField(*this, Label1, CurrentEdit, "Current position", 8, 112);
  MakeNumberField(*this, Label2, NewEdit, "New position", 36, 112);
  MakeOkCancel(*this, Button1, Button2, 32, 64);
  FocusFirstOnShow(*this, CurrentEdit);
}

TMoveFrameForm::~TMoveFrameForm() {
  if (MoveFrameForm == this) MoveFrameForm = nullptr;
}
