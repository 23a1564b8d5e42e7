// giflib, the peer of our reader and writer, on files in memory, and a
// plain compositor of the benchmark's own over giflib's frames.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include "bench/Inputs.h"

namespace bench {

// The animation as giflib writes it through EGifPutLine: version 89a, the
// global table, a looping extension, a graphic control extension before
// every frame.
Bytes GiflibWrite(const Animation& animation);

// A whole file read by DGifSlurp.
class GiflibFile {
public:
  explicit GiflibFile(const Bytes& file);
  ~GiflibFile();
  GiflibFile(const GiflibFile&) = delete;
  GiflibFile& operator=(const GiflibFile&) = delete;
  const GifFileType& Gif() const { return *gif_; }

private:
  GifFileType* gif_ = nullptr;
};

// Shows every frame on the logical screen in 32-bit blue, green, red, 0
// pixels, honouring transparency and the disposal methods, as a buffered
// player composes them. The screen starts, and is restored, to 0.
class Compositor {
public:
  explicit Compositor(const GifFileType& gif);
  // Composes every frame in order; answers the last picture.
  const std::vector<std::uint32_t>& ShowAll();

  // A picture shown: a hash of its pixels and how long it stays, in
  // hundredths of a second.
  struct Shown {
    std::uint64_t picture = 0;
    int hundredths = 0;
    bool operator==(const Shown&) const = default;
  };
  // Composes every frame in order; answers each frame's picture, a run of
  // equal pictures as one with their delays summed (a frame that changes
  // nothing only lengthens the picture before it).
  std::vector<Shown> ShowEach();

private:
  void Show(int index);
  void Dispose();

  const GifFileType& gif_;
  int width_, height_;
  std::vector<std::uint32_t> screen_, saved_;
  int previous_ = -1;
  int previousDisposal_ = DISPOSAL_UNSPECIFIED;
};

}  // namespace bench
