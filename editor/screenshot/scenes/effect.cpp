// The file after a fall wall over all its frames, playing in the preview.
#include "editor/FallWallDlg.h"
#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  if (!Rozora->Project.IsOpen()) return;
  const Integer frames = Rozora->Project.Image()->Images->Count();
  SceneAnswerModal([frames](TForm&) {
    FallWallForm->FirstFrame->SetText("1");
    FallWallForm->CountFrame->SetText(std::to_string(frames));
    FallWallForm->OkButton->Click();
  });
  Rozora->Fallwall1->Click();
  GifPreview->RunGif->Click();
}

const TSceneRegistration registration("effect", &Drive);

}  // namespace
