// encode: both animations written to memory, our TGIFImage (the frames read
// once beforehand) against giflib's EGifPutLine on one thread, and the two
// file sizes. encode_NAME_pool writes with the worker pool;
// encode_NAME_1core writes the same image with a pool of no workers, the
// path that one core takes.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Summary.h"

#include <stdexcept>

namespace bench {

void RegisterEncode() {
  for (int which : {0, 1}) {
    const std::string name = std::string("encode_") + AnimationName(which);
    const Case giflib = [which](benchmark::State& state) {
      const Animation& animation = AnimationInput(which).animation;
      for (auto _ : state) benchmark::DoNotOptimize(GiflibWrite(animation).data());
    };
    AddTimedPair(
        name + "_pool",
        [which](benchmark::State& state) { SaveAnimation(state, which, false); },
        giflib);
    AddTimedPair(
        name + "_1core",
        [which](benchmark::State& state) { SaveAnimation(state, which, true); },
        giflib);
    AddMeasurement(name + "_size", [which, name] {
      const Input& input = AnimationInput(which);
      const Bytes ours = WriteImage(*ReadImage(input.file));
      const std::string differs = FramesDiffer(GiflibFile(ours).Gif(), input.animation);
      if (!differs.empty()) throw std::runtime_error("giflib reads our file with " + differs);
      ReportSize(name + "_size", static_cast<double>(ours.size()), static_cast<double>(input.file.size()));
    });
  }
}

}  // namespace bench
