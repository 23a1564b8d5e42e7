// The GIF library's bitmap floor: GDI handle checks, and a bitmap's pixels
// as a device-independent bitmap in a given pixel format.
#pragma once

#include "gif/GIFErrors.h"
#include "platform/graphics/Bitmap.h"

// Answers a non-zero handle unchanged. A zero handle raises EOutOfResources
// with the system's text for the last error (up to its first 0 byte, line
// ends included), or "Out of system resources" when there is none.
template <class H>
H CheckGDIHandle(H handle) {
  return GDICheck(handle);
}

// The header that describes the bitmap's pixels in format (1, 4, 8 or 24
// bits): a DIB section's own header, or one made from a device bitmap's
// size; planes 1, no compression, image size of rows padded to 32 bits.
// GIFException "Bitmap image is not valid" for a handle that is no bitmap,
// "Unsupported PixelFormat" for any other format.
void FillBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER& info, TPixelFormat format);

// The sizes that FetchDIBits needs: the header with its colour table (48,
// 104 and 1064 bytes for 1, 4 and 8 bits; 40 for 24) and the pixel rows.
void QueryDIBSizes(HBITMAP bitmap, Integer& headerSize, Integer& imageSize, TPixelFormat format);

// Fills info (a block of the header size) and bits (a block of the image
// size) with the bitmap's pixels in format, the colour table after the
// header; the palette, when given, is selected while the pixels are taken.
// True when lines were copied.
bool FetchDIBits(HBITMAP bitmap, HPALETTE palette, BITMAPINFOHEADER& info, void* bits,
                 TPixelFormat format);

TPixelFormat PixelFormatOf(TBitmap& bitmap);
// Sets the bitmap's pixel format; the bitmap converts its pixels.
void ForcePixelFormat(TBitmap& bitmap, TPixelFormat format);
