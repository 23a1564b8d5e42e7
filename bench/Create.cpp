// create: the Create command's 10000 white frames of 100 x 100, made by the
// editor's frame maker into a TGIFImage, against giflib putting the same
// frames out through EGifPutImageDesc and EGifPutLine.
#include "bench/Comparisons.h"
#include "bench/Giflib.h"
#include "bench/Summary.h"
#include "editor/core/BlankFrames.h"

namespace bench {

namespace {
constexpr int kFrames = 10000;
constexpr int kSide = 100;

Animation WhiteFrames() {
  Animation animation;
  animation.name = "white";
  animation.width = animation.height = kSide;
  animation.palette.assign(256, Rgb{255, 255, 255});
  Frame frame;
  frame.width = frame.height = kSide;
  frame.pixels.assign(static_cast<std::size_t>(kSide) * kSide, 0);
  animation.frames.assign(kFrames, frame);
  return animation;
}
}  // namespace

void RegisterCreate() {
  AddTimedPair(
      "create_10000_frames",
      [](benchmark::State& state) {
        for (auto _ : state) {
          TGIFImage image;
          image.ReductionMethod = rdOctreeSystem;
          AppendBlankFrames(image, kFrames, kSide, kSide);
          benchmark::DoNotOptimize(image.Images->Count());
        }
      },
      [](benchmark::State& state) {
        const Animation animation = WhiteFrames();
        for (auto _ : state) benchmark::DoNotOptimize(GiflibWrite(animation).data());
      });
}

}  // namespace bench
