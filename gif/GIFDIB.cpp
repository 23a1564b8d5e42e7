/*
 * Turns a GDI bitmap into a device-independent one in two calls. QueryDIBSizes reports how large
 * the header and pixel blocks must be, the caller allocates them, and FetchDIBits fills them. Both
 * build the header through FillBitmapInfoHeader, so the sizes match only if bitmap and format are
 * the same in both calls.
 */
#include "gif/GIFDIB.h"

#include "gif/GIFStreams.h"

void FillBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER& info, TPixelFormat format) {
  DIBSECTION ds{};
  // For a device bitmap GetObject fills only the leading BITMAP part, so biSize stays 0 and
  // selects the branch that builds a header.
  ds.dsBmih.biSize = 0;
  // Other objects answer descriptions of their own (a palette its entry
  // count), so the kind is checked as well as the answer.
  const Integer size = GetObjectType(bitmap) == OBJ_BITMAP ? GetObject(bitmap, sizeof(ds), &ds) : 0;
  if (size == 0) RaiseGIFError(gifmsg::InvalidBitmap);
  if (size < 64 || ds.dsBmih.biSize < sizeof(BITMAPINFOHEADER)) {
    info = BITMAPINFOHEADER{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = ds.dsBm.bmWidth;
    info.biHeight = ds.dsBm.bmHeight;
  } else {
    info = ds.dsBmih;
  }
  switch (format) {
    case pf1bit: info.biBitCount = 1; break;
    case pf4bit: info.biBitCount = 4; break;
    case pf8bit: info.biBitCount = 8; break;
    case pf24bit: info.biBitCount = 24; break;
    default: RaiseGIFError(gifmsg::UnsupportedPixelFormat);
  }
  info.biPlanes = 1;
  info.biCompression = BI_RGB;
  // A negative height marks top-down rows; widening before negating keeps the lowest 32-bit value
  // from overflowing.
  const Int64 rows = info.biHeight < 0 ? -Int64(info.biHeight) : Int64(info.biHeight);
  info.biSizeImage = DWORD(Int64(RowBytes(info.biWidth, info.biBitCount, 32)) * rows);
}

void QueryDIBSizes(HBITMAP bitmap, Integer& headerSize, Integer& imageSize, TPixelFormat format) {
  BITMAPINFOHEADER info;
  FillBitmapInfoHeader(bitmap, info, format);
  headerSize = sizeof(BITMAPINFOHEADER);
  // One colour per possible pixel value: at 4 bits, 4 << 4 adds 64 bytes to the 40.
  if (info.biBitCount <= 8) headerSize += Integer(sizeof(RGBQUAD)) << info.biBitCount;
  imageSize = Integer(info.biSizeImage);
}

bool FetchDIBits(HBITMAP bitmap, HPALETTE palette, BITMAPINFOHEADER& info, void* bits,
                 TPixelFormat format) {
  FillBitmapInfoHeader(bitmap, info, format);
  HDC dc = CheckGDIHandle(CreateCompatibleDC(nullptr));
  HPALETTE oldPalette = nullptr;
  if (palette) {
    oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  const UINT rows = UINT(info.biHeight < 0 ? -Int64(info.biHeight) : Int64(info.biHeight));
  // GetDIBits writes the colour table directly behind info, so a lone BITMAPINFOHEADER is too
  // small for 8 bits or fewer.
  const bool fetched = GetDIBits(dc, bitmap, 0, rows, bits, reinterpret_cast<BITMAPINFO*>(&info),
                                 DIB_RGB_COLORS) != 0;
  // Deselects the caller's palette before the DC goes; the caller still owns it.
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  DeleteDC(dc);
  return fetched;
}

TPixelFormat PixelFormatOf(TBitmap& bitmap) { return bitmap.PixelFormat(); }

void ForcePixelFormat(TBitmap& bitmap, TPixelFormat format) { bitmap.SetPixelFormat(format); }
