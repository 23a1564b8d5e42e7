// Masks of a frame's transparent pixels.
#include "editor/core/PixelMask.h"

#include <algorithm>

#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Bitmap.h"

// Copies pixel data out into vectors that own it: a frame's transparent pixels become a byte mask,
// which Any tests, and a picture becomes packed colour bytes.
bool TPixelMask::Any() const {
  return std::any_of(Bits.begin(), Bits.end(), [](Byte b) { return b != 0; });
}

TPixelMask TransparentPixels(TGIFSubImage& frame) {
  TPixelMask mask(frame.Width(), frame.Height());
  // An opaque or empty frame still gets a mask of its own width and height, with every byte zero.
  if (!frame.TransparencyOn || frame.ControlExtension == nullptr || frame.IsEmptyFrame()) return mask;
  const Integer index = frame.ControlExtension->QueryTransparentIndex();
  for (Integer y = 0; y < frame.Height(); ++y) {
    const Byte* row = frame.ReadRow(y);
    for (Integer x = 0; x < frame.Width(); ++x)
      if (row[x] == index) mask.Set(x, y, true);
  }
  return mask;
}

// The colours of a picture's pixels as red, green, blue, row by row.
std::vector<Byte> PictureColors(TBitmap& picture) {
  TBitmap copy;
  copy.Assign(&picture);
  // Converting the copy leaves the caller's picture in its own format; the loop below counts on
  // three bytes per pixel. At width 5, pixel (2, 1) lands at byte (1 * 5 + 2) * 3 = 21.
  copy.SetPixelFormat(pf24bit);
  const Integer width = copy.Width(), height = copy.Height();
  std::vector<Byte> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (Integer y = 0; y < height; ++y) {
    const Byte* row = static_cast<const Byte*>(copy.ScanLine(y));
    Byte* out = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (Integer x = 0; x < width; ++x) {
      out[3 * x] = row[3 * x + 2];  // rows of 24-bit bitmaps are blue, green, red
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  return rgb;
}
