// Masks of a frame's pixels: which of them show what lies behind the frame.
#pragma once

#include <vector>

#include "platform/graphics/Graphics.h"

class TGIFSubImage;

// Which pixels of a picture show what lies behind the frame: one byte per
// pixel, rows top-down, non-zero where the pixel is transparent. An empty
// mask has no transparent pixel.
struct TPixelMask {
  Integer Width = 0, Height = 0;
  std::vector<Byte> Bits;

  TPixelMask() = default;
  TPixelMask(Integer width, Integer height)
      : Width(width), Height(height), Bits(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}
  // False outside the mask.
  bool At(Integer x, Integer y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Bits[static_cast<size_t>(y) * Width + x] != 0;
  }
  void Set(Integer x, Integer y, bool transparent) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Bits[static_cast<size_t>(y) * Width + x] = transparent;
  }
  bool Any() const;
};

// The transparent pixels of a frame: those of its transparent index while
// it is transparent, none otherwise.
TPixelMask TransparentPixels(TGIFSubImage& frame);


// The colours of a picture's pixels as red, green, blue, row by row.
std::vector<Byte> PictureColors(TBitmap& picture);
