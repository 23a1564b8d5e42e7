// The optimisation window on its Color page.
#include "editor/Main.h"
#include "editor/Optimize.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  Rozora->OptimizeButton->Click();
  // The lines below dereference the window, so the scene ends here when the click has left
  // OptimizerForm null.
  if (!OptimizerForm) return;
  OptimizerForm->SetLeft(10);
  OptimizerForm->SetTop(10);
  OptimizerForm->PageControl1->SetActivePage(OptimizerForm->TabSheet1);
}

const TSceneRegistration registration("optimize", &Drive);

}  // namespace
