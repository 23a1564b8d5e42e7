// The GIF wizard's pages without its window: steps of Next and Back, with
// the effect chosen on the way, lead to a page and the buttons it offers.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/effects/WizardPages.h"

namespace {

using P = TWizardPage;
using S = TWizardStep;

// Steps: N Next, B Back, 0 to 4 choose the effect (None, Fall wall, Rain,
// Move apart, Lines), [ a build begins, ] it stops. Buttons: Back, Next,
// Cancel as a letter each when usable, else "-". Step: the answer of the
// last Next.
struct Row {
  std::string steps;
  P page;
  std::string buttons;
  S step;
  bool last;
};

const Row kRows[] = {
    {"", P::Background, "-NC", S::Shown, false},
    {"N", P::Text, "BNC", S::Sample, false},
    {"NB", P::Background, "-NC", S::Sample, false},
    {"NBB", P::Background, "-NC", S::Sample, false},
    {"NBN", P::Text, "BNC", S::Sample, false},
    {"NN", P::Effect, "BNC", S::Shown, true},
    {"NN1", P::Effect, "BNC", S::Shown, false},
    {"NNB", P::Text, "BNC", S::Shown, false},
    {"NNN", P::NoPage, "BNC", S::Build, true},
    {"NNN[", P::NoPage, "---", S::Build, true},
    {"NNN[]", P::NoPage, "BNC", S::Build, true},
    {"NNN[]N", P::NoPage, "BNC", S::Build, true},
    {"NNN[]B", P::Effect, "BNC", S::Build, true},
    {"1NNN", P::FallWallOptions, "BNC", S::Shown, true},
    {"2NNN", P::RainOptions, "BNC", S::Shown, true},
    {"3NNN", P::MoveApartOptions, "BNC", S::Shown, true},
    {"4NNN", P::LinesOptions, "BNC", S::Shown, true},
    {"4NNNN", P::LinesOptions, "BNC", S::Build, true},
    {"4NNNN[]", P::LinesOptions, "BNC", S::Build, true},
    {"4NNNB", P::Effect, "BNC", S::Shown, false},
    {"4NNNB2N", P::RainOptions, "BNC", S::Shown, true},
    {"4NNNB0N", P::NoPage, "BNC", S::Build, true},
    {"4NNNBBB", P::Background, "-NC", S::Shown, false},
};

std::string Buttons(const TWizardButtons& b) {
  return std::string(b.Back ? "B" : "-") + (b.Next ? "N" : "-") + (b.Cancel ? "C" : "-");
}

TEST(WizardPages, StepsLeadToAPageAndItsButtons) {
  for (const Row& row : kRows) {
    SCOPED_TRACE("steps \"" + row.steps + "\"");
    TWizardPages pages;
    pages.Start();
    TWizardEffect effect = weNone;
    S step = S::Shown;
    for (const char c : row.steps) {
      if (c == 'N') step = pages.Next(effect);
      else if (c == 'B') pages.Back();
      else if (c == '[') pages.BeginBuild();
      else if (c == ']') pages.BuildStopped();
      else effect = TWizardEffect(c - '0');
    }
    EXPECT_EQ(pages.Page(), row.page);
    EXPECT_EQ(Buttons(pages.Buttons()), row.buttons);
    EXPECT_EQ(step, row.step);
    EXPECT_EQ(pages.IsLast(effect), row.last);
    EXPECT_EQ(pages.IsFirst(), row.page == P::Background);
  }
}

TEST(WizardPages, StartReturnsToTheFirstPage) {
  TWizardPages pages;
  pages.Start();
  pages.Next(weNone);
  pages.Next(weNone);
  pages.Next(weNone);
  pages.BeginBuild();
  pages.Start();
  EXPECT_EQ(pages.Page(), P::Background);
  EXPECT_EQ(Buttons(pages.Buttons()), "-NC");
}

TEST(WizardPages, EachEffectHasItsOptionPage) {
  EXPECT_EQ(WizardOptionPage(weNone), P::NoPage);
  EXPECT_EQ(WizardOptionPage(weFallWall), P::FallWallOptions);
  EXPECT_EQ(WizardOptionPage(weRain), P::RainOptions);
  EXPECT_EQ(WizardOptionPage(weMoveApart), P::MoveApartOptions);
  EXPECT_EQ(WizardOptionPage(weLines), P::LinesOptions);
  for (const P page : {P::Background, P::Text, P::Effect, P::NoPage}) EXPECT_FALSE(IsWizardOptionPage(page));
}

}  // namespace
