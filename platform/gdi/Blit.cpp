// Block transfers: ternary raster operations over pattern, source and
// destination, unstretched, stretched (nearest neighbour) and masked.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Raster.h"

namespace {
constexpr Byte kSourceCopy = 0xCC;

bool UsesSource(Byte code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool UsesDest(Byte code) { return ((code >> 1) & 0x55) != (code & 0x55); }
bool UsesPattern(Byte code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// The colour that a source pixel value brings into the operation. A
// monochrome device bitmap meets colour through the DCs' colours: into
// colour, bit 0 takes the destination's text colour and bit 1 its
// background colour; out of colour into one, the source's background
// colour becomes 1 and everything else 0.
struct SourceColors {
  const Surface& src;
  const Surface& dst;
  Bgrx text, background;  // of the destination DC, for a monochrome source
  Bgrx sourceBackground;  // of the source DC, for a monochrome destination
  PixelCodec codec{src};

  Bgrx Color(std::uint32_t value) const {
    if (src.monoDevice && !dst.monoDevice) return value ? background : text;
    const Bgrx c = codec.Color(value);
    if (dst.monoDevice && !src.monoDevice) return c == sourceBackground ? kWhite : kBlack;
    return c;
  }
};

// The destination value of every value of an indexed source, worked out
// when first met.
class IndexedValues {
public:
  IndexedValues(const SourceColors& colors, PixelCodec& codec) : colors_(colors), codec_(codec) {}
  std::uint32_t operator()(std::uint32_t v) {
    if (!known_[v]) {
      mapped_[v] = codec_.Value(colors_.Color(v) & 0xFFFFFF);
      known_[v] = true;
    }
    return mapped_[v];
  }
  // All 256 values at once.
  const std::array<std::uint32_t, 256>& All() {
    for (std::uint32_t v = 0; v < 256; ++v) (*this)(v);
    return mapped_;
  }

private:
  const SourceColors& colors_;
  PixelCodec& codec_;
  std::array<std::uint32_t, 256> mapped_{};
  std::array<bool, 256> known_{};
};

struct Transfer {
  const Surface& dst;
  const Surface* src = nullptr;  // none when neither operation reads it
  const Surface* mask = nullptr;
  Integer x = 0, y = 0, width = 0, height = 0;
  Integer sx = 0, sy = 0, swidth = 0, sheight = 0;
  Integer mx = 0, my = 0;
  Byte fore = kSourceCopy;  // where the mask bit is 1, or everywhere without a mask
  Byte back = kSourceCopy;  // where the mask bit is 0
  const BrushPattern* pattern = nullptr;
  bool transparentHatch = false;  // hatch backgrounds leave the destination
  COLORREF text = 0, background = 0, sourceBackground = 0;

  void Run();

private:
  void RunMaskedCopy(Integer x0, Integer x1, Integer y0, Integer y1, Integer column0, bool copyValues,
                     const SourceColors& colors, PixelCodec& codec) const;
};

constexpr Byte kKeepDest = 0xAA;
bool KeepsOrCopies(Byte code) { return code == kKeepDest || code == kSourceCopy; }

// An unstretched masked transfer whose two operations each keep the
// destination or copy the source (a transparent picture drawn through its
// mask): mask bytes that keep the destination throughout are passed over
// whole, and an indexed source's values map to destination values through
// a table.
void Transfer::RunMaskedCopy(Integer x0, Integer x1, Integer y0, Integer y1, Integer column0,
                             bool copyValues, const SourceColors& colors, PixelCodec& codec) const {
  IndexedValues indexed(colors, codec);
  auto valueOf = [&](std::uint32_t v) {
    if (copyValues) return v;
    return src->Indexed() ? indexed(v) : codec.Value(colors.Color(v) & 0xFFFFFF);
  };
  const bool keepOnes = fore == kKeepDest, keepZeros = back == kKeepDest;
  const Integer span = x1 - x0;
  const Integer firstMaskColumn = mx + (x0 - x);
  for (Integer yy = y0; yy < y1; ++yy) {
    const Int64 srcY = Int64(sy) + (yy - y);
    if (srcY < 0 || srcY >= src->height) continue;
    const Byte* in = src->Row(Integer(srcY));
    const Byte* bits = mask->Row(my + (yy - y));
    Byte* out = dst.Row(yy);
    for (Integer i = 0; i < span;) {
      const Integer m = firstMaskColumn + i;
      const Byte maskByte = bits[m >> 3];
      if ((m & 7) == 0 && span - i >= 8 && ((maskByte == 0xFF && keepOnes) || (maskByte == 0 && keepZeros))) {
        i += 8;
        continue;
      }
      const bool one = (maskByte >> (7 - (m & 7))) & 1;
      if (!(one ? keepOnes : keepZeros))
        SetRowValue(dst.bpp, out, x0 + i, valueOf(RowValue(src->bpp, in, column0 + i)));
      ++i;
    }
  }
}

void Transfer::Run() {
  if (width <= 0 || height <= 0 || (src && (swidth <= 0 || sheight <= 0))) return;
  const Integer x0 = std::max(x, 0), x1 = std::min<Int64>(Int64(x) + width, dst.width);
  const Integer y0 = std::max(y, 0), y1 = std::min<Int64>(Int64(y) + height, dst.height);
  if (x0 >= x1 || y0 >= y1) return;
  const Integer span = x1 - x0;
  const bool copyValues = src && fore == kSourceCopy && back == kSourceCopy &&
                          ValuesCarryOver(*src, dst);
  // A copy of whole bytes unstretched across, every column inside the
  // source: rows are copied as they are (stretched rows repeat).
  if (copyValues && !mask && swidth == width && src->bpp >= 8) {
    const Int64 first = Int64(sx) + (x0 - x);
    if (first >= 0 && first + span <= src->width) {
      const size_t bytes = size_t(src->bpp / 8);
      for (Integer yy = y0; yy < y1; ++yy) {
        const Int64 r = sy + (Int64(yy - y) * sheight) / height;
        if (r < 0 || r >= src->height) continue;
        std::memcpy(dst.Row(yy) + size_t(x0) * bytes, src->Row(Integer(r)) + size_t(first) * bytes,
                    size_t(span) * bytes);
      }
      return;
    }
  }

  // Source column of every destination column (-1: outside the source).
  std::vector<Integer> columns(size_t(src ? span : 0));
  Integer sxMin = 0, sxMax = -1;
  if (src) {
    sxMin = src->width;
    for (Integer i = 0; i < span; ++i) {
      const Int64 c = sx + (Int64(x0 + i - x) * swidth) / width;
      columns[i] = c >= 0 && c < src->width ? Integer(c) : -1;
      if (columns[i] >= 0) sxMin = std::min(sxMin, columns[i]), sxMax = std::max(sxMax, columns[i]);
    }
  }
  // Every destination column takes the source column beside the previous one.
  const bool sameColumns = src && swidth == width && columns[0] >= 0 && columns[span - 1] == columns[0] + span - 1;
  const bool unstretched = !mask && sameColumns;
  // An unstretched copy into another layout: whole rows of colours.
  const bool converting = unstretched && fore == kSourceCopy && src->monoDevice == dst.monoDevice;
  // An operation that keeps the destination writes nothing.
  const bool readDest = (UsesDest(fore) && fore != kKeepDest) || (mask && UsesDest(back) && back != kKeepDest);
  const bool readPattern = pattern && (UsesPattern(fore) || (mask && UsesPattern(back)));
  const SourceColors sourceColors{src ? *src : dst, dst, ColorRefToBgrx(text),
                                  ColorRefToBgrx(background), ColorRefToBgrx(sourceBackground)};
  PixelCodec codec(dst);
  // Neither source, destination nor a hatch: one value for every pixel.
  if (!src && !mask && !UsesDest(fore) && !(transparentHatch && UsesPattern(fore)) &&
      !(pattern && pattern->Hatched() && UsesPattern(fore))) {
    const std::uint32_t value = codec.Value(ApplyRop3(fore, pattern ? pattern->Color(0, 0) : 0, 0, 0) & 0xFFFFFF);
    for (Integer i = 0; i < span; ++i) SetPixelValueInRow(dst, dst.Row(y0), x0 + i, value);
    const Int64 first = Int64(x0) * dst.bpp, last = Int64(x1) * dst.bpp;  // bits
    for (Integer yy = y0 + 1; yy < y1; ++yy) {
      if (first % 8 == 0 && last % 8 == 0) {
        std::memcpy(dst.Row(yy) + first / 8, dst.Row(y0) + first / 8, size_t((last - first) / 8));
      } else {
        for (Integer i = 0; i < span; ++i) SetPixelValueInRow(dst, dst.Row(yy), x0 + i, value);
      }
    }
    return;
  }
  if (mask && sameColumns && sheight == height && KeepsOrCopies(fore) && KeepsOrCopies(back) &&
      src->bits != dst.bits) {
    RunMaskedCopy(x0, x1, y0, y1, columns[0], copyValues, sourceColors, codec);
    return;
  }
  ColorMatcher rowMatcher(dst.table, dst.tableCount);
  IndexedValues indexed(sourceColors, codec);
  const bool indexedRows = converting && src->Indexed() && src->bits != dst.bits;
  // 8-bit indices into 32-bit pixels, the commonest conversion, through the
  // whole table made at once.
  const bool bytesToWords = indexedRows && src->bpp == 8 && dst.bpp == 32;
  const std::array<std::uint32_t, 256>* words = bytesToWords ? &indexed.All() : nullptr;
  std::vector<Bgrx> converted(size_t(converting ? span : 0));
  std::vector<Bgrx> dest(size_t(readDest ? span : 0));
  std::vector<Bgrx> pat(static_cast<size_t>(span));
  std::vector<std::uint32_t> sourceRow(size_t(std::max(sxMax - sxMin + 1, 0)));
  std::vector<Bgrx> sourceColor(sourceRow.size());
  std::vector<std::uint32_t> out(static_cast<size_t>(span));
  std::vector<Byte> write(static_cast<size_t>(span));
  Integer lastSourceRow = -1;

  for (Integer yy = y0; yy < y1; ++yy) {
    if (src) {
      const Int64 r = sy + (Int64(yy - y) * sheight) / height;
      if (r < 0 || r >= src->height) continue;
      const Integer srcY = Integer(r);
      const Byte* row = src->Row(srcY);
      if (indexedRows) {
        // Indexed into another layout: each value through the table.
        Byte* out = dst.Row(yy);
        if (bytesToWords) {
          const Byte* in = row + columns[0];
          Byte* to = out + size_t(x0) * 4;
          for (Integer i = 0; i < span; ++i, to += 4) {
            if constexpr (std::endian::native == std::endian::little)
              std::memcpy(to, &(*words)[in[i]], 4);  // the pixel's bytes as they stand
            else
              SetRowValue(32, to, 0, (*words)[in[i]]);
          }
        } else {
          for (Integer i = 0; i < span; ++i)
            SetRowValue(dst.bpp, out, x0 + i, indexed(RowValue(src->bpp, row, columns[0] + i)));
        }
        continue;
      }
      if (converting) {
        ReadColors(*src, srcY, columns[0], span, converted.data());
        WriteColors(dst, yy, x0, span, converted.data(), &rowMatcher);
        continue;
      }
      if (srcY != lastSourceRow) {  // stretched rows repeat
        for (Integer c = sxMin; c <= sxMax; ++c) {
          sourceRow[c - sxMin] = PixelValueInRow(*src, row, c);
          sourceColor[c - sxMin] = sourceColors.Color(sourceRow[c - sxMin]);
        }
        lastSourceRow = srcY;
      }
    }
    if (readDest) ReadColors(dst, yy, x0, span, dest.data());
    if (readPattern) pattern->Row(yy, x0, span, pat.data());
    Byte* dstRow = dst.Row(yy);
    const Byte* maskRow = mask ? mask->Row(my + (yy - y)) : nullptr;
    for (Integer i = 0; i < span; ++i) {
      write[i] = 1;
      Byte code = fore;
      if (mask) code = RowValue(1, maskRow, mx + (x0 + i - x)) ? fore : back;
      if (code == kKeepDest) {
        write[i] = 0;
        continue;
      }
      if (transparentHatch && UsesPattern(code) && !pattern->OnLine(x0 + i, yy)) {
        write[i] = 0;
        continue;
      }
      std::uint32_t s = 0;
      if (src && UsesSource(code)) {
        if (columns[i] < 0) {
          write[i] = 0;
          continue;
        }
        if (copyValues && code == kSourceCopy) {
          out[i] = sourceRow[columns[i] - sxMin];
          continue;
        }
        s = sourceColor[columns[i] - sxMin];
      }
      const Bgrx p = readPattern ? pat[i] : 0;
      const Bgrx d = readDest ? dest[i] : 0;
      out[i] = codec.Value(ApplyRop3(code, p, s, d) & 0xFFFFFF);
    }
    for (Integer i = 0; i < span; ++i)
      if (write[i]) SetPixelValueInRow(dst, dstRow, x0 + i, out[i]);
  }
}

// The surfaces of two DCs; false (nothing drawn) for the screen's DC.
const Surface* SurfaceOf(GdiDC* dc, Surface& storage) {
  if (!dc || dc->screen || !dc->bitmap) return nullptr;
  storage = dc->bitmap->View();
  return &storage;
}

BOOL Blit(HDC destHandle, Integer x, Integer y, Integer width, Integer height, HDC sourceHandle,
          Integer sx, Integer sy, Integer swidth, Integer sheight, HBITMAP maskHandle, Integer mx,
          Integer my, DWORD rop4, const GdiBrush* brush = nullptr) {
  GdiDC* dest = FindDC(destHandle);
  if (!dest) return FALSE;
  const Byte fore = Byte(rop4 >> 16), back = Byte(rop4 >> 24);
  const bool masked = maskHandle != nullptr;
  const bool needsSource = UsesSource(fore) || (masked && UsesSource(back));
  GdiDC* source = nullptr;
  if (needsSource && !(source = FindDC(sourceHandle))) return FALSE;
  Surface destStorage, sourceStorage, maskStorage;
  // The shared stock bitmap of a fresh memory DC is never drawn on.
  const Surface* dst = dest->bitmap && dest->bitmap->stock ? nullptr : SurfaceOf(dest, destStorage);
  if (!dst) return TRUE;
  const Surface* src = needsSource ? SurfaceOf(source, sourceStorage) : nullptr;
  if (needsSource && !src) return FALSE;
  const Surface* mask = nullptr;
  if (masked) {
    GdiBitmap* m = FindBitmap(maskHandle);
    if (!m) return FALSE;
    maskStorage = m->View();
    mask = &maskStorage;
    if (m->bpp != 1 || mx < 0 || my < 0 || Int64(mx) + width > m->width ||
        Int64(my) + height > m->height) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  const BrushPattern pattern(*dest, brush ? brush : dest->brush);
  Transfer t{*dst};
  t.src = src;
  t.mask = mask;
  t.x = x, t.y = y, t.width = width, t.height = height;
  t.sx = sx, t.sy = sy, t.swidth = swidth, t.sheight = sheight;
  t.mx = mx, t.my = my;
  t.fore = fore;
  t.back = masked ? back : fore;
  t.pattern = &pattern;
  t.transparentHatch = pattern.Hatched() && dest->bkMode == TRANSPARENT;
  t.text = dest->textColor;
  t.background = dest->bkColor;
  t.sourceBackground = source ? source->bkColor : 0;
  t.Run();
  return TRUE;
}
}  // namespace

Integer PatternFill(const GdiDC& dc, const GdiBrush& brush, Integer x, Integer y, Integer width,
                    Integer height) {
  Blit(const_cast<GdiDC*>(&dc), x, y, width, height, nullptr, 0, 0, width, height, nullptr, 0, 0,
       PATCOPY, &brush);
  return 1;
}

BOOL BitBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source, Integer sx,
            Integer sy, DWORD rop) {
  return Blit(dest, x, y, width, height, source, sx, sy, width, height, nullptr, 0, 0, rop);
}

BOOL StretchBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
                Integer sx, Integer sy, Integer swidth, Integer sheight, DWORD rop) {
  return Blit(dest, x, y, width, height, source, sx, sy, swidth, sheight, nullptr, 0, 0, rop);
}

BOOL MaskBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
             Integer sx, Integer sy, HBITMAP mask, Integer mx, Integer my, DWORD rop) {
  if (!mask) rop = (rop & 0x00FFFFFF);
  return Blit(dest, x, y, width, height, source, sx, sy, width, height, mask, mx, my, rop);
}

BOOL PatBlt(HDC dc, Integer x, Integer y, Integer width, Integer height, DWORD rop) {
  if (UsesSource(Byte(rop >> 16))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blit(dc, x, y, width, height, nullptr, 0, 0, width, height, nullptr, 0, 0, rop);
}
