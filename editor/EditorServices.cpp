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
