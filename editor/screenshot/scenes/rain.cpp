// Rain over all the file's frames without the last frame's palette, the
// preview showing the second frame, where the last frame's colour falls.
#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/RainDFlg.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  if (!Rozora->Project.Image()) return;
  const Integer frames = Rozora->Project.Image()->Images->Count();
  SceneAnswerModal([frames](TForm&) {
    RainForm->FirstFrame->SetText("1");
    RainForm->CountFrame->SetText(std::to_string(frames));
    RainForm->UsePaslette->SetChecked(false);
    RainForm->OkButton->Click();
  });
  Rozora->Rain1->Click();
  GifPreview->CurrentFrame = frames > 2 ? 1 : 0;
  GifPreview->ShowCurrentFrame();
}

const TSceneRegistration registration("rain", &Drive);

}  // namespace
