// The editor's services as the main window gives them to the other windows.
#include <utility>

#include "editor/Client.h"
#include "editor/Main.h"

TImageList* TRozora::TServices::Images() { return window_.ImageList1; }
std::string TRozora::TServices::StartFolder() { return window_.StartDir; }
std::string TRozora::TServices::Scanner() { return window_.ScannerDevice(); }
int TRozora::TServices::Scan(TForm* owner, const std::string& directory) { return window_.ScanPage(owner, directory); }
TToolKind TRozora::TServices::Tool() { return window_.DrawingTool(); }

// Buttons and tool kind are changed together so that no tool button stays down while the cursor is
// the chosen tool. ToolBar4 is enabled whatever its state was before.
void TRozora::TServices::PressCursorTool() {
  window_.ReleaseToolButtons();
  window_.SelectDrawingTool(TToolKind::Cursor);
  window_.ToolBar4->SetEnabled(true);
}

// The paste command is worked out again only when drawing goes on; for off, EnableDrawingTools is
// the whole step.
void TRozora::TServices::EnableDrawing(bool on) {
  window_.EnableDrawingTools(on);
  if (on) window_.UpdatePasteCommand();
}

// The toolbar button and the menu item are set as a pair, so both ways to the command agree.
void TRozora::TServices::EnableUndo(bool on) {
  window_.UndoButton->SetEnabled(on);
  window_.Undo1->SetEnabled(on);
}

void TRozora::TServices::EnableRedo(bool on) {
  window_.RedoButton->SetEnabled(on);
  window_.Redo1->SetEnabled(on);
}

// The repaint is immediate, so the text appears even while a long operation keeps the message loop
// from running.
void TRozora::TServices::ShowStatus(const std::string& text) {
  window_.ShowInFramePanel(text);
  window_.StatusBar->Repaint();
}

// Reads panel 1, while ShowMessage writes panel 0, so a message does not change the answer.
std::string TRozora::TServices::Status() { return window_.StatusBar->Panels(1)->Text(); }

void TRozora::TServices::ShowCounter(Integer index, Integer count) {
  window_.ShowFrameCounter(index, count);
  window_.StatusBar->Repaint();
}

void TRozora::TServices::ShowMessage(const std::string& text) {
  window_.StatusBar->Panels(0)->SetText(text);
  window_.StatusBar->Repaint();
}

void TRozora::TServices::ResetProgress() { window_.ProgressBar->SetPosition(0); }
void TRozora::TServices::ConnectCopy(TGIFImage& copy) { window_.ConnectShownCopy(copy); }

// False means that no editor window exists and nothing was shown; OpenFrameEditor is the call that
// makes one.
bool TRozora::TServices::ShowFrameEditor() {
  if (!GifClientForm) return false;
  GifClientForm->Show();
  GifClientForm->SetWindowState(wsNormal);
  return true;
}

// CreateForm sets the global GifClientForm, which the next line relies on. An editor that is
// already open is not looked for here.
void TRozora::TServices::OpenFrameEditor(TBitmap& picture, Integer index, const TPixelMask& transparent) {
  Application->CreateForm(GifClientForm);
  GifClientForm->OpenOn(picture, index, transparent);
}

bool TRozora::TServices::ConfirmReplace(bool evenUnchanged) { return window_.ConfirmProjectReplace(evenUnchanged); }

void TRozora::TServices::ReplaceWith(std::unique_ptr<TGIFImage> image, const std::string& fileName,
                                     const std::string& caption) {
  // The address is taken before the move, which leaves image empty. It is only compared
  // afterwards, never followed, since a refused image may be gone by then.
  const TGIFImage* replacing = image.get();
  window_.ReplaceProject(std::move(image), fileName);
  // Only when the project became the new image (no guard refused).
  if (!caption.empty() && window_.Project.Image() == replacing) window_.SetCaption(caption);
}

// Runs the main window's own click handlers, so a startup choice behaves like the matching
// command. ImportWizard first creates a project and opens the import window only if a project is
// open afterwards.
void TRozora::TServices::RunStartupCommand(TStartupCommand command, TPersistent* sender) {
  switch (command) {
    case TStartupCommand::Create: return window_.CreateButtonClick(sender);
    case TStartupCommand::Open: return window_.OpenButtonClick(sender);
    case TStartupCommand::GIFWizard: return window_.GIFWizard1Click(sender);
    case TStartupCommand::ImportWizard: return window_.ImportWizardAfterCreate(sender);
  }
}
