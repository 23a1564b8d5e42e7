// The main window's services for the other windows.
#include "editor/EditorServices.h"

#include <utility>

#include "editor/Main.h"

TImageList* EditorImages() { return Rozora ? Rozora->ImageList1 : nullptr; }
std::string EditorStartDir() { return Rozora ? Rozora->StartDir : std::string(); }
std::string EditorScannerDevice() { return Rozora ? Rozora->ScannerDevice() : std::string(); }
int EditorScan(TForm* owner, const std::string& directory) { return Rozora ? Rozora->ScanPage(owner, directory) : 0; }

TToolKind EditorDrawingTool() { return Rozora ? Rozora->DrawingTool() : TToolKind::Cursor; }

void EditorPressCursorTool() {
  if (!Rozora) return;
  Rozora->ReleaseToolButtons();
  Rozora->SelectDrawingTool(TToolKind::Cursor);
  Rozora->ToolBar4->SetEnabled(true);
}

void EditorEnableDrawingTools(bool on) {
  if (!Rozora) return;
  Rozora->EnableDrawingTools(on);
  if (on) Rozora->UpdatePasteCommand();
}

void EditorEnableUndo(bool on) {
  if (!Rozora) return;
  Rozora->UndoButton->SetEnabled(on);
  Rozora->Undo1->SetEnabled(on);
}

void EditorEnableRedo(bool on) {
  if (!Rozora) return;
  Rozora->RedoButton->SetEnabled(on);
  Rozora->Redo1->SetEnabled(on);
}

void EditorShowStatus(const std::string& text) {
  if (!Rozora) return;
  Rozora->ShowInFramePanel(text);
  Rozora->StatusBar->Repaint();
}

std::string EditorStatus() { return Rozora ? Rozora->StatusBar->Panels(1)->Text() : std::string(); }

void EditorShowFrameCounter(Integer index, Integer count) {
  if (!Rozora) return;
  Rozora->ShowFrameCounter(index, count);
  Rozora->StatusBar->Repaint();
}

void EditorShowMessage(const std::string& text) {
  if (!Rozora) return;
  Rozora->StatusBar->Panels(0)->SetText(text);
  Rozora->StatusBar->Repaint();
}

void EditorResetProgress() {
  if (Rozora) Rozora->ProgressBar->SetPosition(0);
}

void EditorConnectShownCopy(TGIFImage& copy) {
  if (Rozora) Rozora->ConnectShownCopy(copy);
}

bool EditorConfirmReplace(bool evenUnchanged) { return Rozora && Rozora->ConfirmProjectReplace(evenUnchanged); }

void EditorReplaceProject(std::unique_ptr<TGIFImage> image, const std::string& fileName, const std::string& caption) {
  if (!Rozora) return;
  const TGIFImage* replacing = image.get();
  Rozora->ReplaceProject(std::move(image), fileName);
  // Only when the project became the new image (no guard refused).
  if (!caption.empty() && Rozora->Project.Image() == replacing) Rozora->SetCaption(caption);
}

void EditorRunStartupCommand(TStartupCommand command, TPersistent* sender) {
  if (!Rozora) return;
  switch (command) {
    case TStartupCommand::Create: return Rozora->CreateButtonClick(sender);
    case TStartupCommand::Open: return Rozora->OpenButtonClick(sender);
    case TStartupCommand::GIFWizard: return Rozora->GIFWizard1Click(sender);
    case TStartupCommand::ImportWizard: return Rozora->ImportWizardAfterCreate(sender);
  }
}
