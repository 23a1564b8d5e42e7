// Palettes for colour reduction: an optimised palette computed from the
// picture by an octree quantiser, and the fixed palettes. Every palette is a
// new logical palette (version 0x300) that the caller owns and deletes.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"

class TBitmap;
class TDIBReader;

// A node of the colour octree. Children are indices into the quantiser's
// node pool (-1 for none); index = red bit * 4 + green bit * 2 + blue bit.
struct TOctreeNode {
  bool IsTerminal = false;
  // Pixel count and component sums of a leaf, 64 bits wide so that no
  // picture the library accepts can overflow them.
  Int64 Population = 0;
  Int64 TotalRed = 0;
  Int64 TotalGreen = 0;
  Int64 TotalBlue = 0;
  Integer NextMergeable = -1;  // next non-leaf of the same level, newest first
  std::array<Integer, 8> Branch;
};

// Counts a picture's colours into a tree of at most ColorLimit leaves,
// merging the deepest, most recently created inner node whenever a pixel
// makes one leaf too many.
class TColorQuantizer {
public:
  // colorLimit is taken in 1..256, depthBits (the level of new leaves) in 1..8.
  TColorQuantizer(Integer colorLimit, Integer depthBits);

  // Counts every pixel of a 24-bit reader's bitmap, rows from the top.
  void ScanImage(TDIBReader& reader);
  // Counts width pixels of blue, green, red, left to right.
  void ScanRow(const Byte* pixels, Integer width);
  // Adds one colour along its path, without merging.
  void InsertColor(Byte red, Byte green, Byte blue);
  // Turns one inner node into a leaf; false when there is none left.
  bool MergeDeepest();
  // One colour per leaf, in tree order, as (blue, green, red, 0): the
  // truncated mean of its pixels. Entries after the last leaf are black.
  void FillColorTable(std::span<RGBQUAD, 256> table) const;

  Integer LeafTotal() const { return leafTotal_; }
  Integer ColorLimit() const { return colorLimit_; }

private:
  Integer NewNode(Integer level);
  void CollectLeaves(Integer node, std::span<RGBQUAD, 256> table, Integer& next) const;

  std::vector<TOctreeNode> nodes_;
  std::vector<Integer> free_;
  Integer root_ = -1;
  Integer leafTotal_ = 0;
  std::array<Integer, 8> mergeable_;
  Integer colorLimit_;
  Integer depthBits_;
};

// A new palette of the entries (at most 256).
HPALETTE MakePalette(std::span<const PALETTEENTRY> entries);

// An optimised palette of colors entries (1..256) for the reader's 24-bit
// bitmap. With system colours the palette has 256 entries: the 20 static
// colours at 0..9 and 246..255 and 236 optimised colours in between.
// Entries after the last leaf colour work on a sample of the picture (every
// n-th row and column). They start as the sample's colours that the palette
// serves worst: each in turn the colour whose pixels lose most (their count
// times the squared distance to the nearest entry so far); entries left when
// no colour loses anything are black. Then each of them moves wherever that
// lowers the error of the sample mapped to the palette, by nearest colour and
// with Floyd-Steinberg dithering; the leaf colours stay as they are.
HPALETTE OctreePaletteOfDIB(TDIBReader& reader, Integer colors, Integer depthBits,
                            bool withSystemColors);
// The same for a bitmap, which is converted to 24 bits per pixel in place.
HPALETTE OctreePaletteOfBitmap(TBitmap& bitmap, Integer colors, Integer depthBits,
                               bool withSystemColors);

// 216 colours, entry 36r + 6g + b = (51r, 51g, 51b); flags 0.
HPALETTE MakeWebSafePalette();
// 256 greys, entry i = (i, i, i); flags PC_NOCOLLAPSE.
HPALETTE MakeGray256Palette();
// Black and white; flags PC_NOCOLLAPSE.
HPALETTE MakeBlackWhitePalette();
// Greys 0, 128, 192, 255; flags PC_NOCOLLAPSE.
HPALETTE MakeGray4Palette();
// The system's halftone palette for the screen.
HPALETTE MakeHalftonePalette();
