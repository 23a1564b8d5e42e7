// assign_photo: a fresh copy of the photo-like animation (TGIFImage's
// Assign, as the editor's preview takes one after every change) against
// copying its frames' pixel bytes with memcpy. preview_edit_photo: a fresh
// copy and then a change to one frame's pixels, against copying that one
// frame's pixel bytes twice.
#include <cstring>
#include <vector>

#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Ours.h"
#include "bench/Summary.h"

namespace bench {

namespace {

// Copies of every frame's pixels into buffers made beforehand.
void CopyPixels(const Animation& animation, std::vector<Bytes>& into, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    const Bytes& pixels = animation.frames[i].pixels;
    std::memcpy(into[i].data(), pixels.data(), pixels.size());
    benchmark::DoNotOptimize(into[i].data());
  }
}

}  // namespace

void RegisterAssign() {
  const auto memcpyCase = [](std::size_t frames, int times) {
    return [frames, times](benchmark::State& state) {
      const Animation& animation = PhotoInput().animation;
      std::vector<Bytes> into;
      for (const Frame& frame : animation.frames) into.emplace_back(frame.pixels.size());
      for (auto _ : state)
        for (int t = 0; t < times; ++t) CopyPixels(animation, into, frames ? frames : animation.frames.size());
    };
  };
  AddTimedPair(
      "assign_photo",
      [](benchmark::State& state) {
        const auto source = ReadImage(PhotoInput().file);
        for (auto _ : state) {
          TGIFImage copy;
          copy.Assign(source.get());
          benchmark::DoNotOptimize(copy.Images->GetCount());
        }
      },
      memcpyCase(0, 1));
  AddTimedPair(
      "preview_edit_photo",
      [](benchmark::State& state) {
        const auto source = ReadImage(PhotoInput().file);
        for (auto _ : state) {
          TGIFImage copy;
          copy.Assign(source.get());
          TGIFSubImage* frame = copy.Images->FrameAt(0);
          frame->Pixels()[0] ^= 1;
          benchmark::DoNotOptimize(frame->ReadPixels());
        }
      },
      memcpyCase(1, 2));
}

}  // namespace bench
