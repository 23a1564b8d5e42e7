// A whole installation through the wizard: extraction, the shortcut, the
// last question and the start of the installed editor.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QTimer>

#include "installer_support.h"
#include "resources/Pictures.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

// Runs the wizard against a small archive inside the test's sandbox. The target path holds spaces,
// so shortcuts and the start of the editor are exercised with a path that needs quoting. The
// marker lies outside the target and appears only once an installed script has really run.
class Installation : public FormTest {
protected:
  std::string Target() const { return Root() + "/Programs dir/Tavrel Pelisko"; }
  std::string Marker() const { return Root() + "/started"; }

  // An archive whose editor writes its working folder into the marker file.
  void MakeArchive() {
    // The script writes to a .tmp file and renames it, so WaitForMarker() cannot see the marker
    // while it is still empty. Mode 0755 marks the entry as executable; the help entry brings a
    // subfolder that has no entry of its own.
    MakeZip(Work() + "/Pelisko.dat",
            {{"Pelisko", "#!/bin/sh\npwd > '" + Marker() + ".tmp' && mv '" + Marker() + ".tmp' '" + Marker() + "'\n",
              true, false, S_IFREG | 0755},
             {"help/index.txt", "Help"}});
  }
  // Drives the wizard from its first page: three Next clicks, the third of which starts the
  // copying. The final question is scripted before the clicks because it appears while they are
  // being handled. An empty folder argument stands for Target(), so a test of an empty folder must
  // fill EditDir itself.
  void Install(int lastAnswer, const std::string& folder = "") {
    Form().Show();
    Form().EditDir->SetText(folder.empty() ? Target() : folder);
    Dialogs().ExpectMessage("Installation complete. Run Tavrel Pelisko?", lastAnswer, "Attention",
                            MB_OKCANCEL | MB_ICONINFORMATION);
    Click("NNN");
  }
  // Polls up to 200 times at 50 ms, about 10 seconds, since the editor runs as a separate process.
  // The check after the loop still counts a marker that appeared during the last sleep.
  bool WaitForMarker() const {
    for (int i = 0; i < 200 && !fs::exists(Marker()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(Marker());
  }
};

TEST_F(Installation, ExtractsMakesTheShortcutAndClosesWithoutAsking) {
  MakeArchive();
  fs::create_directories(Desktop());
  std::vector<Integer> filePositions, totalPositions;
  // The form's own handlers are kept and called first in the wrappers below, so each recorded
  // value is the bar's position after the form has dealt with the event. Replacing them outright
  // would leave the bars unmoved.
  const auto fileEvent = Form().Zipper->OnFilePercentDone;
  const auto totalEvent = Form().Zipper->OnTotalPercentDone;
  Form().Zipper->OnFilePercentDone = [&](TPersistent* s, Integer p) {
    fileEvent(s, p);
    filePositions.push_back(Form().ProgressBar1->Position());
  };
  Form().Zipper->OnTotalPercentDone = [&](TPersistent* s, Integer p) {
    totalEvent(s, p);
    totalPositions.push_back(Form().ProgressBar2->Position());
  };
  Install(IDCANCEL);

  EXPECT_TRUE(Form().InstallDone());
  EXPECT_FALSE(Form().Visible()) << "closed without the exit question";
  EXPECT_EQ(ReadFile(Target() + "/help/index.txt"), "Help");
  // Labels 11 and 12 are the two layers of one heading, so both must carry the text of the last
  // step.
  EXPECT_EQ(Form().Label11->Caption(), "Creating icon");
  EXPECT_EQ(Form().Label12->Caption(), "Creating icon");
  ASSERT_FALSE(filePositions.empty());
  EXPECT_EQ(filePositions.front(), 0);
  EXPECT_EQ(filePositions.back(), 100);
  EXPECT_EQ(totalPositions.back(), 100);

  // Exec is expected in quotes because of the spaces in the target; Path stands unquoted and ends
  // in a slash.
  const std::string shortcut = ReadFile(Desktop() + "/Pelisko.desktop");
  EXPECT_NE(shortcut.find("Exec=\"" + Target() + "/Pelisko\"\n"), std::string::npos) << shortcut;
  EXPECT_NE(shortcut.find("Path=" + Target() + "/\n"), std::string::npos) << shortcut;
  // A wrongly started editor would need a moment to write its marker; checking at once could pass
  // too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(Marker())) << "Cancel starts nothing";
}

TEST_F(Installation, TheBuiltArchiveInstallsTheEditorWithTheIconOfItsShortcutAndTheWizardsBackground) {
  // The setup program looks for its archive in the current folder, which is Work() here.
  fs::copy_file(std::string(PELISKO_BIN) + "/Pelisko.dat", Work() + "/Pelisko.dat");
  fs::create_directories(Desktop());
  Install(IDCANCEL);
  EXPECT_TRUE(fs::exists(Target() + "/Pelisko"));
  // Checked for content first, as comparing the installed icon with an empty picture would prove
  // little.
  const QByteArray icon = PictureSource("pelisko");
  ASSERT_FALSE(icon.isEmpty());
  EXPECT_EQ(ReadFile(Target() + "/Pelisko.svg"), icon.toStdString());
  EXPECT_EQ(ReadFile(Target() + "/Image/Marble.jpg"), ReadFile(std::string(PELISKO_BIN) + "/Image/Marble.jpg"))
      << "the GIF wizard's background";
  const std::string shortcut = ReadFile(Desktop() + "/Pelisko.desktop");
  EXPECT_NE(shortcut.find("Icon=" + Target() + "/Pelisko.svg\n"), std::string::npos) << shortcut;
}

TEST_F(Installation, OkStartsTheInstalledEditorInItsFolder) {
  MakeArchive();
  fs::create_directories(Desktop());
  Install(IDOK);
  ASSERT_TRUE(WaitForMarker()) << "the editor did not start";
  // pwd ends its output with a newline, and the folder it prints has no trailing slash, unlike
  // Path in the shortcut.
  EXPECT_EQ(ReadFile(Marker()), Target() + "\n");
  EXPECT_FALSE(Form().Visible());
}

TEST_F(Installation, ARelativeFolderIsTheSameFolderForFilesShortcutAndStart) {
  MakeArchive();
  fs::create_directories(Desktop());
  Install(IDOK, "rel/dir");
  // A relative entry counts from the current folder, so "rel/dir" means Work() + "/rel/dir". The
  // shortcut must hold the absolute form, because whoever opens it later may have another current
  // folder.
  const std::string folder = Work() + "/rel/dir";
  EXPECT_EQ(ReadFile(folder + "/help/index.txt"), "Help");
  const std::string shortcut = ReadFile(Desktop() + "/Pelisko.desktop");
  EXPECT_NE(shortcut.find("Exec=\"" + folder + "/Pelisko\"\n"), std::string::npos) << shortcut;
  EXPECT_NE(shortcut.find("Path=" + folder + "/\n"), std::string::npos) << shortcut;
  ASSERT_TRUE(WaitForMarker()) << "the editor did not start";
  EXPECT_EQ(ReadFile(Marker()), folder + "\n");
}

// Proves that messages are served while a file is written. The zero timer set at 0 percent can
// fire only when the message loop runs, so a question already in the history at 100 percent must
// have come in between. Cancel refuses the exit, and the full size of 1 << 20 bytes shows that the
// extraction carried on to its end.
TEST_F(Installation, ACloseRequestDuringTheExtractionAsksTheQuestion) {
  MakeZip(Work() + "/Pelisko.dat", {{"Pelisko", std::string(1 << 20, 'p'), false}});
  fs::create_directories(Desktop());
  bool asked = false;
  const auto fileEvent = Form().Zipper->OnFilePercentDone;
  Form().Zipper->OnFilePercentDone = [&](TPersistent* s, Integer p) {
    fileEvent(s, p);
    // A close request from the message loop, served while the files are written.
    if (p == 0) QTimer::singleShot(0, [&] { Form().Close(); });
    if (p == 100) asked = Dialogs().History().size() == 1;
  };
  // Scripted ahead of the completion question that Install() adds, matching the order in which the
  // two appear.
  Dialogs().ExpectMessage("Do you really want to exit?", IDCANCEL, "Attention");
  Install(IDCANCEL);
  EXPECT_TRUE(asked) << "the question came while the file was being extracted";
  EXPECT_TRUE(Form().InstallDone());
  EXPECT_EQ(fs::file_size(Target() + "/Pelisko"), 1u << 20);
}

TEST_F(Installation, AnExistingFileIsOfferedForReplacement) {
  MakeArchive();
  fs::create_directories(Desktop());
  fs::create_directories(Target() + "/help");
  WriteFile(Target() + "/help/index.txt", "Old help");
  // Answering No keeps the old file but does not stop the run: the installation still completes
  // and asks its last question.
  Dialogs().ExpectMessage("", IDNO, std::nullopt, MB_YESNO | MB_ICONQUESTION);
  Install(IDCANCEL);
  EXPECT_EQ(ReadFile(Target() + "/help/index.txt"), "Old help");
  EXPECT_TRUE(Form().InstallDone());
}

// Without a desktop folder the shortcut goes where the desktop's name says
// (its home's Desktop when nothing else is set), the folder made first.
TEST_F(Installation, AMissingDesktopFolderIsMadeForTheShortcut) {
  MakeArchive();  // and no desktop folder
  // Guards the premise: if the sandbox made the folder itself, the test would no longer cover its
  // creation.
  ASSERT_FALSE(fs::exists(Desktop()));
  Install(IDCANCEL);
  EXPECT_TRUE(Form().InstallDone());
  EXPECT_FALSE(Form().Visible());
  EXPECT_NE(ReadFile(Desktop() + "/Pelisko.desktop").find("Exec=\"" + Target() + "/Pelisko\""), std::string::npos);
}

// A plain file in place of the desktop folder makes the shortcut impossible to write whatever the
// user's rights. Install() is not used because it would script the completion question, while here
// the error is the one dialog expected. The files are in place by then, so InstallDone() is true
// despite the error.
TEST_F(Installation, AShortcutThatCannotBeWrittenIsReportedOnTheLastPageWithExit) {
  MakeArchive();
  WriteFile(Desktop(), "a file where the desktop folder should be");
  Form().Show();
  Form().EditDir->SetText(Target());
  Dialogs().ExpectMessage("", IDOK, std::nullopt, MB_OK | MB_ICONERROR);
  Click("NNN");
  ASSERT_EQ(Dialogs().History().size(), 1u);
  EXPECT_NE(Dialogs().History()[0].Text.find(Desktop() + "/Pelisko.desktop"), std::string::npos)
      << Dialogs().History()[0].Text;
  EXPECT_TRUE(Form().InstallDone());
  EXPECT_EQ(ReadFile(Target() + "/help/index.txt"), "Help");
  EXPECT_EQ(VisiblePage(), 4);
  EXPECT_TRUE(Form().ExitButton->Visible());
  EXPECT_FALSE(Form().NextButton->Visible());
  // Installed: Exit closes without the question.
  Form().ExitButton->Click();
  EXPECT_FALSE(Form().Visible());
}

// A folder that cannot take the files is asked for again on its page.
TEST_F(Installation, AFolderThatCannotBeWrittenLeadsBackToTheFolderPage) {
  MakeArchive();
  fs::create_directories(Desktop());
  // No folder can be made under /proc, even by root, and the empty string covers a missing entry.
  for (const std::string& folder : {std::string("/proc/pelisko-target"), std::string()}) {
    SCOPED_TRACE(folder);
    Form().Show();
    Form().EditDir->SetText(folder);
    Dialogs().ExpectMessage("", IDOK, std::nullopt, MB_OK | MB_ICONERROR);
    // The first round starts on page 1 and needs three clicks. Its failure leaves the window on
    // page 3, so the second round needs only one.
    Click(VisiblePage() == 3 ? "N" : "NNN");
    EXPECT_NE(Dialogs().History().back().Text.find(folder.empty() ? "No destination folder" : folder), std::string::npos)
        << Dialogs().History().back().Text;
    EXPECT_EQ(VisiblePage(), 3);
    EXPECT_FALSE(Form().InstallDone());
    for (TSpeedButton* button : {Form().NextButton, Form().BackButton, Form().ExitButton}) {
      EXPECT_TRUE(button->Visible());
      EXPECT_TRUE(button->Enabled());
    }
    EXPECT_EQ(Form().NextButton->Caption(), "Copy");
  }
  // The page works: another folder installs.
  Form().EditDir->SetText(Target());
  Dialogs().ExpectMessage("Installation complete. Run Tavrel Pelisko?", IDCANCEL, "Attention");
  Click("N");
  EXPECT_TRUE(Form().InstallDone());
  EXPECT_EQ(ReadFile(Target() + "/help/index.txt"), "Help");
}

TEST_F(Installation, DamagedOrUnsafeArchivesKeepPageFourAndDoNotComplete) {
  const std::string outside = Root() + "/outside";
  fs::create_directories(outside);
  fs::create_directories(Desktop());
  // Stored uncompressed so that the damage can find the text in the archive's bytes. Offset 5 is
  // the "t" of "text"; flipping 0x20 turns it into "T", which keeps every length and leaves only
  // the checksum to reveal the change.
  const std::string help = "Help text of the editor, stored as it is.";
  struct Case {
    const char* Name;
    std::vector<ZipItem> Items;
    // Null when the entries themselves are the problem and the bytes need no change.
    std::function<void(std::string& bytes)> Damage;
  };
  // Halving the file loses its end, where ZIP keeps the central directory.
  const std::vector<Case> cases = {
      {"truncated",
       {{"Pelisko", std::string(5000, 'p')}},
       [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
      {"escaping", {{"Pelisko", "p"}, {"../outside/evil", "x"}}, nullptr},
      // The editor itself is sound and lands in the target before the
      // damaged entry is read; it must not be started.
      {"a changed byte in stored data (CRC)",
       {{"Pelisko", "#!/bin/sh\ntouch '" + Marker() + "'\n", true, false, S_IFREG | 0755},
        {"help/index.txt", help, false}},
       [&](std::string& bytes) { bytes[bytes.find(help) + 5] ^= 0x20; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a window on page 1 for "NNN" to reach the copying. Sandbox and target are
    // shared between the cases, so leftovers of one would show in the next.
    NewForm();
    MakeZip(Work() + "/Pelisko.dat", c.Items);
    if (c.Damage) {
      std::string bytes = ReadFile(Work() + "/Pelisko.dat");
      c.Damage(bytes);
      WriteFile(Work() + "/Pelisko.dat", bytes);
    }
    Form().Show();
    Form().EditDir->SetText(Target());
    Dialogs().ExpectMessage("", IDOK, std::nullopt, MB_OK | MB_ICONERROR);
    Click("NNN");
    EXPECT_EQ(VisiblePage(), 4);
    EXPECT_TRUE(Form().ExitButton->Visible()) << "the last page ends with Exit";
    EXPECT_FALSE(Form().InstallDone());
    EXPECT_TRUE(Form().Visible());
    EXPECT_FALSE(fs::exists(Desktop() + "/Pelisko.desktop"));
    // Either outcome is accepted: no target folder at all, or one left empty.
    EXPECT_TRUE(!fs::exists(Target()) || fs::is_empty(Target())) << "the target holds files of a failed run";
    EXPECT_TRUE(fs::is_empty(outside));
    for (const auto& shown : Dialogs().History())
      EXPECT_EQ(shown.Text.find("Installation complete"), std::string::npos);
  }
  // One wait after the loop is enough, since only the script of the last case can create the
  // marker.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(Marker())) << "the editor was started";
}


}  // namespace
}  // namespace installtest
