// The GIF wizard's text page, with its font button and sample, as the user
// reaches it with Next.
#include <memory>

#include "editor/WizardMain.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  static std::unique_ptr<TGIFWizardForm> wizard;
  wizard = std::make_unique<TGIFWizardForm>();
  GIFWizardForm = wizard.get();
  wizard->BackGroundEdit->SetText("");
  SceneShowForm(*wizard);
  wizard->NextButton->Click();
}

const TSceneRegistration registration("wizard-text", &Drive);

}  // namespace
