// create: the Create command's 10000 white frames of 100 x 100, made by the
// editor's frame maker into a TGIFImage and written to memory as a GIF
// file, against giflib making the same frames and putting them out through
// EGifPutImageDesc and EGifPutLine on one thread. create_10000_frames_pool
// writes with the worker pool; create_10000_frames_1core with a pool of no
// workers, the path that one core takes.
#include <optional>

#include "bench/Comparisons.h"
#include "bench/Giflib.h"
#include "bench/Summary.h"
#include "editor/core/BlankFrames.h"
#include "platform/classes/WorkerPool.h"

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
  const Case giflib = [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GiflibWrite(WhiteFrames()).data());
  };
  for (bool oneCore : {false, true})
    AddTimedPair(
        oneCore ? "create_10000_frames_1core" : "create_10000_frames_pool",
        [oneCore](benchmark::State& state) {
          TWorkerPool none(0);
          std::optional<TWorkerPool::TSharedPool> scope;
          if (oneCore) scope.emplace(none);
          for (auto _ : state) {
            TGIFImage image;
            image.ReductionMethod = rdOctreeSystem;
            AppendBlankFrames(image, kFrames, kSide, kSide);
            TMemoryStream stream;
            image.SaveToStream(stream);
            benchmark::DoNotOptimize(stream.Memory());
          }
        },
        giflib);
}

}  // namespace bench
