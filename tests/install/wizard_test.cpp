// The wizard's pages, its buttons, the close question, the folder browser
// and the default target folder.
#include <unistd.h>

#include "installer_support.h"
#include "platform/services/Registry.h"

namespace installtest {
namespace {

using Wizard = FormTest;

// N stands for a click on Next and B for one on Back. "NNBBN" visits pages 2, 3, 2, 1 and ends on
// 2. Back on page 1 does nothing, so "NBB" ends where "NB" does.
TEST_F(Wizard, ClickSequencesMoveBetweenTheFirstThreePages) {
  struct Case {
    const char* Clicks;
    int Page;
    // Next is labelled Copy on page 3, because the click after that starts the copying.
    const char* NextCaption;
    bool BackEnabled;
  };
  const Case cases[] = {
      {"", 1, "Next", false},      {"N", 2, "Next", true},     {"NN", 3, "Copy", true},
      {"NNB", 2, "Next", true},    {"NNBN", 3, "Copy", true},  {"NB", 1, "Next", false},
      {"NBB", 1, "Next", false},   {"NNBB", 1, "Next", false}, {"NNBBN", 2, "Next", true},
      {"B", 1, "Next", false},     {"NBN", 2, "Next", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("clicks \"") + c.Clicks + "\"");
    // Each case starts from a new form, so no page is carried over from the case before.
    NewForm();
    Form().Show();
    Click(c.Clicks);
    EXPECT_EQ(VisiblePage(), c.Page);
    EXPECT_EQ(Form().NextButton->Caption(), c.NextCaption);
    EXPECT_EQ(Form().BackButton->Enabled(), c.BackEnabled);
    EXPECT_TRUE(Form().NextButton->Visible());
    EXPECT_TRUE(Form().ExitButton->Visible());
    EXPECT_TRUE(Form().BackButton->Visible());
  }
}

TEST_F(Wizard, ExitOnTheFirstThreePagesAsksBeforeClosing) {
  for (const char* clicks : {"", "N", "NN"}) {
    for (int answer : {IDCANCEL, IDOK}) {
      SCOPED_TRACE(std::string("clicks \"") + clicks + "\", answer " + std::to_string(answer));
      NewForm();
      Form().Show();
      Click(clicks);
      // The page is noted before the question, because neither answer may change it.
      const int page = VisiblePage();
      // The answer has to be in place before the click, since the question is asked while Click()
      // is still running.
      Dialogs().ExpectMessage("Do you really want to exit?", answer, "Attention",
                              MB_OKCANCEL | MB_ICONINFORMATION);
      Form().ExitButton->Click();
      EXPECT_EQ(Form().Visible(), answer != IDOK);
      EXPECT_EQ(VisiblePage(), page);
    }
  }
}

// After an extraction that fails there is no way back or on: Next and Back are hidden, and
// InstallDone() stays false.
TEST_F(Wizard, AFailedExtractionEndsOnPageFourWithExit) {
  // No Pelisko.dat in the current folder.
  Form().Show();
  Form().EditDir->SetText(Root() + "/target");
  Dialogs().ExpectMessage("", IDOK);
  // The third click is the one on Copy. It starts the extraction, which fails for want of the data
  // file.
  Click("NNN");
  ASSERT_EQ(Dialogs().History().size(), 1u);
  EXPECT_NE(Dialogs().History()[0].Text.find("Pelisko.dat"), std::string::npos)
      << Dialogs().History()[0].Text;
  EXPECT_EQ(Dialogs().History()[0].Flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(VisiblePage(), 4);
  EXPECT_FALSE(Form().InstallDone());
  EXPECT_FALSE(Form().NextButton->Visible());
  EXPECT_FALSE(Form().BackButton->Visible());
  EXPECT_TRUE(Form().ExitButton->Visible());
  EXPECT_EQ(Form().Label11->Caption(), "Installing Tavrel Pelisko on you computer");

  // Closing the window asks the same question as the Exit button, also on the last page. Cancel
  // keeps the page, and OK closes the form.
  Dialogs().ExpectMessage("Do you really want to exit?", IDCANCEL, "Attention");
  Form().Close();
  EXPECT_TRUE(Form().Visible());
  EXPECT_EQ(VisiblePage(), 4);
  Dialogs().ExpectMessage("Do you really want to exit?", IDOK, "Attention");
  Form().ExitButton->Click();
  EXPECT_FALSE(Form().Visible());
}

TEST_F(Wizard, BrowseFillsTheFolderBoxOrEmptiesItWhenCancelled) {
  Form().Show();
  Click("NN");
  Dialogs().ExpectSelectDirectory("/srv/programs", "Select Directory");
  Form().BrowseDirButton->Click();
  EXPECT_EQ(Form().EditDir->Text(), "/srv/programs");
  // An empty answer stands for a cancelled dialog. It clears the box even though a folder was
  // chosen before.
  Dialogs().ExpectSelectDirectory("", "Select Directory");
  Form().BrowseDirButton->Click();
  EXPECT_EQ(Form().EditDir->Text(), "");
  EXPECT_EQ(Form().BrowseDirButton->Hint(), "Browse");
}

TEST_F(Wizard, TheTargetFolderDefaultsBelowTheProgramsFolder) {
  Form().Show();
  // Root installs for the whole machine and other users below their home, the same choice the
  // settings store makes for ProgramFilesPath.
  const std::string programs = geteuid() == 0 ? "/opt" : Home() + "/.local/opt";
  EXPECT_EQ(Form().EditDir->Text(), programs + "/Tavrel/Pelisko");
}

TEST_F(Wizard, AStoredProgramsFolderWins) {
  {
    TRegIniFile registry("Software");
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // The leading backslash starts the path at the root instead of the current key. CurrentVersion
    // is then the section of the value written below.
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Microsoft\\Windows", true));
    registry.WriteString("CurrentVersion", "ProgramFilesPath", "/srv/apps");
  }
  Form().Show();
  EXPECT_EQ(Form().EditDir->Text(), "/srv/apps/Tavrel/Pelisko");
}

// The panel keeps its size and its distance from the lower right corner. At 900 by 600 it starts
// at 450, 370 and, being 410 by 176, leaves 40 free on the right and 54 below.
TEST_F(Wizard, ThePanelFollowsTheWindowsLowerRightCorner) {
  Form().SetWindowState(wsNormal);
  Form().Show();
  Form().SetBounds(0, 0, 900, 600);
  EXPECT_EQ(Form().Width(), 900);
  EXPECT_EQ(Form().Height(), 600);
  EXPECT_EQ(Form().InstallPanel->Left(), 900 - 450);
  EXPECT_EQ(Form().InstallPanel->Top(), 600 - 230);
  EXPECT_EQ(Form().InstallPanel->Width(), 410);
  EXPECT_EQ(Form().InstallPanel->Height(), 176);
}

}  // namespace
}  // namespace installtest
