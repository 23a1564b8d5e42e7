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
  if (!ProjectImage) return;
  SetUpProjectImage(*ProjectImage);
  SetUpPreviewCopy();
}
