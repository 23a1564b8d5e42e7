// The main window's commands that act on the frame editor: storing and zoom
// (the edit commands run its operations straight from MainCommands.cpp).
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
