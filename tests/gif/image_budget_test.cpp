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

// A GIF of `frames` frames of width x height, each with empty image data.
Bytes HugeFrames(int frames, int width, int height) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, 16);
  Put16(b, 16);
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
