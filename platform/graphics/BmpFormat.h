// Inside the graphics layer: the BMP file format and the device-independent
// bitmaps that BMP and icon files carry.
#pragma once

#include <array>

#include "platform/classes/Classes.h"
#include "platform/gdi/Gdi.h"

// The layout of a DIB read from outside data, ready for CreateDIBSection.
struct DibInfo {
  MAXBITMAPINFO info{};  // 40-byte header, then masks (BI_BITFIELDS) or the colour table
  Integer width = 0;
  Integer height = 0;  // rows, positive
  bool topDown = false;
  Integer bpp = 0;
  Int64 stride = 0;
  DWORD compression = BI_RGB;  // as stored: BI_RGB, BI_BITFIELDS, BI_RLE8 or BI_RLE4
  Int64 imageBytes = 0;        // of the stored pixel data (0: run-length data up to the end)
  Int64 headerBytes = 0;       // header, masks and colour table as stored
};

// Raises EInvalidGraphic "Bitmap image is not valid (reason)".
[[noreturn]] void InvalidBitmap(const std::string& reason);

// Reads a DIB's info header, masks and colour table from stream, of which
// `available` bytes belong to the picture. With rowsInHeader 2 the header's
// height counts two stacked images (icons). Every size is checked against
// `available` and the pixel limit.
void ReadDibInfo(TStream& stream, Int64 available, Integer rowsInHeader, DibInfo& dib);
// Makes the DIB section and reads its pixels from the stream's position,
// of which `available` bytes belong to the picture.
HBITMAP ReadDibPixels(TStream& stream, const DibInfo& dib, Int64 available);

// Reads a BMP file from the stream's position; nullptr when nothing is left.
HBITMAP ReadBmp(TStream& stream);
// Writes a bitmap as a BMP file: its own layout, rows bottom-up, with as
// many colour-table entries as it has.
void WriteBmp(TStream& stream, HBITMAP bitmap);
// Writes the bitmap's rows bottom-up in the layout described by header (and
// its table, for 1, 4 and 8 bits), as GetDIBits gives them.
void WriteDibRows(TStream& stream, HBITMAP bitmap, BITMAPINFO* info);
