// Helpers of the image-drawing and clipboard tests: small GIF files made
// with giflib, PNG reading with libpng, and pixel access to bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"

class TGIFImage;

namespace drawcheck {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct FrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<int> pixels;  // rows top-down
  int transparent = -1;     // -1: no graphic control extension
};

// A GIF file written by giflib: a logical screen with a global table and
// the frames (a graphic control extension before each frame that has a
// transparent index).
Bytes EncodeGif(int width, int height, const std::vector<Rgb>& colors,
                const std::vector<FrameSpec>& frames);
// The same file read into an image.
void LoadImage(TGIFImage& image, const Bytes& file);

// A picture as RGBA rows, top-down.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool Opaque(int x, int y) const { return rgba[4 * (size_t(y) * width + x) + 3] == 255; }
  Rgb At(int x, int y) const {
    const std::uint8_t* p = &rgba[4 * (size_t(y) * width + x)];
    return {p[0], p[1], p[2]};
  }
};
// Reads a PNG file with libpng; false when it cannot.
bool ReadPng(const std::string& fileName, Picture& out);
// A bitmap's pixels (through a 24-bit copy), all opaque.
Picture PictureOf(TBitmap& bitmap);

// A 24-bit bitmap filled with one colour.
void FillBitmap(TBitmap& bitmap, int width, int height, Rgb color);
Rgb PixelOf(TBitmap& bitmap, int x, int y);

}  // namespace drawcheck
