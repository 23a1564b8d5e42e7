// The GIF wizard's pages and the steps between them.
#include "editor/core/effects/WizardPages.h"

TWizardPage WizardOptionPage(TWizardEffect effect) {
  switch (effect) {
    case weFallWall: return TWizardPage::FallWallOptions;
    case weRain: return TWizardPage::RainOptions;
    case weMoveApart: return TWizardPage::MoveApartOptions;
    case weLines: return TWizardPage::LinesOptions;
    case weNone: break;
  }
  return TWizardPage::NoPage;
}

bool IsWizardOptionPage(TWizardPage page) {
  return page == TWizardPage::FallWallOptions || page == TWizardPage::RainOptions ||
         page == TWizardPage::MoveApartOptions || page == TWizardPage::LinesOptions;
}

void TWizardPages::Start() {
  page_ = TWizardPage::Background;
  building_ = false;
}

// The effect matters on page 3 alone. Asking for a build does not mark one as running; that is
// left to BeginBuild.
TWizardStep TWizardPages::Next(TWizardEffect effect) {
  switch (page_) {
    case TWizardPage::Background:
      page_ = TWizardPage::Text;
      return TWizardStep::Sample;
    case TWizardPage::Text:
      page_ = TWizardPage::Effect;
      return TWizardStep::Shown;
    case TWizardPage::Effect:
      // Rain leads to RainOptions and Shown, "None" to NoPage and Build.
      page_ = WizardOptionPage(effect);
      return page_ == TWizardPage::NoPage ? TWizardStep::Build : TWizardStep::Shown;
    // The page stays as it is, so after a stopped build the same Next builds again.
    default:
      return TWizardStep::Build;
  }
}

void TWizardPages::Back() {
  switch (page_) {
    case TWizardPage::Background: break;
    case TWizardPage::Text: page_ = TWizardPage::Background; break;
    case TWizardPage::Effect: page_ = TWizardPage::Text; break;
    // Option pages and NoPage share this way back, so no effect has to be remembered.
    default: page_ = TWizardPage::Effect; break;
  }
}

// On page 3 the answer changes with the effect chosen, so it must be asked again after each new
// choice.
bool TWizardPages::IsLast(TWizardEffect effect) const {
  return (page_ == TWizardPage::Effect && effect == weNone) || IsWizardOptionPage(page_) ||
         page_ == TWizardPage::NoPage;
}

TWizardButtons TWizardPages::Buttons() const {
  // A running build overrides the page, which is kept for when the build stops.
  if (building_) return {false, false, false};
  return {!IsFirst(), true, true};
}
