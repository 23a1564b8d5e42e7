// decode: every frame of both animations read from memory, our TGIFImage
// against giflib's DGifSlurp on the same bytes (the file giflib writes).
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Summary.h"

namespace bench {

void RegisterDecode() {
  for (int which : {0, 1}) {
    const std::string name = std::string("decode_") + AnimationName(which);
    AddTimedPair(
        name,
        [which](benchmark::State& state) {
          const Input& input = AnimationInput(which);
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
        [which](benchmark::State& state) {
          const Input& input = AnimationInput(which);
          for (auto _ : state) {
            GiflibFile gif(input.file);
            benchmark::DoNotOptimize(gif.Gif().ImageCount);
          }
        });
  }
}

}  // namespace bench
