// Composition against a viewer's expected frames: every animation of the
// conformance suite played once by gifdump --play, frame by frame, compared
// with the suite's PNG of the frame where it is opaque; where it is
// transparent the backdrop colour must show.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif/image_support.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // RGBA (PNG) or RGB (PPM)
};

// Uses libpng's simplified API in its fixed order: begin reads the header, the format is chosen,
// then finish decodes. Asking for RGBA makes libpng convert palette, grey or RGB files, so callers
// can count on four bytes a pixel.
bool ReadPng(const fs::path& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE depends on the format, so it must be set before this.
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool ReadPpm(const fs::path& path, Picture& out) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  file >> magic >> out.width >> out.height >> maxValue;
  // Takes exactly the one whitespace byte that ends the header; skipping more could swallow pixel
  // bytes that happen to equal a space or newline.
  file.get();
  if (!file || magic != "P6" || maxValue != 255) return false;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  file.read(reinterpret_cast<char*>(out.pixels.data()), static_cast<std::streamsize>(out.pixels.size()));
  // A file cut short fails here instead of leaving zeroed pixels to be compared.
  return static_cast<size_t>(file.gcount()) == out.pixels.size();
}

// "" when the frame matches, else where it first does not.
std::string Compare(const Picture& ours, const Picture& expected, const unsigned char backdrop[3]) {
  // Must come first: below, both buffers are indexed with our width and height.
  if (ours.width != expected.width || ours.height != expected.height)
    return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + ", expected " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      // Same pixel, different strides: at width 5, pixel 2,1 is number 7, so byte 21 in ours and
      // byte 28 in the expected picture.
      const unsigned char* got = &ours.pixels[static_cast<size_t>(y * ours.width + x) * 3];
      const unsigned char* want = &expected.pixels[static_cast<size_t>(y * ours.width + x) * 4];
      const unsigned char* colour = want[3] == 0 ? backdrop : want;
      if (want[3] != 0 && want[3] != 255) continue;  // partly transparent: no GIF colour
      for (int c = 0; c < 3; ++c)
        if (got[c] != colour[c]) {
          char text[120];
          std::snprintf(text, sizeof text, "pixel %d,%d is %02x%02x%02x, expected %02x%02x%02x", x, y, got[0],
                        got[1], got[2], colour[0], colour[1], colour[2]);
          return text;
        }
    }
  return "";
}

}  // namespace

TEST(PainterConformance, FramesAsTheViewerShowsThem) {
  const fs::path suite = gifcheck::SharedData("conformance");
  if (suite.empty()) GTEST_SKIP() << "shared test data (../shared/testdata/conformance) is absent";
  // The same colour as the --backdrop argument below; change both together.
  const unsigned char backdrop[3] = {0x12, 0x34, 0x56};
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(suite)) {
    if (entry.path().extension() != ".gif") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    // A new directory for each animation, so frames of a longer one before it can't pass for this
    // one's.
    gifcheck::TempDir out;
    ASSERT_EQ(gifcheck::Run({std::string(PELISKO_BIN) + "/gifdump", entry.path().string(), "--play",
                             out.Path().string(), "--backdrop", "123456"}),
              0);
    int frames = 0;
    // The suite's PNGs set the frame count. With PNGs 0 and 1, k = 2 ends the loop and frame-2.ppm
    // must not exist; a frame we failed to write stops the test at ReadPpm.
    for (int k = 0;; ++k) {
      fs::path png = suite / "frames" / (name + "-" + std::to_string(k) + ".png");
      // Only for k = 0, or the still would match every k and the loop would never end.
      if (k == 0 && !fs::exists(png)) png = suite / "frames" / (name + ".png");  // a still image
      const fs::path ppm = out / ("frame-" + std::to_string(k) + ".ppm");
      if (!fs::exists(png)) {
        EXPECT_FALSE(fs::exists(ppm)) << "frame " << k << " is not in the suite";
        break;
      }
      SCOPED_TRACE("frame " + std::to_string(k));
      Picture ours, expected;
      ASSERT_TRUE(ReadPng(png, expected));
      ASSERT_TRUE(ReadPpm(ppm, ours)) << "no " << ppm;
      EXPECT_EQ(Compare(ours, expected, backdrop), "");
      ++frames;
    }
    // Without this, an animation with no PNGs would pass unchecked.
    EXPECT_GT(frames, 0);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
