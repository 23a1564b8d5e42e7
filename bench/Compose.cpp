// compose: both animations read from memory and every frame composed on a
// bitmap of the logical screen, as the buffered painter composes into the
// image's composed bitmap (an unthreaded painter, its delays passed at once
// by a fake clock), against giflib's DGifSlurp and the benchmark's own
// compositor on one thread. Both must end on the same picture.
// compose_NAME_pool reads with the worker pool; compose_NAME_1core with a
// pool of no workers, the path that one core takes.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Summary.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "platform/classes/Clock.h"
#include "platform/classes/WorkerPool.h"

#include <optional>

namespace bench {

namespace {

// Reads the file and plays it once onto `target`, which gets the screen's size.
void ReadAndPlay(TMemoryStream& file, TBitmap& target) {
  file.SetPosition(0);
  TGIFImage image;
  image.LoadFromStream(file);
  target.SetSize(image.GetWidth(), image.GetHeight());
  TGIFPainter* painter = nullptr;
  image.LaunchPainter(painter, *target.Canvas(), afAnimate | afTransparent,
                      Rect(0, 0, image.GetWidth(), image.GetHeight()));
}

bool SamePicture(TBitmap& ours, const std::vector<std::uint32_t>& peer) {
  ours.SetPixelFormat(pf32bit);
  for (int y = 0; y < ours.GetHeight(); ++y) {
    const auto* row = static_cast<const std::uint32_t*>(ours.ScanLine(y));
    for (int x = 0; x < ours.GetWidth(); ++x)
      if ((row[x] & 0xFFFFFF) != peer[static_cast<std::size_t>(y) * ours.GetWidth() + x]) return false;
  }
  return true;
}

}  // namespace

void RegisterCompose() {
  for (int which : {0, 1})
    for (bool oneCore : {false, true})
      AddTimedPair(
          std::string("compose_") + AnimationName(which) + (oneCore ? "_1core" : "_pool"),
          [which, oneCore](benchmark::State& state) {
            const Input& input = AnimationInput(which);
            TWorkerPool none(0);
            std::optional<TWorkerPool::TSharedPool> pool;
            if (oneCore) pool.emplace(none);
            TFakeClock clock;
            TClockScope scope(clock);
            TMemoryStream file(input.file);
            TBitmap target;
            for (auto _ : state) ReadAndPlay(file, target);
            GiflibFile gif(input.file);
            if (!SamePicture(target, Compositor(gif.Gif()).ShowAll()))
              state.SkipWithError("ends on another picture");
          },
          [which](benchmark::State& state) {
            const Input& input = AnimationInput(which);
            for (auto _ : state) {
              GiflibFile gif(input.file);
              benchmark::DoNotOptimize(Compositor(gif.Gif()).ShowAll().data());
            }
          });
}

}  // namespace bench
