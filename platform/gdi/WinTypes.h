// Windows-style scalar types, geometry, handles and the structures of the
// bitmap and palette interfaces, with their exact byte layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using COLORREF = DWORD;
// Macros, as other C libraries (libjpeg, FreeType) define them the same way.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---------------------------------------------------------------------------
// Geometry. A rectangle's right and bottom edges are exclusive.
// ---------------------------------------------------------------------------
struct TPoint {
  Integer X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  Integer cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

inline TPoint Point(Integer x, Integer y) { return TPoint{x, y}; }
inline TRect Rect(Integer left, Integer top, Integer right, Integer bottom) {
  return TRect{left, top, right, bottom};
}
inline TRect Bounds(Integer left, Integer top, Integer width, Integer height) {
  return TRect{left, top, left + width, top + height};
}

using POINT = TPoint;
using RECT = TRect;
using SIZE = TSize;

// ---------------------------------------------------------------------------
// Handles: typed pointers to objects of the graphics layer. Every live object
// is registered, so a value that is not a live object of the expected kind is
// detected by the functions that take it (they fail and set the last error).
// The handle types are empty shells; the objects behind them are the layer's
// own and derive from them.
// ---------------------------------------------------------------------------
enum class GdiKind : std::uint8_t { Bitmap, Palette, Pen, Brush, Font, DC, Icon };

struct GdiObject {
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  const GdiKind kind;
  bool stock = false;      // shared; deleting it does nothing
  Integer selections = 0;  // DCs that hold it selected; it cannot be freed meanwhile

protected:
  explicit GdiObject(GdiKind k) : kind(k) {}
};

#define PELISKO_GDI_HANDLE(Name, Kind)                 \
  struct Name : GdiObject {                            \
  protected:                                           \
    Name() : GdiObject(GdiKind::Kind) {}               \
  }
PELISKO_GDI_HANDLE(GdiBitmapHandle, Bitmap);
PELISKO_GDI_HANDLE(GdiPaletteHandle, Palette);
PELISKO_GDI_HANDLE(GdiPenHandle, Pen);
PELISKO_GDI_HANDLE(GdiBrushHandle, Brush);
PELISKO_GDI_HANDLE(GdiFontHandle, Font);
PELISKO_GDI_HANDLE(GdiDCHandle, DC);
PELISKO_GDI_HANDLE(GdiIconHandle, Icon);
#undef PELISKO_GDI_HANDLE
struct GdiWindowHandle;

using HGDIOBJ = GdiObject*;
using HBITMAP = GdiBitmapHandle*;
using HPALETTE = GdiPaletteHandle*;
using HPEN = GdiPenHandle*;
using HBRUSH = GdiBrushHandle*;
using HFONT = GdiFontHandle*;
using HDC = GdiDCHandle*;
using HICON = GdiIconHandle*;
using HWND = GdiWindowHandle*;
using HANDLE = void*;

// ---------------------------------------------------------------------------
// Colours: red in bits 0-7, green in 8-15, blue in 16-23.
// ---------------------------------------------------------------------------
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// A colour that names entry i of the palette selected into the DC it is
// painted on, instead of a colour value.
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }

// ---------------------------------------------------------------------------
// Structures. Sizes are those of the 32-bit Windows layouts, because files,
// buffers and callers count on them (a BITMAP is 24 bytes, a DIBSECTION 84).
// Pointer and handle fields of those layouts are 32-bit fields here: on this
// platform they cannot carry an address, see BITMAP.bmBits.
// ---------------------------------------------------------------------------
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// Palette entry flags.
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;

// A logical palette header followed by palNumEntries entries; callers
// allocate room for the entries after it (or use MAXLOGPALETTE).
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// A logical palette with room for 256 entries.
struct MAXLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// A header followed by its colour table (or three colour masks for
// BI_BITFIELDS); callers allocate room for the entries after it.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// BITMAPINFO with room for 256 colours.
struct MAXBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // Non-zero when the bitmap's pixels are directly addressable (a DIB
  // section), 0 otherwise. The address itself does not fit this 32-bit field:
  // DIBSectionBits answers it.
  DWORD bmBits;
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  DWORD dshSection;  // always 0: sections are never backed by file mappings
  DWORD dsOffset;
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAP) == 24);
static_assert(sizeof(DIBSECTION) == 84);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);

// Compression values of a bitmap info header.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

// ---------------------------------------------------------------------------
// The calling thread's last error, and message texts for error codes.
// ---------------------------------------------------------------------------
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

DWORD GetLastError();
void SetLastError(DWORD code);

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub) { return DWORD(sub) << 10 | primary; }

// Writes the text of a system error code (FORMAT_MESSAGE_FROM_SYSTEM) into
// buffer, ended by a 0 byte and cut to size - 1 characters, and answers the
// count of characters written; 0 (last error ERROR_INVALID_PARAMETER or the
// code itself unknown) when there is no text. The texts end with CR LF.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     char* buffer, DWORD size, void* arguments);
inline DWORD FormatMessage(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                           char* buffer, DWORD size, void* arguments) {
  return FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}
