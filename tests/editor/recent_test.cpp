// The recent-project list and its file.
#include <filesystem>

#include "editor_support.h"

namespace editortest {
namespace {

// The recent list, which "Last projects" shows item by item.
std::vector<std::string> Entries() {
  // Each list check thereby also checks that the menu holds as many items as the list. A mismatch
  // is reported but does not stop the test, so the paths are still compared.
  EXPECT_EQ(Rozora->Lastprojects1->Count(), Integer(Rozora->RecentProjects.size()));
  return Rozora->RecentProjects;
}

TEST_F(EditorTest, TheListKeepsSevenDistinctPathsOldestFirst) {
  StartAndShow();
  // The eighth path pushes out /p/1.gif, leaving 2 to 8.
  for (int i = 1; i <= 8; ++i) Rozora->AddRecentProject("/p/" + std::to_string(i) + ".gif");
  // An exact duplicate changes nothing: 5 keeps its place between 4 and 6 instead of moving to the
  // end.
  Rozora->AddRecentProject("/p/5.gif");
  // Paths are compared case-sensitively, so this one counts as new and pushes out /p/2.gif.
  Rozora->AddRecentProject("/p/5.GIF");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"/p/3.gif", "/p/4.gif", "/p/5.gif", "/p/6.gif", "/p/7.gif",
                                                 "/p/8.gif", "/p/5.GIF"}));
  EXPECT_EQ(Rozora->Lastprojects1->Items(0)->Caption(), "/p/3.gif");
  Rozora->Close();
  EXPECT_EQ(ReadFile(UserRecentFile()),
            "/p/3.gif\r\n/p/4.gif\r\n/p/5.gif\r\n/p/6.gif\r\n/p/7.gif\r\n/p/8.gif\r\n/p/5.GIF\r\n");
}

TEST_F(EditorTest, TheFileIsReadThroughTheSameRules) {
  std::string lines;
  for (int i = 1; i <= 10; ++i) lines += "/p/" + std::to_string(i) + ".gif\r\n";
  // The repeat ends in a bare LF, yet must match the CRLF entry: 9 stays before 10, and the ten
  // distinct paths shrink to the last seven, 4 to 10.
  lines += "/p/9.gif\n";
  WriteFile(Work() + "/File.dat", lines);
  StartAndShow();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"/p/4.gif", "/p/5.gif", "/p/6.gif", "/p/7.gif", "/p/8.gif",
                                                 "/p/9.gif", "/p/10.gif"}));
}

TEST_F(EditorTest, APathWithAnAmpersandStaysIntact) {
  const std::string path = Work() + "/Tom & Jerry.gif";
  WriteFile(Work() + "/File.dat", path + "\r\n");
  StartAndShow();
  // An assertion, because the next line takes item 0.
  ASSERT_EQ(Rozora->Lastprojects1->Count(), 1);
  TMenuItem* item = Rozora->Lastprojects1->Items(0);
  EXPECT_EQ(Entries(), std::vector<std::string>{path});
  // Qt reads a single & in an action's text as a shortcut mark, so only the menu text doubles it;
  // the list and the file keep the plain path.
  EXPECT_EQ(item->Action()->text().toStdString(), Work() + "/Tom && Jerry.gif") << "shown with a literal &";
  Rozora->Close();
  EXPECT_EQ(ReadFile(UserRecentFile()), path + "\r\n");
}

TEST_F(EditorTest, AnEntryWhoseFileIsGoneSaysSoAndStays) {
  WriteFile(Work() + "/File.dat", Work() + "/gone.gif\r\n");
  StartAndShow();
  // Set up before the click that brings up the message.
  Dialogs().ExpectMessage("File not found.", IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
  Rozora->Lastprojects1->Items(0)->Click();
  EXPECT_TRUE(GifPreview->StopGif->Down());
  EXPECT_EQ(Rozora->Lastprojects1->Count(), 1);
}

// The list is the user's, beside the settings, wherever the editor starts;
// the one an earlier editor left in its start folder is taken over while the
// user has none, and from then on the user's is read.
TEST_F(EditorTest, TheListLivesBesideTheSettingsAndAnEarlierOneIsTakenOver) {
  WriteFile(Work() + "/File.dat", "/p/a.gif\r\n");
  StartAndShow();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"/p/a.gif"}));
  Rozora->AddRecentProject("/p/b.gif");
  Rozora->Close();
  Finish();
  EXPECT_EQ(ReadFile(UserRecentFile()), "/p/a.gif\r\n/p/b.gif\r\n");
  EXPECT_EQ(ReadFile(Work() + "/File.dat"), "/p/a.gif\r\n") << "the start folder is not written";
  // A different path here would show up below if this file were read again.
  WriteFile(Work() + "/File.dat", "/p/c.gif\r\n");
  const std::string other = Work() + "/other";
  std::filesystem::create_directories(other);
  std::filesystem::current_path(other);
  StartAndShow();
  EXPECT_EQ(Rozora->StartDir, other);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"/p/a.gif", "/p/b.gif"}));
  // The working directory belongs to the whole process, so later tests would otherwise inherit it.
  std::filesystem::current_path(Work());
}

}  // namespace
}  // namespace editortest
