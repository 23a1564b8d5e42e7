// The composed bitmap: the first frame at the logical screen's size, checked
// against the conformance suite's expected frames (read with libpng), made
// by gifdump as a PPM, and placed correctly for small frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "draw_support.h"
#include "gif/GIFImage.h"
#include "image_support.h"

namespace fs = std::filesystem;
using drawcheck::Picture;
using drawcheck::Rgb;

namespace {

// The bytes of a binary PPM as an opaque picture.
bool ReadPpm(const fs::path& path, Picture& out) {
  gifcheck::Bytes data = gifcheck::ReadFile(path);
  std::string text(data.begin(), data.end());
  size_t pos = 0;
  // Skips leading whitespace and returns the characters up to the next whitespace, leaving pos on
  // the byte that ended them. At the end of the text it returns an empty string, on which
  // std::stoi throws instead of letting ReadPpm return false.
  auto token = [&]() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(start, pos - start);
  };
  if (token() != "P6") return false;
  out.width = std::stoi(token());
  out.height = std::stoi(token());
  if (token() != "255") return false;
  // Exactly one whitespace byte stands between the 255 and the pixels. Skipping more, as token()
  // does, would eat pixel values such as 10 or 32.
  ++pos;
  const size_t count = size_t(out.width) * out.height;
  if (text.size() - pos != count * 3) return false;
  // Every byte starts at 255 and the loop overwrites three of each four, which leaves alpha
  // opaque.
  out.rgba.assign(count * 4, 255);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) out.rgba[4 * i + c] = std::uint8_t(text[pos + 3 * i + c]);
  return true;
}

// "" when every opaque pixel of `expected` has the same colour in `actual`.
std::string CompareOpaque(const Picture& actual, const Picture& expected) {
  // The sizes must agree before the loop starts, since At and Opaque index rgba without a bounds
  // check.
  if (actual.width != expected.width || actual.height != expected.height)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (expected.Opaque(x, y) && !(actual.At(x, y) == expected.At(x, y)))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
  return "";
}

TEST(DrawComposite, FirstFrameOfEveryConformanceFileMatchesTheExpectedPicture) {
  const fs::path folder = gifcheck::SharedData("conformance");
  if (folder.empty()) GTEST_SKIP() << "the shared conformance data is absent";
  gifcheck::TempDir temp;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".gif") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    // A still picture's expected frame carries no frame number.
    fs::path png = folder / "frames" / (name + "-0.png");
    if (!fs::exists(png)) png = folder / "frames" / (name + ".png");
    Picture expected;
    ASSERT_TRUE(drawcheck::ReadPng(png.string(), expected));

    TGIFImage image;
    image.LoadFromFile(entry.path().string());
    TBitmap* composite = image.CompositeBitmap();
    ASSERT_NE(composite, nullptr);
    const Picture ours = drawcheck::PictureOf(*composite);
    EXPECT_EQ(CompareOpaque(ours, expected), "");

    // gifdump writes the same picture.
    const fs::path out = temp / name;
    fs::create_directory(out);
    ASSERT_EQ(gifcheck::Run({(fs::path(PELISKO_BIN) / "gifdump").string(), entry.path().string(),
                             "--composite", out.string()}),
              0);
    Picture dumped;
    ASSERT_TRUE(ReadPpm(out / "frame-0.ppm", dumped));
    EXPECT_EQ(dumped.width, ours.width);
    EXPECT_EQ(dumped.height, ours.height);
    // Both pictures have alpha 255 throughout, so this compares the colour of every pixel, also
    // where the expected frame is transparent and CompareOpaque looked away.
    EXPECT_EQ(dumped.rgba, ours.rgba);
    ++checked;
  }
  // Without this, a folder that holds no .gif file would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

TEST(DrawComposite, SmallFirstFrameSitsAtItsPlaceOnAWhiteScreen) {
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  TGIFImage image;
  // The second frame would cover the whole screen in blue, so a composite that took it in would
  // fail at the pixels outside the first frame, which must be white.
  drawcheck::LoadImage(image, drawcheck::EncodeGif(6, 4, {red, blue},
                                                   {{2, 1, 3, 2, {0, 1, 0, 1, 0, 1}, -1},
                                                    {0, 0, 6, 4, std::vector<int>(24, 1), -1}}));
  TBitmap* composite = image.CompositeBitmap();
  ASSERT_NE(composite, nullptr);
  const Picture picture = drawcheck::PictureOf(*composite);
  ASSERT_EQ(picture.width, 6);
  ASSERT_EQ(picture.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      Rgb want{255, 255, 255};
      // (x - 2, y - 1) is the place inside the 3 x 2 frame, whose indices alternate from one row
      // into the next. At (2, 2) the position is 1 * 3 + 0 = 3, which is odd and so blue.
      if (x >= 2 && x < 5 && y >= 1 && y < 3) want = ((y - 1) * 3 + (x - 2)) % 2 == 0 ? red : blue;
      EXPECT_EQ(picture.At(x, y), want) << x << "," << y;
    }
  // The same object until it is released; an empty image has none.
  EXPECT_EQ(image.CompositeBitmap(), composite);
  TGIFImage empty;
  EXPECT_EQ(empty.CompositeBitmap(), nullptr);
}

TEST(DrawComposite, CopiedIntoABitmapAndDroppedWhenTheScreenChanges) {
  const Rgb green{0, 255, 0}, black{0, 0, 0};
  TGIFImage image;
  drawcheck::LoadImage(image, drawcheck::EncodeGif(3, 2, {green, black}, {{0, 0, 3, 2, {0, 1, 0, 1, 0, 1}, -1}}));
  TBitmap bitmap;
  bitmap.Assign(&image);
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(drawcheck::PixelOf(bitmap, 0, 0), green);
  EXPECT_EQ(drawcheck::PixelOf(bitmap, 1, 0), black);

  // Has a composite made at 3 x 2 first, so that SetWidth has one to drop. Its pointer is not
  // kept, because the change of width ends its use.
  ASSERT_NE(image.CompositeBitmap(), nullptr);
  image.SetWidth(5);
  TBitmap* wider = image.CompositeBitmap();
  ASSERT_NE(wider, nullptr);
  EXPECT_EQ(wider->Width(), 5);
  // Column 4 lies to the right of the frame, which is 3 pixels wide, so it shows the white of the
  // widened screen.
  EXPECT_EQ(drawcheck::PixelOf(*wider, 4, 1), (Rgb{255, 255, 255}));

  // An empty image empties the bitmap it is copied into.
  TGIFImage empty;
  // The bitmap still holds the 3 x 2 picture here, so Empty() below shows that the assignment
  // cleared it.
  bitmap.Assign(&empty);
  EXPECT_TRUE(bitmap.Empty());
}

}  // namespace
