// The main window's GIF wizard command.
#include <memory>

#include "editor/Main.h"
#include "editor/WizardMain.h"

void TRozora::GIFWizard1Click(TPersistent*) {
  {
    auto wizard = std::make_unique<TGIFWizardForm>();
    GIFWizardForm = wizard.get();
    wizard->ShowModal();
  }
  // Whether or not the wizard made a new project, its image reports
  // warnings and progress through the window.
  if (Project.IsOpen()) SetUpProjectImage(*Project.Image());
}
