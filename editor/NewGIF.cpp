/*
 * Asks for the frame count, width and height of a new GIF and keeps the answers as text in its
 * edit fields; it creates no project itself. Closing with OK passes through FormCloseQuery, which
 * can keep the dialog open.
 */
#include "editor/NewGIF.h"

TCreateGIFForm* CreateGIFForm = nullptr;

namespace {

TEditN* Field(TCreateGIFForm& form, TLabel*& label, const std::string& caption, Integer top,
             const std::string& text) {
  label = form.Add<TLabel>(&form);
  label->SetCaption(caption);
  // Set after the caption, as it reuses the label's own size. The 4 pixels bring the text level
  // with that in the 21-pixel field.
  label->SetBounds(8, top + 4, label->Width(), label->Height());
  TEditN* edit = form.Add<TEditN>(&form);
  edit->SetBounds(104, top, 73, 21);
  edit->SetText(text);
  return edit;
}

TButton* MakeButton(TCreateGIFForm& form, const std::string& caption, Integer left, int result) {
  TButton* button = form.Add<TButton>(&form);
  button->SetCaption(caption);
  button->SetBounds(left, 92, 75, 25);
  // A click closes the dialog with this result, by which FormCloseQuery tells OK from Cancel.
  button->SetModalResult(result);
  return button;
}

}  // namespace

TCreateGIFForm::TCreateGIFForm() {
  SetCaption("Create GIF");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(192, 126);
  FrameCountEdit = Field(*this, Label1, "Count of frame ", 8, "2");
  FrameWidthEdit = Field(*this, Label2, "Frame width", 36, "100");
  FrameHeightEdit = Field(*this, Label3, "Frame height", 64, "100");
  OkButton = MakeButton(*this, "Ok", 16, mrOk);
  OkButton->SetDefault(true);
  CancelButton = MakeButton(*this, "Cancel", 100, mrCancel);
  CancelButton->SetCancel(true);
  OnCloseQuery = [this](TPersistent* s, bool& c) { FormCloseQuery(s, c); };
}

TCreateGIFForm::~TCreateGIFForm() {
  if (CreateGIFForm == this) CreateGIFForm = nullptr;
}

// Only OK is checked: Cancel, Escape and the close box always close.
void TCreateGIFForm::FormCloseQuery(TPersistent*, bool& CanClose) {
  if (ModalResult() != mrOk) return;
  // A count of 0 keeps the dialog open after the message; 1 is the smallest accepted.
  if (StrToInt(FrameCountEdit->Text()) < 1) {
    Application->MessageBox("Frame count<1.", "Error!", MB_OK | MB_ICONINFORMATION);
    CanClose = false;
  }
}
