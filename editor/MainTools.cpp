// The main window's launchers of the tool windows.
#include "editor/ExtensionsDlg.h"
#include "editor/Main.h"

namespace {

// Shows the tool window that global holds in its normal size, or makes one
// (an MDI child shows itself when it is made).
template <class F>
void ShowToolWindow(F*& global) {
  if (global) {
    global->Show();
    global->SetWindowState(wsNormal);
    global->BringToFront();
    return;
  }
  Application->CreateForm(global);
}

}  // namespace

void TRozora::Extensions1Click(TPersistent*) { ShowToolWindow(ExtensionsForm); }
void TRozora::MapofGIF1Click(TPersistent*) {}
