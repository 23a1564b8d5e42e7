// The GIF wizard's pages: which page shows, where Next and Back lead from
// each, and which of the three buttons can be used there. The wizard's
// window shows the page named here and enables its buttons as told; it
// decides nothing by which of its panels is visible.
#pragma once

#include "editor/core/effects/WizardBuild.h"

enum class TWizardPage {
  Background,  // page 1: the background, the size, the count, the delay, the looping
  Text,        // page 2: the text, its font and place, the sample
  Effect,      // page 3: the effect
  FallWallOptions,
  RainOptions,
  MoveApartOptions,
  LinesOptions,
  // No page shows: Next on page 3 with "None" hides it and builds at once.
  // After a build that stopped, Next builds again and Back shows page 3.
  NoPage,
};

// The option page of an effect; NoPage for "None".
TWizardPage WizardOptionPage(TWizardEffect effect);
bool IsWizardOptionPage(TWizardPage page);

// What the window does after Next has changed the page.
enum class TWizardStep {
  Shown,   // the page shows; nothing more
  Sample,  // page 2 shows: the sample is prepared (without the text)
  Build,   // the animation is built
};

// Which buttons can be used.
struct TWizardButtons {
  bool Back = false, Next = true, Cancel = true;
  bool operator==(const TWizardButtons&) const = default;
};

class TWizardPages {
public:
  TWizardPage Page() const { return page_; }
  // Every run starts on page 1, with no build running.
  void Start();
  // Next with effect chosen on page 3: page 1 leads to page 2 (Sample),
  // page 2 to page 3, page 3 to the effect's option page or, with "None",
  // to no page and the build; an option page, or no page, builds.
  TWizardStep Next(TWizardEffect effect);
  // Back: page 2 leads to page 1, page 3 to page 2, an option page or no
  // page to page 3; page 1 stays (its Back button cannot be used).
  void Back();
  // Whether the page is the first: Back cannot be used there.
  bool IsFirst() const { return page_ == TWizardPage::Background; }
  // Whether Next builds from the page with effect chosen.
  bool IsLast(TWizardEffect effect) const;
  // The buttons: Back everywhere but on page 1, Next and Cancel everywhere;
  // none while a build runs.
  TWizardButtons Buttons() const;
  // A build begins: the three buttons are off until it stops. A completed
  // build leaves them off, and the window closes.
  void BeginBuild() { building_ = true; }
  // The build stopped with a message or an error: the page's buttons can be
  // used again, so that a corrected input can be built.
  void BuildStopped() { building_ = false; }
  bool Building() const { return building_; }

private:
  TWizardPage page_ = TWizardPage::Background;
  bool building_ = false;
};
