// The real program on a virtual X server (and off screen): a GIF played,
// and the places it keeps from one run to the next.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "TestFiles.h"
#include "SharedData.h"

namespace {

TEST(EditorUnderXvfb, TwoPicturesTakenApartShowDifferentFrames) {
  const std::string gif = LoopingAnimation();
  if (gif.empty()) GTEST_SKIP() << kNoStandIn;
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is missing";
  std::string folder = (std::filesystem::temp_directory_path() / "pelisko-xvfb-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string first = folder + "/1.png", second = folder + "/2.png";
  // A private home and start folder; the start-up choice off.
  std::filesystem::create_directories(folder + "/.config/Pelisko");
  system(("printf '[HKEY_CURRENT_USER/Software/Tavrel/Pelisko/Option]\\nShowOpenWiz=0\\n' > '" + folder +
          "/.config/Pelisko/registry.ini'").c_str());
  const std::string command = "cd '" + folder + "' && HOME='" + folder + "' XDG_CONFIG_HOME='" + folder +
                              "/.config' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                              PELISKO_BIN + "/pelisko-screenshot' '" + gif + "' '" + first + "' 1500 '" + second +
                              "' >/dev/null 2>&1";
  EXPECT_EQ(system(command.c_str()), 0);
  const QImage a(QString::fromStdString(first)), b(QString::fromStdString(second));
  EXPECT_FALSE(a.isNull());
  EXPECT_EQ(a.size(), b.size());
  EXPECT_NE(a, b) << "the preview played on between the two pictures";
  std::filesystem::remove_all(folder);
}

// The places that the editor stores, as the settings file holds them.
std::map<std::string, std::string> StoredPlaces(const std::string& file) {
  static const std::set<std::string> names = {"Left", "Top", "Width", "Heigth", "WinState",
                                             "TB1Left", "TB1Top", "TB2Left", "TB2Top", "TB3Left",
                                             "TB3Top", "PreviewLeft", "PreviewTop", "PreviewWidth",
                                             "PreviewHeight"};
  std::map<std::string, std::string> places;
  std::istringstream lines(ReadFile(file));
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos && names.count(line.substr(0, equals)))
      places[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return places;
}

// Ten restarts of the editor, each closing through its main window and so
// storing the places that the next restores: they stay exactly where they
// were, with a window manager's frame around the main window (openbox on a
// virtual X server) and on the off-screen display with frame margins on.
TEST(EditorUnderXvfb, TenRestartsLeaveTheWindowsWhereTheyWere) {
  const std::string gif = LoopingAnimation();
  if (gif.empty()) GTEST_SKIP() << kNoStandIn;
  for (const bool underOpenbox : {false, true}) {
    SCOPED_TRACE(underOpenbox ? "openbox on a virtual X server" : "off-screen with frame margins");
    if (underOpenbox && system("command -v xvfb-run >/dev/null && command -v openbox >/dev/null") != 0) {
      std::printf("xvfb-run or openbox is missing: the restarts under a window manager are not run\n");
      continue;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "pelisko-restart-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string settings = folder + "/.config/Pelisko/registry.ini";
    std::filesystem::create_directories(folder + "/.config/Pelisko");
    std::filesystem::create_directories(folder + "/start");
    WriteFile(settings,
              "[HKEY_CURRENT_USER/Software/Tavrel/Pelisko/Option]\nShowOpenWiz=0\nLeft=130\nTop=90\nWidth=700\n"
              "Heigth=520\nWinState=0\nTB1Left=12\nTB1Top=2\nTB2Left=360\nTB2Top=2\nTB3Left=12\nTB3Top=28\n"
              "PreviewLeft=40\nPreviewTop=30\nPreviewWidth=330\nPreviewHeight=260\n");
    const auto first = StoredPlaces(settings);
    const std::string screen = folder + "/screen.json";
    WriteFile(screen, R"({"windowFrameMargins": true, "screens": [{"name": "screen", "x": 0, "y": 0,)"
                      R"( "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Each run keeps a copy of the places it stored.
    const std::string runs = "for i in 1 2 3 4 5 6 7 8 9 10; do '" + std::string(PELISKO_BIN) +
                             "/pelisko-screenshot' '" + gif + "' '" + folder + "/shot.png' 200 || exit 1; cp '" +
                             settings + "' '" + folder + "'/run\\$i.ini; done";
    std::string command = "cd '" + folder + "/start' && HOME='" + folder + "' XDG_CONFIG_HOME='" + folder +
                          "/.config' ";
    if (underOpenbox)
      command += "QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' bash -c \"openbox & sleep 0.5; " +
                 runs + "; status=\\$?; kill \\$!; exit \\$status\"";
    else
      command += "QT_QPA_PLATFORM='offscreen:configfile=" + screen + "' bash -c \"" + runs + "\"";
    EXPECT_EQ(system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    for (int run = 1; run <= 10; ++run) {
      SCOPED_TRACE("restart " + std::to_string(run));
      EXPECT_EQ(StoredPlaces(folder + "/run" + std::to_string(run) + ".ini"), first);
    }
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
