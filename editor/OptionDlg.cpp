/*
 * Asks for a width and a height, which the caller puts into the edits and reads back after mrOk,
 * and stays open while OK is pressed on a size that it refuses.
 */
#include "editor/OptionDlg.h"

#include "editor/DialogParts.h"
#include "gif/GIFErrors.h"
#include "platform/ui/Dialogs.h"

TOptionForm* OptionForm = nullptr;

TOptionForm::TOptionForm() {
  SetCaption("Option of frame");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(202, 93);
  MakeNumberField(*this, Label1, EditWidth, "Frame width", 8);
  MakeNumberField(*this, Label2, EditHeight, "Frame height", 36);
  MakeOkCancel(*this, Button1, Button2, 24, 64);
  OnCloseQuery = [this](TPersistent* s, bool& c) { FormCloseQuery(s, c); };
}

void TOptionForm::FormCloseQuery(TPersistent*, bool& CanClose) {
  // Closing in any way other than OK skips the check.
  if (ModalResult() != mrOk) return;
  // The default of 1 lets a text that is no number pass here.
  const Integer width = StrToIntDef(EditWidth->Text(), 1);
  const Integer height = StrToIntDef(EditHeight->Text(), 1);
  std::string refusal;
  // The product is taken in 64 bits, because 65535 x 65535 = 4294836225 exceeds a signed 32-bit
  // integer.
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
