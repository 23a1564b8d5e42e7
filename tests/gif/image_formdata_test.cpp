// A picture's part of a form's stored data.
#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "optimize_support.h"

using namespace optcheck;

namespace {
// Restores the library-wide switch whatever a test does.
struct FormWriteSwitch {
  explicit FormWriteSwitch(bool on) : saved(StreamlineOnFormWrite) { StreamlineOnFormWrite = on; }
  ~FormWriteSwitch() { StreamlineOnFormWrite = saved; }
  bool saved;
};

Bytes FormData(TGIFImage& image) {
  TMemoryStream stream;
  image.WriteData(stream);
  return stream.Bytes();
}
}  // namespace

TEST(FormData, WritesTheStreamAsItIsUnlessStreamliningIsOn) {
  bool shrunk = false;
  for (std::uint32_t seed : {3u, 11u, 27u}) {
    SCOPED_TRACE(seed);
    TGIFImage image;
    MakeAnimation(image, seed);
    const Bytes plain = Save(image);
    const Playback before = Play(image);
    {
      FormWriteSwitch off(false);
      EXPECT_EQ(FormData(image), plain);
    }
    FormWriteSwitch on(true);
    const Bytes streamlined = FormData(image);
    // What was written is the streamlined image, and it shows the same.
    EXPECT_EQ(streamlined, Save(image));
    EXPECT_LE(streamlined.size(), plain.size());
    shrunk = shrunk || streamlined.size() < plain.size();
    auto again = Load(streamlined);
    EXPECT_EQ(Difference(before, Play(*again)), "");
  }
  EXPECT_TRUE(shrunk) << "streamlining made no animation smaller";
}
