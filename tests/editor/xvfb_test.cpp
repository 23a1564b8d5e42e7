// A GIF played in the real window on a virtual X server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <filesystem>
#include <string>

namespace {

TEST(EditorUnderXvfb, TwoPicturesTakenApartShowDifferentFrames) {
  const std::string gif = std::string(PELISKO_SHARED) + "/testdata/conformance/animated_loop.gif";
  if (!std::filesystem::exists(gif)) GTEST_SKIP() << "the shared test data is missing: " << gif;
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

}  // namespace
