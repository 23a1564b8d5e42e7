// Inside the graphics layer: the objects behind the handles, the handle
// table, and pixel surfaces. Only platform/gdi includes this header.
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/Gdi.h"

// A colour as a DIB stores it: blue in bits 0-7, green 8-15, red 16-23 (the
// bytes of an RGBQUAD read as one little-endian word).
using Bgrx = std::uint32_t;

constexpr Bgrx ColorRefToBgrx(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF BgrxToColorRef(Bgrx c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr Bgrx kBlack = 0x000000;
constexpr Bgrx kWhite = 0xFFFFFF;

// A view of pixel rows in one of the DIB layouts. Rows are padded to 32
// bits; `table` holds 256 colours for indexed layouts, of which the first
// tableCount are the table's own (the rest are black).
struct Surface {
  Byte* bits = nullptr;
  Int64 stride = 0;
  Integer width = 0;
  Integer height = 0;
  bool topDown = false;
  Integer bpp = 0;                    // 1, 4, 8, 16, 24 or 32
  DWORD masks[3] = {0, 0, 0};         // red, green, blue masks for 16 and 32 bits
  const Bgrx* table = nullptr;        // 256 entries for 1, 4 and 8 bits
  Integer tableCount = 0;
  bool monoDevice = false;            // a monochrome device bitmap (blits use DC colours)

  Byte* Row(Integer y) const { return bits + (topDown ? y : height - 1 - y) * stride; }
  bool Indexed() const { return bpp <= 8; }
};

struct GdiDC;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

struct GdiBitmap : GdiBitmapHandle {
  bool dib = false;  // a DIB section; else a device-dependent bitmap
  Integer width = 0;
  Integer height = 0;
  bool topDown = false;
  Integer bpp = 0;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};
  Int64 stride = 0;
  std::unique_ptr<Byte, FreeDeleter> bits;
  std::array<Bgrx, 256> table{};  // colours of indexed bitmaps
  Integer tableCount = 0;
  LONG xPelsPerMeter = 0;
  LONG yPelsPerMeter = 0;
  GdiDC* selectedIn = nullptr;  // the DC the bitmap is selected into

  Surface View() const;
};

struct GdiPalette : GdiPaletteHandle {
  std::vector<PALETTEENTRY> entries;
};

struct GdiPen : GdiPenHandle {
  UINT style = PS_SOLID;
  Integer width = 1;
  COLORREF color = 0;
};

struct GdiBrush : GdiBrushHandle {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  Integer hatch = 0;
};

struct GdiFont : GdiFontHandle {
  LOGFONTA font{};
};

struct GdiDC : GdiDCHandle {
  bool screen = false;  // the screen's DC (GetDC of no window); has no surface
  GdiBitmap* bitmap = nullptr;
  GdiPalette* palette = nullptr;
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  GdiFont* font = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  Integer bkMode = OPAQUE;
  Integer rop2 = R2_COPYPEN;
  Integer stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  TPoint position;
};

struct GdiIcon : GdiIconHandle {
  bool isIcon = true;
  DWORD xHotspot = 0, yHotspot = 0;
  GdiBitmap* mask = nullptr;   // owned by the icon
  GdiBitmap* color = nullptr;  // owned by the icon; none for a monochrome icon
};

// ---------------------------------------------------------------------------
// The handle table. Lookups are safe for any value: a value that is not a
// live object of the kind asked for answers nullptr and sets the last error
// to ERROR_INVALID_HANDLE.
// ---------------------------------------------------------------------------
GdiObject* RegisterObject(std::unique_ptr<GdiObject> object);
template <class T>
T* Register(std::unique_ptr<T> object) {
  return static_cast<T*>(RegisterObject(std::move(object)));
}
GdiObject* LookupObject(const GdiObject* handle);
GdiObject* LookupObject(const GdiObject* handle, GdiKind kind);
template <class T>
T* LookupAs(const GdiObject* handle, GdiKind kind) {
  return static_cast<T*>(LookupObject(handle, kind));
}
inline GdiBitmap* FindBitmap(const GdiObject* h) { return LookupAs<GdiBitmap>(h, GdiKind::Bitmap); }
inline GdiPalette* FindPalette(const GdiObject* h) { return LookupAs<GdiPalette>(h, GdiKind::Palette); }
inline GdiDC* FindDC(const GdiObject* h) { return LookupAs<GdiDC>(h, GdiKind::DC); }
// Removes a non-stock object from the table and frees it.
void DestroyObject(GdiObject* object);

// The stock 1 x 1 monochrome bitmap that a new memory DC holds.
GdiBitmap* StockMonoBitmap();
GdiPalette* StockDefaultPalette();

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------
// Makes a bitmap of the given layout with zeroed pixels; nullptr (last error
// set) when a size is not positive or above the pixel limit, or memory fails.
std::unique_ptr<GdiBitmap> NewBitmap(bool dib, Integer width, Integer height, Integer bpp,
                                     bool topDown);
// A copy of a bitmap: the same kind, layout, table and pixels.
std::unique_ptr<GdiBitmap> CopyBitmap(const GdiBitmap& source);
// The masks of the plain 16- and 32-bit layouts.
void DefaultMasks(Integer bpp, DWORD masks[3]);

// ---------------------------------------------------------------------------
// Colour tables
// ---------------------------------------------------------------------------
// The 20 static colours of the stock default palette.
extern const std::array<PALETTEENTRY, 20> kStaticColors;
// The 256 colours of the halftone palette.
const std::array<Bgrx, 256>& HalftoneColors();
// The 16-colour system palette (static colours 0..7 then 12..19).
const std::array<Bgrx, 16>& System16Colors();
inline constexpr std::array<Bgrx, 2> kBlackWhite = {kBlack, kWhite};

// The entry of table nearest to color: sum of squared differences, lowest
// index on ties; 0 for an empty table.
Integer NearestColorIndex(const Bgrx* table, Integer count, Bgrx color);

// NearestColorIndex into a table of at most 256 entries, remembering recent
// answers.
class ColorMatcher {
public:
  ColorMatcher(const Bgrx* table, Integer count);
  Byte Match(Bgrx color);

private:
  const Bgrx* table_;
  Integer count_;
  std::array<std::uint32_t, 4096> keys_{};  // colour + 1; 0 is empty
  std::array<Byte, 4096> values_{};
};

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------
// Reads columns x0 .. x0 + count - 1 of row y as colours.
void ReadColors(const Surface& s, Integer y, Integer x0, Integer count, Bgrx* out);
// Writes colours into columns x0 .. x0 + count - 1 of row y; indexed layouts
// take the nearest entry of their table through matcher.
void WriteColors(const Surface& s, Integer y, Integer x0, Integer count, const Bgrx* in,
                 ColorMatcher* matcher);
// Reads and writes raw pixel values (indices of indexed layouts) of a row
// of bpp bits per pixel; inline, as every per-pixel loop runs through them.
inline std::uint32_t RowValue(Integer bpp, const Byte* row, Integer x) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
    case 24:
      return std::uint32_t(row[3 * x]) | (std::uint32_t(row[3 * x + 1]) << 8) |
             (std::uint32_t(row[3 * x + 2]) << 16);
    default:
      return std::uint32_t(row[4 * x]) | (std::uint32_t(row[4 * x + 1]) << 8) |
             (std::uint32_t(row[4 * x + 2]) << 16) | (std::uint32_t(row[4 * x + 3]) << 24);
  }
}

inline void SetRowValue(Integer bpp, Byte* row, Integer x, std::uint32_t v) {
  switch (bpp) {
    case 1: {
      const Byte bit = Byte(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? Byte(row[x >> 3] | bit) : Byte(row[x >> 3] & ~bit);
      break;
    }
    case 4:
      if (x & 1)
        row[x >> 1] = Byte((row[x >> 1] & 0xF0) | (v & 0x0F));
      else
        row[x >> 1] = Byte((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case 8: row[x] = Byte(v); break;
    case 16:
      row[2 * x] = Byte(v);
      row[2 * x + 1] = Byte(v >> 8);
      break;
    case 24:
      row[3 * x] = Byte(v);
      row[3 * x + 1] = Byte(v >> 8);
      row[3 * x + 2] = Byte(v >> 16);
      break;
    default:
      row[4 * x] = Byte(v);
      row[4 * x + 1] = Byte(v >> 8);
      row[4 * x + 2] = Byte(v >> 16);
      row[4 * x + 3] = Byte(v >> 24);
      break;
  }
}

inline std::uint32_t PixelValueInRow(const Surface& s, const Byte* row, Integer x) {
  return RowValue(s.bpp, row, x);
}
inline void SetPixelValueInRow(const Surface& s, Byte* row, Integer x, std::uint32_t value) {
  SetRowValue(s.bpp, row, x, value);
}
inline std::uint32_t PixelValue(const Surface& s, Integer x, Integer y) { return RowValue(s.bpp, s.Row(y), x); }
inline void SetPixelValue(const Surface& s, Integer x, Integer y, std::uint32_t value) {
  SetRowValue(s.bpp, s.Row(y), x, value);
}
// The colour of pixel value v.
Bgrx ValueColor(const Surface& s, std::uint32_t v);
// The pixel value that shows colour c best (nearest table entry for indexed).
std::uint32_t ColorValue(const Surface& s, Bgrx c);

// ValueColor and ColorValue for many pixels of one layout, set up once.
class PixelCodec {
public:
  explicit PixelCodec(const Surface& s);
  Bgrx Color(std::uint32_t v) const;
  std::uint32_t Value(Bgrx c);

private:
  enum class Kind { Indexed, Bgr24, Bgrx32, Masked };
  Kind kind_;
  const Bgrx* table_;
  ColorMatcher matcher_;
  int shift_[3] = {0, 0, 0};
  int bits_[3] = {0, 0, 0};
};

// Whether src's pixel values show the same colours in dst's layout: both
// indexed with dst at least as deep and its table starting with src's, or
// the same direct layout.
bool ValuesCarryOver(const Surface& src, const Surface& dst);

// Converts rows of src's layout into rows of dst's layout, over the smaller
// of the two widths. Indices are kept when dst is indexed, at least as deep
// as src, and its table starts with src's table; otherwise colours go
// through dst's table (nearest).
class RowConverter {
public:
  RowConverter(const Surface& src, const Surface& dst);
  void Convert(const Byte* srcRow, Byte* dstRow);

private:
  enum class Mode { Raw, Indices, Colors };
  Surface src_;
  Surface dst_;
  ColorMatcher matcher_;
  Integer width_ = 0;
  Mode mode_ = Mode::Colors;
  std::vector<Bgrx> colors_;
};

// Converts every row of src into the same row of dst.
void ConvertSurface(const Surface& src, const Surface& dst);
