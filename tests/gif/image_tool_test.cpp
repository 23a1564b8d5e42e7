// The gifdump tool: its lines agree with what giflib reads from the same
// files; --save writes a file that giflib reads back the same; errors go
// to standard error with exit code 1.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "image_support.h"

namespace fs = std::filesystem;
using gifcheck::Bytes;

namespace {

const fs::path kGifdump = fs::path(PELISKO_BIN) / "gifdump";

std::string ReadText(const fs::path& path) {
  Bytes bytes = gifcheck::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The lines gifdump must print for a file, computed from giflib's reading.
std::string ExpectedDump(const gifcheck::Image& image) {
  long loop = -1;
  auto findLoop = [&loop](const std::vector<gifcheck::Extension>& extensions) {
    for (const gifcheck::Extension& e : extensions)
      if (loop < 0 && e.label == 0xFF && e.blocks.size() >= 2 && e.blocks[0].size() == 11 &&
          std::string(e.blocks[0].begin(), e.blocks[0].end()) == "NETSCAPE2.0" &&
          e.blocks[1].size() >= 3 && (e.blocks[1][0] & 7) == 1)
        loop = e.blocks[1][1] | (e.blocks[1][2] << 8);
  };
  for (const gifcheck::Frame& frame : image.frames) findLoop(frame.extensions);
  findLoop(image.trailing);
  size_t frames = image.frames.size() + (image.trailing.empty() ? 0 : 1);
  std::ostringstream out;
  out << "screen " << image.width << " " << image.height << " background " << image.background
      << " global " << image.globalCount << " loop " << loop << " frames " << frames << "\n";
  for (size_t i = 0; i < image.frames.size(); ++i) {
    const gifcheck::Frame& frame = image.frames[i];
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (const gifcheck::Extension& e : frame.extensions)
      if (e.label == 0xF9 && !e.blocks.empty()) {
        DGifExtensionToGCB(e.blocks[0].size(), e.blocks[0].data(), &control);
        break;
      }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64,
                  gifcheck::Fnv1a(frame.pixels.data(), frame.pixels.size()));
    out << "frame " << i << " left " << frame.left << " top " << frame.top << " width "
        << frame.width << " height " << frame.height << " interlaced " << (frame.interlaced ? 1 : 0)
        << " delay " << control.DelayTime << " disposal " << control.DisposalMode << " transparent "
        << control.TransparentColor << " local " << frame.localCount << " pixels " << hash << "\n";
  }
  if (!image.trailing.empty())
    out << "frame " << image.frames.size()
        << " left 0 top 0 width 0 height 0 interlaced 0 delay 0 disposal 0 transparent -1 local 0"
           " pixels cbf29ce484222325\n";
  return out.str();
}

}  // namespace

TEST(ImageTool, GifdumpAgreesWithGiflib) {
  fs::path folder = gifcheck::SharedData("conformance");
  if (folder.empty()) GTEST_SKIP() << "shared test data (testdata/conformance) is absent";
  ASSERT_TRUE(fs::exists(kGifdump)) << kGifdump;
  gifcheck::TempDir dir;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".gif") continue;
    SCOPED_TRACE(entry.path().filename().string());
    gifcheck::Image reference;
    std::string error;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(gifcheck::ReadFile(entry.path()), reference, error));
    fs::path saved = dir / "saved.gif";
    ASSERT_EQ(gifcheck::Run({kGifdump.string(), entry.path().string(), "--save", saved.string()},
                            (dir / "out.txt").string(), (dir / "err.txt").string()),
              0);
    EXPECT_EQ(ReadText(dir / "out.txt"), ExpectedDump(reference));
    EXPECT_EQ(ReadText(dir / "err.txt"), "");

    // What was saved dumps the same, apart from interlacing that a frame
    // with a local table loses on writing.
    gifcheck::Image written;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(gifcheck::ReadFile(saved), written, error)) << error;
    for (size_t i = 0; i < reference.frames.size(); ++i)
      if (reference.frames[i].localCount > 0) reference.frames[i].interlaced = false;
    EXPECT_EQ(ExpectedDump(written), ExpectedDump(reference));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(ImageTool, GifdumpReportsErrorsAndWarnings) {
  ASSERT_TRUE(fs::exists(kGifdump)) << kGifdump;
  gifcheck::TempDir dir;
  // Not a GIF at all.
  gifcheck::WriteFile(dir / "text.gif", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  EXPECT_EQ(gifcheck::Run({kGifdump.string(), (dir / "text.gif").string()}, (dir / "out.txt").string(),
                          (dir / "err.txt").string()),
            1);
  EXPECT_EQ(ReadText(dir / "out.txt"), "");
  EXPECT_EQ(ReadText(dir / "err.txt"), "Invalid GIF signature\n");
  // A missing file.
  EXPECT_EQ(gifcheck::Run({kGifdump.string(), (dir / "missing.gif").string()}, "",
                          (dir / "err.txt").string()),
            1);
  EXPECT_NE(ReadText(dir / "err.txt"), "");
  // A frame without a trailer byte but with a stray block: warnings on
  // standard error, the image on standard output.
  Bytes file = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 9, 9, 9,
                0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x42};
  gifcheck::WriteFile(dir / "stray.gif", file);
  EXPECT_EQ(gifcheck::Run({kGifdump.string(), (dir / "stray.gif").string()}, (dir / "out.txt").string(),
                          (dir / "err.txt").string()),
            0);
  EXPECT_EQ(ReadText(dir / "err.txt"),
            "warning: Unknown GIF block type\nwarning: Invalid Image trailer\n");
  std::string out = ReadText(dir / "out.txt");
  EXPECT_EQ(out.substr(0, out.find('\n')), "screen 1 1 background 0 global 2 loop -1 frames 1");
  // The same frame in a file cut before its data's terminator: the note
  // that the file ended early.
  file.resize(file.size() - 2);
  gifcheck::WriteFile(dir / "cut.gif", file);
  EXPECT_EQ(gifcheck::Run({kGifdump.string(), (dir / "cut.gif").string()}, (dir / "out.txt").string(),
                          (dir / "err.txt").string()),
            0);
  EXPECT_EQ(ReadText(dir / "err.txt"), "warning: File ended early: cut.gif: 1 frame read\n");
  out = ReadText(dir / "out.txt");
  EXPECT_EQ(out.substr(0, out.find('\n')), "screen 1 1 background 0 global 2 loop -1 frames 1");
  // A save that fails: its message on standard error, exit 1, nothing left
  // under the target's name.
  const fs::path target = dir / "no-such-folder" / "saved.gif";
  EXPECT_EQ(gifcheck::Run({kGifdump.string(), (dir / "stray.gif").string(), "--save", target.string()},
                          (dir / "out.txt").string(), (dir / "err.txt").string()),
            1);
  const std::string err = ReadText(dir / "err.txt");
  EXPECT_NE(err.find("Cannot create file \"" + target.string() + "\""), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(target));
}
