// A file cannot make the reader take more memory than its frames may hold
// together, however small it is.
#include <gtest/gtest.h>

#include <algorithm>

#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "lzw_support.h"
#include "platform/classes/Clock.h"

namespace {
using Bytes = std::vector<Byte>;
using lzwcheck::FillingData;

void Put16(Bytes& b, int v) {
  b.push_back(Byte(v & 0xFF));
  b.push_back(Byte(v >> 8));
}

// Image data of code size 2 that holds no pixel: clear, end.
const Bytes kNoData = {0x02, 0x02, 0x4C, 0x01, 0x00};

// A GIF of `frames` frames of width x height at (0, 0), each with the image
// data given, on a logical screen of screenWidth x screenHeight.
Bytes Frames(int frames, int width, int height, const Bytes& data, int screenWidth = 16,
             int screenHeight = 16) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, screenWidth);
  Put16(b, screenHeight);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // 2 global colours
  for (int i = 0; i < frames; ++i) {
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, width);
    Put16(b, height);
    b.push_back(0x00);
    b.insert(b.end(), data.begin(), data.end());
  }
  b.push_back(0x3B);
  return b;
}

Bytes HugeFrames(int frames, int width, int height, int screenWidth = 16, int screenHeight = 16) {
  return Frames(frames, width, height, kNoData, screenWidth, screenHeight);
}

// Loads the file; false when it is refused as too large (any other failure
// fails the test). `frames` takes the count of frames that were kept.
bool Loads(const Bytes& data, std::string* message = nullptr, Integer* frames = nullptr) {
  TGIFImage image;
  TMemoryStream stream{Bytes(data)};
  bool loaded = true;
  try {
    image.LoadFromStream(stream);
  } catch (const GIFException& e) {
    EXPECT_NE(std::string(e.what()).find(gifmsg::ImageTooLarge), std::string::npos) << e.what();
    if (message) *message = e.what();
    loaded = false;
  }
  if (frames) *frames = image.Images->Count();
  return loaded;
}
}  // namespace

// The budget, made small for the test: four frames of 2^20 pixels fill it.
struct SmallBudget : ::testing::Test {
  void SetUp() override { SetMaxLoadedPixels(Int64(4) << 20); }
  void TearDown() override { SetMaxLoadedPixels(0); }
};

TEST_F(SmallBudget, FramesOfOneFileShareOneBudget) {
  const Bytes filled = FillingData(1024 * 1024);
  EXPECT_TRUE(Loads(Frames(4, 1024, 1024, filled)));
  // A fifth is refused before it takes memory.
  EXPECT_FALSE(Loads(Frames(5, 1024, 1024, filled)));
  // The budget is the file's, not the image's lifetime: loading again starts anew.
  TGIFImage image;
  for (int round = 0; round < 2; ++round) {
    TMemoryStream stream{Frames(3, 1024, 1024, filled)};
    EXPECT_NO_THROW(image.LoadFromStream(stream));
  }
}

// Pixels that a frame declares and its data cannot fill keep the fill value
// and cost memory all the same; the frames of one file may have a sixteenth
// of the budget of them (here 2^18), counted once per frame also when a
// frame is read again after a warning.
TEST_F(SmallBudget, PixelsTheDataCannotFillShareASmallerBudget) {
  ASSERT_EQ(MaxUnfilledPixels(), Int64(1) << 18);
  struct Case {
    const char* what;
    Bytes file;
    bool loads;
  };
  const Case cases[] = {
      {"one frame of 512 x 512 without data", HugeFrames(1, 512, 512), true},
      {"two of them", HugeFrames(2, 512, 512), false},
      {"one frame of 1024 x 1024 without data", HugeFrames(1, 1024, 1024), false},
      {"one of 1024 x 1024 whose data fills it but a quarter",
       Frames(1, 1024, 1024, FillingData(3 * 256 * 1024)), true},
      {"one of 0 x 0 on a 512 x 512 screen, read again after its warning",
       HugeFrames(1, 0, 0, 512, 512), true},
      {"two of them", HugeFrames(2, 0, 0, 512, 512), false},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(Loads(c.file, &message), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(message, "Image is too large (its frames declare more than 262144 pixels that their data cannot fill)")
          << c.what;
    }
  }
}

TEST(LoadBudget, EveryFrameTheLibraryAcceptsFitsTheDefault) {
  EXPECT_GE(MaxLoadedPixels(), MaxImagePixels);
  EXPECT_LE(MaxLoadedPixels(), LoadBudgetCap);
  EXPECT_TRUE(Loads(Frames(1, 16384, 16384, FillingData(Int64(16384) * 16384))));
}

// A few bytes declaring huge pictures: refused at once, before the frames
// take what real pictures of that size would.
TEST(LoadBudget, PicturesTheirDataCannotFillAreRefusedEarly) {
  // Five bytes of codes: clear, then 3-bit codes.
  const Bytes five = {0x02, 0x05, 0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x00};
  const Bytes two = {0x02, 0x02, 0x4C, 0x01, 0x00};
  struct Case {
    const char* what;
    Bytes file;
    Int64 framePixels;
  };
  const Case cases[] = {
      {"six frames of 16384 x 16384 with 5 bytes of data each", Frames(6, 16384, 16384, five, 16384, 16384),
       Int64(16384) * 16384},
      {"2000 frames of 1000 x 1000 with 2 bytes each", Frames(2000, 1000, 1000, two, 1000, 1000), 1000000},
  };
  for (const Case& c : cases) {
    std::string message;
    Integer frames = -1;
    EXPECT_FALSE(Loads(c.file, &message, &frames)) << c.what;
    EXPECT_NE(message.find("that their data cannot fill"), std::string::npos) << c.what << ": " << message;
    EXPECT_LE(frames * c.framePixels, MaxUnfilledPixels()) << c.what;
  }
}

// A file whose data ends early is still read: only its cut frame misses
// pixels, which keep the fill value.
TEST(LoadBudget, AFrameCutShortStillLoads) {
  Bytes file = Frames(3, 1000, 1000, FillingData(1000 * 1000), 1000, 1000);
  file.resize(file.size() - 1000);
  std::vector<std::string> warnings;
  TGIFImage image;
  image.OnWarningMessage = [&](TPersistent*, Byte, const std::string& message) { warnings.push_back(message); };
  TMemoryStream stream{Bytes(file)};
  image.LoadFromStream(stream);
  EXPECT_EQ(image.Images->Count(), 3);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), gifmsg::PrematureEOF), warnings.end());
}

// A logical screen far larger than the frames on it. The frames are what
// the file holds, and they load; a composed picture of the screen (the
// first frame at the image's size, a painter's buffers) would cost the
// memory of a whole picture of that size, and is refused before it is made.
namespace {

// 35 bytes: a 16384 x 16384 screen with two global colours and one frame
// of 1 x 1 at (0, 0) holding one pixel.
const Bytes kHugeScreen = {
    'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x40, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// The same screen with `frames` such frames, each after a graphic control
// extension of the disposal given (50 frames of disposal 0: 1,170 bytes).
Bytes HugeScreenFrames(int frames, Byte disposal) {
  Bytes b(kHugeScreen.begin(), kHugeScreen.begin() + 19);
  for (int i = 0; i < frames; ++i) {
    b.insert(b.end(), {0x21, 0xF9, 0x04, Byte(disposal << 2), 0x0A, 0x00, 0x00, 0x00});
    b.insert(b.end(), kHugeScreen.begin() + 19, kHugeScreen.end() - 1);
  }
  b.push_back(0x3B);
  return b;
}

// The first frame of the 35-byte file on a screen of width x height.
Bytes TinyFrameOn(int width, int height) {
  Bytes b = kHugeScreen;
  b[6] = Byte(width), b[7] = Byte(width >> 8), b[8] = Byte(height), b[9] = Byte(height >> 8);
  return b;
}

// 26 bytes: an 11390 x 12595 screen without colours, one 1 x 1 frame
// without colours or data.
const Bytes kScreenWithoutColours = {'G',  'I',  'F',  '8',  '9',  'a',  0x7E, 0x2C, 0x33, 0x31, 0x00, 0x00, 0x00,
                                     0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x3B};

// What the composed picture of the image raises; empty when it is made.
std::string ComposedFailure(const Bytes& file, Integer* frames = nullptr) {
  TGIFImage image;
  TMemoryStream stream{Bytes(file)};
  image.LoadFromStream(stream);
  if (frames) *frames = image.Images->Count();
  try {
    image.CompositeBitmap();
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(ScreenBudget, AHugeScreenOverTinyFramesLoadsButIsNotComposed) {
  ASSERT_EQ(kHugeScreen.size(), 35u);
  ASSERT_EQ(HugeScreenFrames(50, 0).size(), 1170u);
  ASSERT_EQ(kScreenWithoutColours.size(), 26u);
  struct Case {
    const char* what;
    Bytes file;
    Integer frames;
    std::string message;
  };
  const Case cases[] = {
      {"16384 x 16384, one frame", kHugeScreen, 1, gifmsg::ImageTooLarge},
      {"16384 x 16384, 50 frames", HugeScreenFrames(50, 0), 50, gifmsg::ImageTooLarge},
      {"16392 x 4104", TinyFrameOn(16392, 4104), 1, gifmsg::ImageTooLarge},
      {"49405 x 4341", TinyFrameOn(49405, 4341), 1, gifmsg::ImageTooLarge},
      // Nothing can be shown without colours, whatever the size: said first.
      {"11390 x 12595 without colours", kScreenWithoutColours, 1, gifmsg::NoColorTable},
  };
  for (const Case& c : cases) {
    Integer frames = 0;
    const std::string message = ComposedFailure(c.file, &frames);
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
  }
}

// A painter that needs buffers (a frame disposed to the background) makes
// them at the size it paints: refused on the whole huge screen, made when it
// paints the image smaller. One that needs none paints the tiny frames at
// their places on any canvas.
TEST(ScreenBudget, APainterOfAHugeScreenMakesNoBuffersOfIt) {
  TFakeClock clock;
  TClockScope scope(clock);
  TBitmap canvas;
  canvas.SetSize(16, 16);
  const TRect screen{0, 0, 16384, 16384}, small{0, 0, 16, 16};
  const auto play = [&](const Bytes& file, const TRect& rect) -> std::string {
    TGIFImage image;
    TMemoryStream stream{Bytes(file)};
    image.LoadFromStream(stream);
    TGIFPainter* painter = nullptr;
    try {
      image.LaunchPainter(painter, *canvas.Canvas(), afAnimate, rect);
    } catch (const GIFException& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(play(HugeScreenFrames(2, 2), screen).rfind(gifmsg::ImageTooLarge, 0), 0u);
  EXPECT_EQ(play(HugeScreenFrames(2, 2), small), "");
  EXPECT_EQ(play(HugeScreenFrames(50, 0), screen), "");
}

// The screen may hold MaxUnfilledPixels() more pixels than the frames, and
// the screen and the frames together no more than MaxLoadedPixels(); a
// screen that its frames fill composes at any size the budget allows.
TEST_F(SmallBudget, AComposedPictureCountsTheScreenAgainstTheBudget) {
  ASSERT_EQ(MaxUnfilledPixels(), Int64(1) << 18);
  struct Case {
    const char* what;
    Bytes file;
    bool composed;
  };
  const Case cases[] = {
      {"a 1 x 1 frame on 512 x 512: 2^18 - 1 pixels beyond it", TinyFrameOn(512, 512), true},
      {"a 1 x 1 frame on 513 x 512", TinyFrameOn(513, 512), false},
      {"two frames of 1024 x 1024 on 1024 x 1025",
       Frames(2, 1024, 1024, FillingData(1024 * 1024), 1024, 1025), true},
      {"three of them: with the screen more than 4 x 2^20 pixels",
       Frames(3, 1024, 1024, FillingData(1024 * 1024), 1024, 1025), false},
  };
  for (const Case& c : cases) {
    const std::string message = ComposedFailure(c.file);
    if (c.composed)
      EXPECT_EQ(message, "") << c.what;
    else
      EXPECT_EQ(message.rfind(gifmsg::ImageTooLarge, 0), 0u) << c.what << ": " << message;
  }
}
