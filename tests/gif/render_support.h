// Frames built in memory for the rendering, import and drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "tests/gif/colour_support.h"

namespace rendertest {

using colourtest::Rgb;

// A frame of the image at (left, top) with the pixels (rows from the top)
// and, when colours are given, a local table of them.
TGIFSubImage* AddFrame(TGIFImage& image, Integer width, Integer height, const std::vector<Byte>& pixels,
                       const std::vector<Rgb>& colours, Integer left = 0, Integer top = 0);

// Appends a graphic control extension to the frame: transparent with the
// index, or opaque for -1.
TGIFGraphicControlExtension* AddControl(TGIFSubImage& frame, Integer transparent);

// A bit of a monochrome bitmap: true where it is white (1).
bool MaskBit(HBITMAP mask, Integer x, Integer y);

// A bitmap of 1, 4 or 8 bits with the colour table and the pixel values
// (rows from the top).
std::unique_ptr<TBitmap> IndexedBitmap(TPixelFormat format, Integer width, Integer height,
                                       const std::vector<Rgb>& table, const std::vector<Byte>& values);
// A monochrome bitmap, 1 where set is true (rows from the top).
HBITMAP MonochromeBitmap(Integer width, Integer height, const std::vector<bool>& set);

// The notifications an image sent, as "stage percent text".
struct ProgressLog {
  std::vector<std::string> entries;
  void Attach(TGIFImage& image);
  // How many notifications had the stage and the text.
  int Count(TProgressStage stage, const std::string& text) const;
};

}  // namespace rendertest
