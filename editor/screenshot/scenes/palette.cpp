// The global palette window over the project, large enough for every cell.
#include "editor/FrameOptionDlg.h"
#include "editor/Main.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  Rozora->GlobalOption->Click();
  if (!FrameOptionForm) return;
  FrameOptionForm->SetBounds(10, 10, 520, 380);
  SceneWait(300);
  // The pointer over the cell of colour 1 shows its read-out.
  const TRect cell = FrameOptionForm->Grid.Cell(1);
  FrameOptionForm->PaintBoxPalette->MouseMove(0, cell.Left + 2, cell.Top + 2);
}

const TSceneRegistration registration("palette", &Drive);

}  // namespace
