// A file cannot make the reader take more memory than its frames may hold
// together, however small it is.
#include <gtest/gtest.h>

#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"

namespace {
using Bytes = std::vector<Byte>;

void Put16(Bytes& b, int v) {
  b.push_back(Byte(v & 0xFF));
  b.push_back(Byte(v >> 8));
}

// A GIF of `frames` frames of width x height, each with empty image data,
// on a logical screen of screenWidth x screenHeight.
Bytes HugeFrames(int frames, int width, int height, int screenWidth = 16, int screenHeight = 16) {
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
    b.insert(b.end(), {0x00, 0x02, 0x02, 0x4C, 0x01, 0x00});  // clear, end
  }
  b.push_back(0x3B);
  return b;
}

bool Loads(const Bytes& data) {
  TGIFImage image;
  TMemoryStream stream{Bytes(data)};
  try {
    image.LoadFromStream(stream);
  } catch (const GIFException& e) {
    EXPECT_NE(std::string(e.what()).find(gifmsg::ImageTooLarge), std::string::npos) << e.what();
    return false;
  }
  return true;
}
}  // namespace

// The budget, made small for the test: four frames of 2^20 pixels fill it.
struct SmallBudget : ::testing::Test {
  void SetUp() override { SetMaxLoadedPixels(Int64(4) << 20); }
  void TearDown() override { SetMaxLoadedPixels(0); }
};

TEST_F(SmallBudget, FramesOfOneFileShareOneBudget) {
  EXPECT_TRUE(Loads(HugeFrames(4, 1024, 1024)));
  // A fifth is refused before it takes memory.
  EXPECT_FALSE(Loads(HugeFrames(5, 1024, 1024)));
  // The budget is the file's, not the image's lifetime: loading again starts anew.
  TGIFImage image;
  for (int round = 0; round < 2; ++round) {
    TMemoryStream stream{HugeFrames(3, 1024, 1024)};
    EXPECT_NO_THROW(image.LoadFromStream(stream));
  }
}

TEST(LoadBudget, EveryFrameTheLibraryAcceptsFitsTheDefault) {
  EXPECT_GE(MaxLoadedPixels(), MaxImagePixels);
  EXPECT_TRUE(Loads(HugeFrames(1, 16384, 16384)));
}

// The logical screen is what the image is drawn at: one beyond the pixels a
// frame may have is refused as a frame would be, before anything of its
// size is made, however small the frames are.
TEST(LoadBudget, AScreenBeyondTheLimitIsRefused) {
  struct Case {
    int width, height;
    bool loads;
  };
  for (const Case& c : {Case{30000, 30000, false}, Case{65535, 4097, false}, Case{16384, 16384, true},
                        Case{65535, 4096, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(Loads(HugeFrames(1, 4, 4, c.width, c.height)), c.loads);
  }
  TGIFImage image;
  TMemoryStream stream{HugeFrames(1, 4, 4, 30000, 30000)};
  try {
    image.LoadFromStream(stream);
    ADD_FAILURE() << "a 30000 x 30000 screen was taken";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image is too large (30000 x 30000)");
  }
  EXPECT_EQ(image.Images->Count(), 0);
}

// A frame refused for its size does not leave its size behind: the screen
// of what was read stays the file's.
TEST(LoadBudget, ARefusedFrameLeavesTheScreenAsTheFileSaysIt) {
  Bytes data = HugeFrames(2, 4, 4, 32, 32);
  // The second frame claims 53650 x 65312 at (60000, 0).
  const size_t second = data.size() - 1 - 15;
  data[second + 1] = Byte(60000 & 0xFF), data[second + 2] = Byte(60000 >> 8);
  data[second + 5] = Byte(53650 & 0xFF), data[second + 6] = Byte(53650 >> 8);
  data[second + 7] = Byte(65312 & 0xFF), data[second + 8] = Byte(65312 >> 8);
  TGIFImage image;
  TMemoryStream stream{Bytes(data)};
  EXPECT_THROW(image.LoadFromStream(stream), GIFException);
  ASSERT_EQ(image.Images->Count(), 1);
  EXPECT_EQ(image.GetWidth(), 32);
  EXPECT_EQ(image.GetHeight(), 32);
}
