// decode: every frame of both animations read from memory, our TGIFImage
// against giflib's DGifSlurp on the same bytes (the file giflib writes),
// which runs on one thread. decode_NAME_pool reads with the worker pool;
// decode_NAME_1core with a pool of no workers, the path that one core takes.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Summary.h"
#include "platform/classes/WorkerPool.h"

#include <optional>

namespace bench {

void RegisterDecode() {
  for (int which : {0, 1}) {
    const std::string name = std::string("decode_") + AnimationName(which);
    const Case giflib = [which](benchmark::State& state) {
      const Input& input = AnimationInput(which);
      for (auto _ : state) {
        GiflibFile gif(input.file);
        benchmark::DoNotOptimize(gif.Gif().ImageCount);
      }
    };
    for (bool oneCore : {false, true})
      AddTimedPair(
          oneCore ? name + "_1core" : name + "_pool",
          [which, oneCore](benchmark::State& state) {
            const Input& input = AnimationInput(which);
            TWorkerPool none(0);
            std::optional<TWorkerPool::TSharedPool> scope;
            if (oneCore) scope.emplace(none);
            TMemoryStream stream(input.file);
            for (auto _ : state) {
              stream.SetPosition(0);
              TGIFImage image;
              image.LoadFromStream(stream);
              benchmark::DoNotOptimize(image.Images->GetCount());
            }
            const std::string differs = FramesDiffer(*ReadImage(input.file), input.animation);
            if (!differs.empty()) state.SkipWithError(differs.c_str());
          },
          giflib);
  }
}

}  // namespace bench
