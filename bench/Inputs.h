// The benchmark's inputs, generated the same way on every run: a photo-like
// and a screen-recording-like animation of 256 colours, and a photo-like
// true-colour picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r, g, b;
};

// One frame as it is stored in a GIF file.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  Bytes pixels;       // width x height colour indices, rows top-down
  int delay = 0;      // hundredths of a second
  int disposal = 0;   // 0 unspecified, 1 keep, 2 background, 3 previous
  int transparent = -1;
};

struct Animation {
  std::string name;
  int width = 0, height = 0;
  std::vector<Rgb> palette;  // the global colour table, 256 entries
  std::vector<Frame> frames;
  std::size_t PixelBytes() const;
};

// 24-bit picture, rows top-down, red, green, blue per pixel.
struct Picture {
  int width = 0, height = 0;
  Bytes rgb;
};

// A landscape with sky, clouds, hills, texture and sensor noise.
Picture PhotoPicture(int width = 1024, int height = 768);

// 100 frames of 640 x 480: a camera pan over the photo with film grain,
// ordered-dithered to an 8 x 8 x 4 colour cube; every frame is whole.
Animation PhotoAnimation();

// 100 frames of 640 x 480 of a desktop: typing into a terminal, a blinking
// cursor, a moving mouse pointer, a clock and now and then a scrolled
// window. Frame 0 is the whole screen; every later frame covers the screen
// too but holds only what changed, the rest being its transparent index.
Animation ScreenAnimation();

}  // namespace bench
