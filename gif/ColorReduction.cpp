#include "gif/ColorReduction.h"

#include <array>
#include <cstdint>
#include <vector>

#include "gif/ColorLookup.h"
#include "gif/DIB.h"
#include "gif/GIFDIB.h"
#include "gif/GIFErrors.h"
#include "gif/Octree.h"

namespace {

// Owns a palette made for one reduction; the stock palette stays.
struct PaletteHolder {
  HPALETTE handle = nullptr;
  bool owned = true;
  ~PaletteHolder() {
    if (handle && owned) DeleteObject(handle);
  }
};

std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
  std::vector<PALETTEENTRY> entries(256);
  const UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries.data()) : 0;
  entries.resize(std::min<size_t>(count, 256));
  return entries;
}

HPALETTE MethodPalette(TReductionMethod method, TDIBReader& source, Integer bits,
                       const std::vector<PALETTEENTRY>& custom) {
  switch (method) {
    case rdHalftone256: return MakeHalftonePalette();
    case rdGray4: return MakeGray4Palette();
    case rdBlackWhite: return MakeBlackWhitePalette();
    case rdGray256: return MakeGray256Palette();
    case rdWebSafe216: return MakeWebSafePalette();
    case rdOctree: return OctreePaletteOfDIB(source, 1 << bits, 8, false);
    case rdOctreeSystem: return OctreePaletteOfDIB(source, 256, 8, true);
    case rdCustom: return MakePalette(custom);
    default: return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  }
}

std::unique_ptr<TColorLookup> MethodLookup(TReductionMethod method, HPALETTE palette) {
  switch (method) {
    case rdBlackWhite: return std::make_unique<TMonochromeLookup>();
    case rdGray256: return std::make_unique<TGrayScaleLookup>();
    case rdWebSafe216: return std::make_unique<TNetscapeColorLookup>();
    default: return std::make_unique<TFastColorLookup>(palette);
  }
}

// The entry of each colour of a palette, found exactly: the first entry of
// a colour's 5-5-5 cell, and after it the later entries of the same cell.
class TExactColors {
public:
  explicit TExactColors(HPALETTE palette) : entries_(EntriesOf(palette)) {
    first_.fill(-1);
    for (Integer i = Integer(entries_.size()) - 1; i >= 0; --i) {
      const PALETTEENTRY& e = entries_[size_t(i)];
      first_[size_t(TFastColorLookup::Key(e.peRed, e.peGreen, e.peBlue))] = std::int16_t(i);
    }
  }

  // The lowest entry of exactly this colour; -1 for none.
  Integer Find(Byte red, Byte green, Byte blue) const {
    const Integer first = first_[size_t(TFastColorLookup::Key(red, green, blue))];
    if (first < 0) return -1;
    for (size_t i = size_t(first); i < entries_.size(); ++i) {
      const PALETTEENTRY& e = entries_[i];
      if (e.peRed == red && e.peGreen == green && e.peBlue == blue) return Integer(i);
    }
    return -1;
  }

private:
  std::vector<PALETTEENTRY> entries_;
  std::array<std::int16_t, 32768> first_;
};

// A picture whose every colour is an entry of the palette keeps its
// colours: each pixel takes its own entry, with no dithering. False at the
// first pixel of another colour; the rows written until then are the
// caller's to write again.
bool MapExactly(TDIBReader& reader, TDIBWriter& writer, HPALETTE palette, Integer width, Integer height) {
  const TExactColors colors(palette);
  for (Integer row = 0; row < height; ++row) {
    const Byte* source = static_cast<const Byte*>(reader.RowAddress(row));
    Byte* target = static_cast<Byte*>(writer.RowAddress(row));
    for (Integer x = 0; x < width; ++x, source += 3) {
      const Integer index = colors.Find(source[2], source[1], source[0]);
      if (index < 0) return false;
      target[x] = Byte(index);
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TBitmap> ReduceToPalette(TBitmap& bitmap, TReductionMethod method,
                                         TDitherKind dither, Integer bits, HPALETTE palette) {
  if (method > rdCustom || dither > dtBurkes) RaiseGIFError(gifmsg::InvalidReductionMethod);
  if (method == rdOctree && (bits < 1 || bits > 8)) RaiseGIFError(gifmsg::BadBitsPerPixel);
  std::vector<PALETTEENTRY> custom;
  if (method == rdCustom) {
    custom = EntriesOf(palette);
    if (custom.empty()) RaiseGIFError(gifmsg::InvalidReductionMethod);
  }

  auto result = std::make_unique<TBitmap>();
  if (method == rdTrueColor) {
    result->Assign(&bitmap);
    ForcePixelFormat(*result, pf24bit);
    return result;
  }

  TDIBReader reader(bitmap, pf24bit);
  const Integer width = bitmap.GetWidth(), height = bitmap.GetHeight();
  PaletteHolder reduced;
  reduced.owned = method != rdSystem20;
  reduced.handle = MethodPalette(method, reader, bits, custom);
  const auto lookup = MethodLookup(method, reduced.handle);
  const auto engine = CreateDitherEngine(dither, width, *lookup);
  TDIBWriter writer(*result, pf8bit, width, height, reduced.handle);
  // An optimised palette of a picture with no more colours than it may
  // have holds every one of them.
  const bool optimised = method == rdOctree || method == rdOctreeSystem;
  if (optimised && MapExactly(reader, writer, reduced.handle, width, height)) {
    writer.StoreIntoBitmap();
    return result;
  }
  for (Integer row = 0; row < height; ++row) {
    engine->MapRow(static_cast<const Byte*>(reader.RowAddress(row)),
                   static_cast<Byte*>(writer.RowAddress(row)));
    engine->AdvanceRow();
  }
  writer.StoreIntoBitmap();
  return result;
}
