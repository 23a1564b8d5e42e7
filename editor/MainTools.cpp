// The main window's launchers of the tool windows.
#include "editor/ExtensionsDlg.h"
#include "editor/FrameOptionDlg.h"
#include "editor/Main.h"
#include "editor/MapDlg.h"
#include "editor/Optimize.h"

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

void TRozora::GlobalOptionClick(TPersistent*) { ShowToolWindow(FrameOptionForm); }
void TRozora::OptimizeButtonClick(TPersistent*) { ShowToolWindow(OptimizerForm); }
void TRozora::Extensions1Click(TPersistent*) { ShowToolWindow(ExtensionsForm); }
void TRozora::MapofGIF1Click(TPersistent*) { ShowToolWindow(MapForm); }

void TRozora::ImportWizardAfterCreate(TPersistent* Sender) {
  CreateButtonClick(Sender);
  if (Project.IsOpen()) MapofGIF1Click(Sender);
}
