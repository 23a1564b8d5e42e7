// The extension explorer on the file, frame 0's graphic control extension
// selected and its rows shown.
#include "editor/ExtensionsDlg.h"
#include "editor/Main.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  Rozora->Extensions1->Click();
  if (!ExtensionsForm || ExtensionsForm->ExtenTree->RootCount() == 0) return;
  TTreeNode* frame = ExtensionsForm->ExtenTree->Root(0);
  for (Integer i = 0; i < frame->Count(); ++i)
    if (frame->Item(i)->Text() == "Graphic Control Extension") {
      ExtensionsForm->ExtenTree->SetSelected(frame->Item(i));
      break;
    }
  ExtensionsForm->SetBounds(8, 8, 560, 300);
  SceneWait(300);
}

const TSceneRegistration registration("explorer", &Drive);

}  // namespace
