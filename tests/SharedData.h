// Where the tests find the shared test data of other projects: ../shared
// beside the checkout, or the folder that the environment variable
// PELISKO_SHARED names (a missing folder there runs the suite as on a clone
// without ../shared). Tests that need it make a stand-in with the peers or
// skip when it is absent.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline std::string SharedFolder() {
  // Where the environment names a list, the tests that look for the shared
  // data add themselves to it, so that they can be run again without it.
  if (const char* list = std::getenv("PELISKO_SHARED_USERS"); list != nullptr && *list != '\0')
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
      std::ofstream(list, std::ios::app) << test->test_suite_name() << "." << test->name() << "\n";
  const char* chosen = std::getenv("PELISKO_SHARED");
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : std::string(PELISKO_SHARED);
}

// A file or folder below the shared test data, e.g. "conformance/animated_loop.gif".
inline std::string SharedTestData(const std::string& name) { return SharedFolder() + "/testdata/" + name; }

// A folder of files that a shell recipe made with the peers (ImageMagick,
// gifsicle), made once for all test processes under a name that changes
// with the recipe; "" when the recipe fails (a peer is missing).
inline std::string MadeByPeers(const std::string& recipe) {
  namespace fs = std::filesystem;
  const fs::path made = fs::temp_directory_path() /
                        ("pelisko-peers-" + std::to_string(std::hash<std::string>{}(recipe)));
  if (fs::is_directory(made)) return made.string();
  // One process makes it while the others wait.
  const int lock = ::open((made.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  if (!fs::is_directory(made)) {
    const fs::path part = made.string() + "." + std::to_string(::getpid()) + ".part";
    std::error_code ignored;
    fs::create_directories(part, ignored);
    std::string quoted;
    for (char ch : recipe) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    const std::string command = "cd '" + part.string() + "' && bash -c '" + quoted + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) fs::rename(part, made, ignored);
    fs::remove_all(part, ignored);
  }
  if (lock >= 0) ::close(lock);
  return fs::is_directory(made) ? made.string() : std::string();
}

// The shared file (name below testdata/conformance) where the shared data
// is there, else the file of that name that the recipe made with the peers;
// "" when neither can be had.
inline std::string SharedOrMade(const std::string& name, const std::string& recipe) {
  const std::string shared = SharedTestData("conformance/" + name);
  if (std::filesystem::exists(shared)) return shared;
  const std::string folder = MadeByPeers(recipe);
  return folder.empty() ? folder : folder + "/" + name;
}

// Why a test skips when SharedOrMade gives nothing.
inline constexpr const char* kNoStandIn =
    "the shared test data is absent and ImageMagick cannot make a stand-in for it";

// The looping animation animated_loop.gif, or one of the same build: a
// 100 x 100 screen; a first frame of 23 greens over all of it with the
// global table; then frames of one colour each with their own table of two,
// 30 x 30 at (10, 10), 40 x 40 at (30, 30) and 30 x 30 at (60, 60); a second
// each, not disposed, looping for ever.
inline std::string LoopingAnimation() {
  return SharedOrMade(
      "animated_loop.gif",
      "/usr/bin/convert -loop 0 -delay 100 -dispose None "
      "\\( -size 100x100 gradient:'#2E8B57-#F0FFF0' -dither None -colors 23 \\) "
      "\\( -size 30x30 xc:'#FF7866' -repage +10+10 \\) \\( -size 40x40 xc:'#407AB0' -repage +30+30 \\) "
      "\\( -size 30x30 xc:'#DAA510' -repage +60+60 \\) -set page 100x100 animated_loop.gif");
}

// The transparent still static_transparent.gif, or one of the same build: a
// 100 x 100 frame whose global table has two colours, the second transparent.
inline std::string TransparentStill() {
  return SharedOrMade("static_transparent.gif",
                      "/usr/bin/convert -size 100x100 xc:none -fill '#8B008B' -draw 'circle 50,50 50,20' "
                      "static_transparent.gif");
}

// GIFs made with ImageMagick and gifsicle, for tests that want many kinds of
// file: stills of 1 to 256 colours, interlaced, transparent, one pixel and
// wide ones, and animations as they are written and as the peers optimise
// them (later frames drawing only what changed, with transparency and each
// disposal). In name order; none when the peers are missing.
inline std::vector<std::filesystem::path> PeerMadeGIFs() {
  namespace fs = std::filesystem;
  const std::string recipe = R"(set -e
c=/usr/bin/convert g=/usr/bin/gifsicle
$c -seed 1 -size 80x60 plasma: still-plasma.gif
$c -seed 2 -size 97x31 plasma: -interlace GIF still-interlaced.gif
$c -seed 3 -size 301x7 plasma: still-wide.gif
$c -seed 4 -size 160x120 plasma: still-large.gif
$c rose: still-rose.gif
$c logo: -resize 15% still-logo.gif
$c -size 1x1 xc:red still-one-pixel.gif
for n in 2 4 16 64; do $c -size 64x64 gradient:red-blue -colors $n still-$n-colours.gif; done
$c -size 50x50 xc:none -fill red -draw 'circle 25,25 25,10' still-transparent.gif
$c -seed 5 -size 60x60 plasma: \( +clone -rotate 90 \) \( +clone -rotate 90 \) \( +clone -rotate 90 \) -loop 0 -delay 10 anim-rotate.gif
$g -O3 anim-rotate.gif -o anim-rotate-O3.gif
$g --colors 16 --dither anim-rotate.gif -o anim-rotate-16.gif
$g --interlace anim-rotate.gif -o anim-rotate-interlaced.gif
$c -size 40x40 xc:white \( -clone 0 -fill red -draw 'circle 10,10 10,5' \) \( -clone 0 -fill red -draw 'circle 20,20 20,15' \) \( -clone 0 -fill blue -draw 'circle 30,30 30,25' \) -delete 0 -loop 0 -delay 20 anim-dot.gif
$c anim-dot.gif -layers Optimize anim-dot-optimised.gif
$g -O2 anim-dot.gif -o anim-dot-O2.gif
$c -dispose Background -size 40x40 xc:none \( -clone 0 -fill green -draw 'rectangle 2,2 12,12' \) \( -clone 0 -fill green -draw 'rectangle 20,20 30,30' \) -delete 0 -loop 0 anim-background.gif
$c -dispose Previous -size 40x40 xc:yellow \( -size 10x10 xc:red -repage +5+5 \) \( -size 10x10 xc:red -repage +25+25 \) -loop 0 anim-previous.gif
$c rose: \( rose: -flop \) -morph 3 -loop 0 anim-morph.gif
$c logo: -resize 20% \( +clone -negate \) -loop 2 -delay 50 anim-logo.gif
$g --colors 4 anim-morph.gif -o anim-morph-4.gif
)";
  const std::string folder = MadeByPeers(recipe);
  if (folder.empty()) return {};
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(folder)) files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}
