#include "gif/ColorReduction.h"

#include <vector>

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
  for (Integer row = 0; row < height; ++row) {
    engine->MapRow(static_cast<const Byte*>(reader.RowAddress(row)),
                   static_cast<Byte*>(writer.RowAddress(row)));
    engine->AdvanceRow();
  }
  writer.StoreIntoBitmap();
  return result;
}
