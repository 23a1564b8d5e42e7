// Making an image's GIF stream smaller: the options of TGIFImage::Streamline
// and the classes of TGIFImage::MergeColorTables, which replaces every
// colour table by one global table.
#pragma once

#include <memory>
#include <vector>

#include "gif/GIFColorMap.h"
#include "platform/rtl/SysUtils.h"

class TGIFImage;
class TGIFSubImage;

// The options of TGIFImage::Streamline, an 8-bit set.
using TStreamlineFlags = Byte;
enum : TStreamlineFlags {
  sfCropTransparent = 0x01,  // crop transparent borders, drop frames that show nothing
  sfBlankUnchanged = 0x02,   // pixels that repeat the picture before become transparent
  sfCleanup = 0x04,          // unused transparency, needless disposals and extensions go
  sfSortColorTables = 0x08,  // every colour table sorted by use
  sfReduceColors = 0x10,     // no reduction is made; without sfCleanup the method is checked
};

namespace gifmsg {
inline constexpr const char* NoColorsToMerge = "No colors in use to merge";
}

// True when value occurs among the first count bytes of buffer.
bool ContainsByte(const Byte* buffer, Byte value, Integer count);

// The use counts of one colour table and the frames counted against it.
struct THistogramEntry {
  Int64 Uses = 0;
  Integer OldIndex = 0;
  // Index in the merged table; 256 until chosen.
  Integer NewIndex = 256;
  // Red, green, blue.
  Byte EntryColor[3] = {0, 0, 0};
  // The entry of the same colour that this one was joined to; none while
  // the entry counts for itself.
  THistogramEntry* Survivor = nullptr;

  // red + green x 256 + blue x 65536.
  Cardinal ColorValue() const {
    return Cardinal(EntryColor[0]) | Cardinal(EntryColor[1]) << 8 | Cardinal(EntryColor[2]) << 16;
  }
};

// List orders: negative puts a first. Larger colour values and larger use
// counts come first.
Integer CompareByColor(const THistogramEntry* a, const THistogramEntry* b);
Integer CompareByUses(const THistogramEntry* a, const THistogramEntry* b);

class THistogram {
public:
  // One entry per colour of the table, in table order.
  explicit THistogram(TGIFColorMap& table);

  // Counts the frame's pixels against the table. A pixel beyond the table
  // becomes 0 with the warning "Color not in color table"; a transparent
  // frame that never shows its transparent colour loses its transparency.
  // Answers whether the frame shows its transparent colour.
  bool TallyFrame(TGIFSubImage& frame);
  // Orders the entries by use and cuts off the unused ones; answers how
  // many are left.
  Integer DropUnused();
  // Gives the counted frames the indexes of the merged table.
  void RemapFrames(bool useTransparency, Byte newTransparentIndex);

  std::vector<THistogramEntry> EntryBlock;
  Integer EntryCount = 0;
  TGIFColorMap* SourceTable = nullptr;
  std::vector<THistogramEntry*> Order;
  std::vector<TGIFSubImage*> Frames;
};

// One merge of all colour tables of an image into its global table.
class TColorMapOptimizer {
public:
  explicit TColorMapOptimizer(TGIFImage& image);
  void MergeAll();

  TGIFImage& Image;
  std::vector<std::unique_ptr<THistogram>> Histograms;
  std::vector<THistogramEntry*> Pool;
  TRGBTable NewTable{};
  Integer NewCount = 0;
  bool UsesTransparency = false;
  Byte NewTransparentIndex = 0;

private:
  void CollectHistograms();
  void JoinDuplicates();
  void ChooseColors();
  void InstallTable();
  // The index of the colour nearest to (red, green, blue) among the first
  // `kept` of NewTable (sum of squared differences); the more used one
  // among equally near ones.
  Integer NearestKept(const Byte* rgb, Integer kept) const;
};

// While it lives, no painter of the image runs or starts: the image's
// painters are stopped and waited for first.
class TPainterHold {
public:
  explicit TPainterHold(TGIFImage& image);
  ~TPainterHold();
  TPainterHold(const TPainterHold&) = delete;
  TPainterHold& operator=(const TPainterHold&) = delete;

private:
  TGIFImage& image_;
};

// When it goes, also when an exception passes, every frame's bitmap, mask
// and own palette go, so that they are made again from the changed pixels
// and tables.
class TFrameCacheDrop {
public:
  explicit TFrameCacheDrop(TGIFImage& image) : image_(image) {}
  ~TFrameCacheDrop();
  TFrameCacheDrop(const TFrameCacheDrop&) = delete;
  TFrameCacheDrop& operator=(const TFrameCacheDrop&) = delete;

private:
  TGIFImage& image_;
};
