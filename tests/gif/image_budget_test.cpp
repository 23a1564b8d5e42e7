// A file cannot make the reader take more memory than its frames may hold
// together, however small it is.
#include <gtest/gtest.h>

#include <algorithm>

#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"
#include "lzw_support.h"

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
