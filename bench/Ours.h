// Our library's side of the comparisons: images read from and written to
// memory, and checks that a result shows the animation it came from.
#pragma once

#include <gif_lib.h>

#include <memory>
#include <string>

#include "bench/Inputs.h"
#include "gif/GIFImage.h"

namespace benchmark {
class State;
}

namespace bench {

// The timed side of our encoding lines: animation `which` of the fixtures,
// read once, written to memory in every round; with a pool of no workers,
// the path that one core takes, when oneCore is set.
void SaveAnimation(benchmark::State& state, int which, bool oneCore);

std::unique_ptr<TGIFImage> ReadImage(const Bytes& file);
Bytes WriteImage(TGIFImage& image);

// Empty when the frames have the animation's places, sizes and pixels;
// else what differs first.
std::string FramesDiffer(TGIFImage& image, const Animation& animation);
std::string FramesDiffer(const GifFileType& gif, const Animation& animation);

}  // namespace bench
