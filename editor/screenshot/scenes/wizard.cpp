// The GIF wizard's build: the file's first frame as the background, the
// text "Pelisko" brought in by a fall wall, the result playing in the preview.
#include <filesystem>

#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/WizardMain.h"
#include "editor/screenshot/Scenes.h"
#include "platform/graphics/Bitmap.h"

namespace {

void Drive(const std::string&) {
  const std::string background = (std::filesystem::temp_directory_path() / "pelisko-wizard-scene.bmp").string();
  if (Rozora->Project.IsOpen() && Rozora->Project.Image()->Images->Count() > 0) {
    TBitmap first;
    first.Assign(Rozora->Project.Image()->Images->FrameAt(0));
    first.SaveToFile(background);
  }
  // Set up before the click on GIFWizard1 that it answers; background is captured by reference, so
  // the answer must run before Drive returns.
  SceneAnswerModal([&](TForm&) {
    TGIFWizardForm& wizard = *GIFWizardForm;
    // With no project open or no frames, nothing was saved above, and the path stays empty unless
    // such a file already exists.
    wizard.BackGroundEdit->SetText(FileExists(background) ? background : "");
    wizard.LoopCheckBox->SetChecked(true);
    wizard.EditN1->SetText("80");
    wizard.NextButton->Click();
    wizard.EditText->SetText("Pelisko");
    wizard.TextFont.SetName("Liberation Sans");
    wizard.TextFont.SetHeight(-24);
    wizard.TextFont.SetStyle({fsBold});
    // The low byte of a colour is its red part, so this is pure red.
    wizard.TextFont.SetColor(0x0000FF);
    wizard.ViewButton->Click();
    SceneWait(300);
    wizard.NextButton->Click();
    wizard.FallWallRB->SetChecked(true);
    wizard.NextButton->Click();
    wizard.NextButton->Click();
  });
  Rozora->GIFWizard1->Click();
  // Deleted after the click because the answer looks for the file; a missing file is no error
  // here.
  std::filesystem::remove(background);
  GifPreview->RunGif->Click();
}

const TSceneRegistration registration("wizard", &Drive);

}  // namespace
