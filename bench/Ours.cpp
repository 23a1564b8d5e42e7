/*
 * Runs our library in memory for the benchmarks and checks its frames against the animation they
 * were made from. Reading and writing go through a TMemoryStream, so no disk time enters. Both
 * FramesDiffer overloads, one for our image and one for giflib's, compare the counts and then hand
 * each frame to Differs, stopping at the first difference.
 */
#include "bench/Ours.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

#include "bench/Fixtures.h"
#include "gif/GIFSubImage.h"
#include "platform/classes/WorkerPool.h"

namespace bench {

void SaveAnimation(benchmark::State& state, int which, bool oneCore) {
  const auto image = ReadImage(AnimationInput(which).file);
  std::optional<TWorkerPool> none;
  std::optional<TWorkerPool::TSharedPool> scope;
  // The pool is declared before the scope built from it, so it is destroyed after it; both last
  // through the timed loop.
  if (oneCore) scope.emplace(none.emplace(0));
  for (auto _ : state) {
    TMemoryStream stream;
    image->SaveToStream(stream);
    // Uses the written bytes as far as the optimiser can tell, so the save cannot be dropped.
    benchmark::DoNotOptimize(stream.Memory());
  }
}

namespace {

std::string Differs(int index, const Frame& want, int left, int top, int width, int height,
                    const std::uint8_t* pixels) {
  const std::string at = "frame " + std::to_string(index);
  if (left != want.left || top != want.top || width != want.width || height != want.height)
    return at + ": other place or size";
  // Reached only when the sizes agree; the length compared is that of the wanted pixels, so the
  // other side must hold at least as many.
  if (pixels == nullptr || std::memcmp(pixels, want.pixels.data(), want.pixels.size()) != 0)
    return at + ": other pixels";
  return "";
}

}  // namespace

std::unique_ptr<TGIFImage> ReadImage(const Bytes& file) {
  TMemoryStream stream(file);
  auto image = std::make_unique<TGIFImage>();
  image->LoadFromStream(stream);
  return image;
}

Bytes WriteImage(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

std::string FramesDiffer(TGIFImage& image, const Animation& animation) {
  // Equal counts keep the index within both lists below.
  if (image.Images->GetCount() != static_cast<Integer>(animation.frames.size())) return "other frame count";
  for (int i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* f = image.Images->FrameAt(i);
    std::string d = Differs(i, animation.frames[static_cast<std::size_t>(i)], f->Left(), f->Top(),
                            f->Width(), f->Height(), f->Pixels());
    if (!d.empty()) return d;
  }
  return "";
}

std::string FramesDiffer(const GifFileType& gif, const Animation& animation) {
  if (gif.ImageCount != static_cast<int>(animation.frames.size())) return "other frame count";
  for (int i = 0; i < gif.ImageCount; ++i) {
    const GifImageDesc& d = gif.SavedImages[i].ImageDesc;
    std::string diff = Differs(i, animation.frames[static_cast<std::size_t>(i)], d.Left, d.Top, d.Width,
                               d.Height, gif.SavedImages[i].RasterBits);
    if (!diff.empty()) return diff;
  }
  return "";
}

}  // namespace bench
