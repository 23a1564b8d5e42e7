// The main window's services for the other windows.
#include "editor/EditorServices.h"

#include <utility>

#include "editor/Main.h"

TImageList* EditorImages() { return Rozora ? Rozora->ImageList1 : nullptr; }
std::string EditorStartDir() { return Rozora ? Rozora->StartDir : std::string(); }
std::string EditorScannerDevice() { return Rozora ? Rozora->ScannerDevice() : std::string(); }
int EditorScan(TForm* owner, const std::string& directory) { return Rozora ? Rozora->ScanPage(owner, directory) : 0; }

TToolKind EditorDrawingTool() {
  if (!Rozora) return TToolKind::Cursor;
  const std::pair<TToolButton*, TToolKind> buttons[] = {
      {Rozora->SelectButton, TToolKind::Select},   {Rozora->GetColorButton, TToolKind::Picker},
      {Rozora->PenButton, TToolKind::Pen},         {Rozora->LongPenButton, TToolKind::LongPen},
      {Rozora->LineButton, TToolKind::Line},       {Rozora->QuadButton, TToolKind::Rectangle},
      {Rozora->EllipseButton, TToolKind::Ellipse}, {Rozora->FillButton, TToolKind::Fill}};
  for (const auto& [button, kind] : buttons)
    if (button->Down()) return kind;
  return TToolKind::Cursor;
}

void EditorPressCursorTool() {
  if (!Rozora) return;
  Rozora->ReleaseToolButtons();
  Rozora->CursorlButton->SetDown(true);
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
