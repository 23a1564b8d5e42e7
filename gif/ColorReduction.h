// Colour reduction of a bitmap to at most 256 colours.
#pragma once

#include <memory>

#include "gif/Dither.h"
#include "platform/graphics/Graphics.h"

enum TReductionMethod : Byte {
  rdTrueColor = 0,      // none: a 24-bit copy
  rdSystem20 = 1,       // the 20 static system colours
  rdHalftone256 = 2,    // the system's halftone palette
  rdGray4 = 3,          // four greys
  rdBlackWhite = 4,     // black and white
  rdGray256 = 5,        // 256 greys
  rdWebSafe216 = 6,     // the 216-colour web-safe cube
  rdOctree = 7,         // octree to 2^Bits colours
  rdOctreeSystem = 8,   // octree to 236 colours framed by the static colours
  rdCustom = 9,         // a copy of the caller's palette
};

// A new bitmap of the source's size: for rdTrueColor a 24-bit copy (the
// source untouched); otherwise an 8-bit bitmap whose colour table is the
// method's palette and whose pixels are the indices the dithering engine
// chose, rows from the top in serpentine order. A picture that the octree
// methods can hold whole (no more colours than they allow) keeps exactly
// its colours: each pixel takes its own entry, whatever the dithering kind.
// For every method but rdTrueColor the source is converted to 24 bits per
// pixel in place.
// bits (1..8) is used by rdOctree only, palette by rdCustom only (copied;
// the caller keeps it).
// Raises GIFException "Invalid reduction method" for a method above
// rdCustom, a kind above dtBurkes, or rdCustom without a palette with
// colours; "Invalid Bits Per Pixel value" for rdOctree with bits outside
// 1..8; "Invalid image dimensions" for an empty source.
std::unique_ptr<TBitmap> ReduceToPalette(TBitmap& bitmap, TReductionMethod method,
                                         TDitherKind dither, Integer bits, HPALETTE palette);
