// save: an image of 100000 frames of 1 x 1 without local colour tables
// written to memory by TGIFImage, against giflib putting the same frames
// out through EGifPutImageDesc and EGifPutLine. What one frame costs to
// save must not grow with the number of frames.
#include <stdexcept>

#include "bench/Comparisons.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Summary.h"

namespace bench {

namespace {
constexpr int kFrames = 100000;

Animation TinyFrames() {
  Animation animation;
  animation.name = "tiny";
  animation.width = animation.height = 1;
  animation.palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  Frame frame;
  frame.width = frame.height = 1;
  frame.delay = 1;
  animation.frames.assign(kFrames, frame);
  for (int i = 0; i < kFrames; ++i) animation.frames[static_cast<std::size_t>(i)].pixels = {Byte(i & 1)};
  return animation;
}

const Animation& Tiny() {
  static const Animation animation = TinyFrames();
  return animation;
}
}  // namespace

void RegisterSave() {
  AddTimedPair(
      "save_100000_frames",
      [](benchmark::State& state) {
        // Our image holds what giflib writes: the same frames, each after
        // its graphic control extension, and the looping extension.
        const auto image = ReadImage(GiflibWrite(Tiny()));
        const std::string differs = FramesDiffer(GiflibFile(WriteImage(*image)).Gif(), Tiny());
        if (!differs.empty()) throw std::runtime_error("giflib reads our file with " + differs);
        for (auto _ : state) {
          TMemoryStream stream;
          image->SaveToStream(stream);
          benchmark::DoNotOptimize(stream.Memory());
        }
      },
      [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(GiflibWrite(Tiny()).data());
      });
}

}  // namespace bench
