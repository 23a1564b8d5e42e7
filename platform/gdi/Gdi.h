// The handle-based graphics interface: bitmaps (device-dependent bitmaps and
// DIB sections), palettes, device contexts, pens, brushes, block transfers
// and shapes, in the shape the Windows GDI has them.
//
// Functions that fail answer 0 (or the value named) and set the calling
// thread's last error. Device-dependent bitmaps are 32-bit BGRX ("device"
// format) or monochrome; DIB sections have 1, 4, 8, 16, 24 or 32 bits per
// pixel with rows padded to 32 bits.
#pragma once

#include "platform/gdi/WinTypes.h"

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_MEMDC = 10;

// Stock objects.
inline constexpr Integer WHITE_BRUSH = 0;
inline constexpr Integer LTGRAY_BRUSH = 1;
inline constexpr Integer GRAY_BRUSH = 2;
inline constexpr Integer DKGRAY_BRUSH = 3;
inline constexpr Integer BLACK_BRUSH = 4;
inline constexpr Integer NULL_BRUSH = 5;
inline constexpr Integer HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr Integer WHITE_PEN = 6;
inline constexpr Integer BLACK_PEN = 7;
inline constexpr Integer NULL_PEN = 8;
inline constexpr Integer SYSTEM_FONT = 13;
inline constexpr Integer DEFAULT_PALETTE = 15;
inline constexpr Integer DEFAULT_GUI_FONT = 17;

HGDIOBJ GetStockObject(Integer index);
// Frees an object. Stock objects stay (TRUE); an object selected into a DC
// is not freed (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// Copies the object's description into buffer (size bytes) and answers the
// bytes written: BITMAP (24) for a device bitmap, DIBSECTION (84) for a DIB
// section when size allows, else BITMAP; a WORD entry count for a palette;
// LOGPEN, LOGBRUSH, LOGFONTA. A null buffer answers the size needed. 0 when
// the handle is no object.
Integer GetObject(HGDIOBJ object, Integer size, void* buffer);
inline Integer GetObjectA(HGDIOBJ object, Integer size, void* buffer) {
  return GetObject(object, size, buffer);
}
DWORD GetObjectType(HGDIOBJ object);

// The address of a DIB section's pixels (the first stored row), which on
// this platform does not fit BITMAP.bmBits; nullptr for anything else.
void* DIBSectionBits(HBITMAP bitmap);
// The rows of the DIB section selected into a DC, as they lie in memory.
struct SectionRows {
  Byte* top = nullptr;  // the top row
  Int64 step = 0;       // bytes from a row to the one below it (negative bottom-up)
  Integer width = 0;
  Integer height = 0;
  Integer bitCount = 0;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};  // of 16- and 32-bit sections
};
// The DIB section selected into the DC, in one look-up and without the
// description GetObject builds; false when the DC holds no DIB section.
bool SelectedSectionRows(HDC dc, SectionRows& rows);

// ---------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------
// palVersion must be 0x300; 1 to 1024 entries.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// The stock halftone palette's 256 colours; never fails.
HPALETTE CreateHalftonePalette(HDC dc);
// Copies entries start .. start + count - 1 (cut to the palette) into
// entries and answers their count; with entries null, the palette's size.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// The index of the entry nearest to the colour; CLR_INVALID on failure.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// Selects a palette into a DC and answers the previous one.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Realising maps nothing on a true-colour screen; answers the entry count.
UINT RealizePalette(HDC dc);

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// A device-dependent bitmap: 1 plane of 1 bit (monochrome) or 32 bits.
// bits, when given, holds top-down rows padded to 16 bits.
HBITMAP CreateBitmap(Integer width, Integer height, UINT planes, UINT bitsPerPixel,
                     const void* bits);
// A bitmap like the one selected into dc: monochrome when a monochrome
// bitmap is selected, a DIB section of the same layout when a DIB section
// is, else a device bitmap. Width or height 0 gives a 1 x 1 monochrome one.
HBITMAP CreateCompatibleBitmap(HDC dc, Integer width, Integer height);
// A DIB section of the header's layout (BI_RGB, or BI_BITFIELDS with three
// masks after the header for 16 and 32 bits) with the colour table that
// follows the header (biClrUsed entries, or 2^bits when 0). Pixels start at
// 0; *bits (when given) receives their address.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// Copies scan lines start .. start + lines - 1 of the bitmap into bits in
// the layout of info's header (rows bottom-up for a positive height, counted
// from the bottom), writing the colour table after the header for 1, 4 and
// 8 bits. Into the bitmap's own depth its table and indices come unchanged;
// into another depth: 24 and 32 bits through the colours, 8 bits with the
// bitmap's table when it has one (indices kept) else the halftone table, 4
// bits with the 16-colour system palette, 1 bit black (0) and white (1),
// nearest colour. With bits null, fills the header (biBitCount 0: the
// bitmap's own layout) and the table only. Answers the lines copied.
Integer GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                  UINT usage);
// The reverse: the DIB's rows into the bitmap, converted to its layout.
Integer SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                  const BITMAPINFO* info, UINT usage);
// The colour table of the DIB section selected into dc (entries start ..
// start + count - 1, cut to the table); answers the entries copied.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

// Completes pending drawing; drawing is never deferred here.
BOOL GdiFlush();

// ---------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------
inline constexpr Integer TRANSPARENT = 1;
inline constexpr Integer OPAQUE = 2;
inline constexpr Integer BLACKONWHITE = 1;
inline constexpr Integer WHITEONBLACK = 2;
inline constexpr Integer COLORONCOLOR = 3;

// A memory DC holding the stock 1 x 1 monochrome bitmap, the default
// palette, the black pen, the white brush and the system font.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// GetDC of no window answers the screen's DC; it has no pixels.
HDC GetDC(HWND window);
Integer ReleaseDC(HWND window, HDC dc);
// The window a DC paints; none for memory DCs and the screen.
HWND WindowFromDC(HDC dc);
// Selects a bitmap, pen, brush or font and answers the previous one. A
// bitmap selected into another DC cannot be selected (nullptr).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
Integer SetBkMode(HDC dc, Integer mode);
Integer GetBkMode(HDC dc);
Integer SetStretchBltMode(HDC dc, Integer mode);
Integer GetStretchBltMode(HDC dc);

inline constexpr Integer TECHNOLOGY = 2;
inline constexpr Integer HORZRES = 8;
inline constexpr Integer VERTRES = 10;
inline constexpr Integer BITSPIXEL = 12;
inline constexpr Integer PLANES = 14;
inline constexpr Integer NUMCOLORS = 24;
inline constexpr Integer RASTERCAPS = 38;
inline constexpr Integer LOGPIXELSX = 88;
inline constexpr Integer LOGPIXELSY = 90;
inline constexpr Integer SIZEPALETTE = 104;
inline constexpr Integer NUMRESERVED = 106;
inline constexpr Integer DT_RASDISPLAY = 1;
inline constexpr Integer RC_PALETTE = 0x0100;
// The screen's facts (the screen setting below); a memory DC answers those
// of its selected bitmap for BITSPIXEL and PLANES.
Integer GetDeviceCaps(HDC dc, Integer index);

// The screen setting: bits per pixel (default 24, true colour; 8 or fewer
// make a palette display) and size in pixels. For tests and settings.
void SetScreenBitsPerPixel(Integer bits);
Integer ScreenBitsPerPixel();

// ---------------------------------------------------------------------------
// Pens and brushes
// ---------------------------------------------------------------------------
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;

inline constexpr Integer HS_HORIZONTAL = 0;
inline constexpr Integer HS_VERTICAL = 1;
inline constexpr Integer HS_FDIAGONAL = 2;
inline constexpr Integer HS_BDIAGONAL = 3;
inline constexpr Integer HS_CROSS = 4;
inline constexpr Integer HS_DIAGCROSS = 5;

struct LOGPEN {
  UINT lopnStyle;
  TPoint lopnWidth;
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  std::uintptr_t lbHatch;
};

HPEN CreatePen(Integer style, Integer width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(Integer hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---------------------------------------------------------------------------
// Fonts (descriptions; text output comes with the text functions)
// ---------------------------------------------------------------------------
inline constexpr Integer LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

HFONT CreateFontIndirectA(const LOGFONTA* font);
inline HFONT CreateFontIndirect(const LOGFONTA* font) { return CreateFontIndirectA(font); }

// ---------------------------------------------------------------------------
// Text. The DC's font is the closest installed face (fontconfig; the
// classic Windows names map to metric-compatible faces where installed),
// drawn without blending in the text colour, so that palettised bitmaps
// get only table colours; an opaque DC fills the text's cell with its
// background colour first. Text is UTF-8, or Windows-1252 where it is not
// valid UTF-8. A font height below 0 is the character height, above 0 the
// cell height, in pixels.
// ---------------------------------------------------------------------------
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char tmFirstChar;
  char tmLastChar;
  char tmDefaultChar;
  char tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL TextOutA(HDC dc, Integer x, Integer y, const char* text, Integer count);
// With ETO_OPAQUE the rectangle is filled with the background colour; with
// ETO_CLIPPED the text is cut to it.
BOOL ExtTextOutA(HDC dc, Integer x, Integer y, UINT options, const TRect* rect, const char* text,
                 Integer count, const INT* spacing);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, Integer count, TSize* size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
inline BOOL TextOut(HDC dc, Integer x, Integer y, const char* text, Integer count) {
  return TextOutA(dc, x, y, text, count);
}

// ---------------------------------------------------------------------------
// Block transfers. Raster operations combine pattern (the DC's brush),
// source and destination colours bit by bit; an indexed destination takes
// the nearest entry of its colour table. Width or height that is not
// positive transfers nothing.
// ---------------------------------------------------------------------------
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// A four-operand code for MaskBlt: fore applies where the mask bit is 1,
// back where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

BOOL BitBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
            Integer sx, Integer sy, DWORD rop);
// Nearest neighbour: destination column i takes source column
// sx + i * swidth / width (and rows alike).
BOOL StretchBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
                Integer sx, Integer sy, Integer swidth, Integer sheight, DWORD rop);
// mask is a monochrome bitmap; rop a MAKEROP4 code.
BOOL MaskBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
             Integer sx, Integer sy, HBITMAP mask, Integer mx, Integer my, DWORD rop);
BOOL PatBlt(HDC dc, Integer x, Integer y, Integer width, Integer height, DWORD rop);

// ---------------------------------------------------------------------------
// Pixels and shapes. Shapes take boxes with right and bottom exclusive.
// ---------------------------------------------------------------------------
inline constexpr Integer R2_BLACK = 1;
inline constexpr Integer R2_NOTMERGEPEN = 2;
inline constexpr Integer R2_MASKNOTPEN = 3;
inline constexpr Integer R2_NOTCOPYPEN = 4;
inline constexpr Integer R2_MASKPENNOT = 5;
inline constexpr Integer R2_NOT = 6;
inline constexpr Integer R2_XORPEN = 7;
inline constexpr Integer R2_NOTMASKPEN = 8;
inline constexpr Integer R2_MASKPEN = 9;
inline constexpr Integer R2_NOTXORPEN = 10;
inline constexpr Integer R2_NOP = 11;
inline constexpr Integer R2_MERGENOTPEN = 12;
inline constexpr Integer R2_COPYPEN = 13;
inline constexpr Integer R2_MERGEPENNOT = 14;
inline constexpr Integer R2_MERGEPEN = 15;
inline constexpr Integer R2_WHITE = 16;

Integer SetROP2(HDC dc, Integer mode);
Integer GetROP2(HDC dc);
COLORREF GetPixel(HDC dc, Integer x, Integer y);
// Answers the colour set (the nearest one an indexed bitmap holds).
COLORREF SetPixel(HDC dc, Integer x, Integer y, COLORREF color);
BOOL MoveToEx(HDC dc, Integer x, Integer y, TPoint* previous);
// Draws from the current position to (x, y), the end point excluded.
BOOL LineTo(HDC dc, Integer x, Integer y);
BOOL Rectangle(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
BOOL Ellipse(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
Integer FillRect(HDC dc, const TRect* rect, HBRUSH brush);
Integer FrameRect(HDC dc, const TRect* rect, HBRUSH brush);

// Three-dimensional edges: an outer and an inner border of one pixel each,
// raised (light at the top and left, dark at the bottom and right) or
// sunken (the other way round), on the sides that the BF_ flags name. With
// BF_ADJUST the rectangle shrinks by the borders drawn.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_ADJUST = 0x2000;
BOOL DrawEdge(HDC dc, TRect* rect, UINT edge, UINT flags);

inline constexpr UINT FLOODFILLBORDER = 0;
inline constexpr UINT FLOODFILLSURFACE = 1;
BOOL ExtFloodFill(HDC dc, Integer x, Integer y, COLORREF color, UINT type);

// ---------------------------------------------------------------------------
// System colours: fixed values of the classic grey scheme.
// ---------------------------------------------------------------------------
inline constexpr Integer COLOR_SCROLLBAR = 0;
inline constexpr Integer COLOR_BACKGROUND = 1;
inline constexpr Integer COLOR_ACTIVECAPTION = 2;
inline constexpr Integer COLOR_INACTIVECAPTION = 3;
inline constexpr Integer COLOR_MENU = 4;
inline constexpr Integer COLOR_WINDOW = 5;
inline constexpr Integer COLOR_WINDOWFRAME = 6;
inline constexpr Integer COLOR_MENUTEXT = 7;
inline constexpr Integer COLOR_WINDOWTEXT = 8;
inline constexpr Integer COLOR_CAPTIONTEXT = 9;
inline constexpr Integer COLOR_ACTIVEBORDER = 10;
inline constexpr Integer COLOR_INACTIVEBORDER = 11;
inline constexpr Integer COLOR_APPWORKSPACE = 12;
inline constexpr Integer COLOR_HIGHLIGHT = 13;
inline constexpr Integer COLOR_HIGHLIGHTTEXT = 14;
inline constexpr Integer COLOR_BTNFACE = 15;
inline constexpr Integer COLOR_BTNSHADOW = 16;
inline constexpr Integer COLOR_GRAYTEXT = 17;
inline constexpr Integer COLOR_BTNTEXT = 18;
inline constexpr Integer COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr Integer COLOR_BTNHIGHLIGHT = 20;
inline constexpr Integer COLOR_3DDKSHADOW = 21;
inline constexpr Integer COLOR_3DLIGHT = 22;
inline constexpr Integer COLOR_INFOTEXT = 23;
inline constexpr Integer COLOR_INFOBK = 24;

// The colour of a system colour index; 0 (black) for an unknown index.
COLORREF GetSysColor(Integer index);

// ---------------------------------------------------------------------------
// Icons: a colour bitmap and a monochrome mask (1 where the icon is
// transparent). A monochrome icon has no colour bitmap and a mask of twice
// its height (AND part above the XOR part).
// ---------------------------------------------------------------------------
// Makes an icon from copies of the two bitmaps.
HICON CreateIconIndirect(const ICONINFO* info);
// Hands out copies of the icon's bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
