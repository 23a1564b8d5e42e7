// The main window's commands that act on the frame editor: storing, the edit
// commands and zoom.
#include "editor/Client.h"
#include "editor/Main.h"
#include "editor/Preview.h"

void TRozora::SaveFrameClick(TPersistent*) {
  if (GifClientForm && ActiveMDIChild() == GifClientForm) GifClientForm->StoreFrame();
}

void TRozora::ZoomClick(TMenuItem* item) {
  TGifClientForm* editor = GifClientForm;
  if (!editor) return;
  if (editor->HasFloatingSelection()) editor->StampSelection();
  if (item == Scale50B)
    editor->ScalePanel(1.5);
  else if (item == Scale100B)
    editor->ScalePanel(2);
  else if (item == Scale50S)
    editor->ScalePanel(0.5);
  else if (item == Scale100S)
    editor->HalvePanel();
  else
    editor->ShowRealSize();
}

void TRozora::WireFrameEditorCommands() {
  // Each acts on the open frame editor and does nothing while none is open.
  const std::pair<void (TGifClientForm::*)(), std::pair<TMenuItem*, TToolButton*>> commands[] = {
      {&TGifClientForm::UndoEdit, {Undo1, UndoButton}},           {&TGifClientForm::RedoEdit, {Redo1, RedoButton}},
      {&TGifClientForm::CutSelection, {Cut1, CutButton}},         {&TGifClientForm::CopySelection, {Copy1, CopyButton}},
      {&TGifClientForm::PasteFromClipboard, {Paste1, PasteButton}}, {&TGifClientForm::ClearSelection, {Delete2, DeleteButton}}};
  for (const auto& [operation, controls] : commands) {
    auto run = [operation](TPersistent*) {
      if (GifClientForm) (GifClientForm->*operation)();
    };
    controls.first->OnClick = run;
    controls.second->OnClick = run;
  }
  for (TMenuItem* item : {Scale50B, Scale100B, Scale50S, Scale100S, Realsize1})
    item->OnClick = [this, item](TPersistent*) { ZoomClick(item); };
  Save2->OnClick = [this](TPersistent* s) { SaveFrameClick(s); };
  Edit1->OnClick = [](TPersistent* s) {
    if (GifPreview) GifPreview->EditButtonClick(s);
  };
}
