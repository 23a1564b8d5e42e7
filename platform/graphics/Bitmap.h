// TBitmap: a picture held in a layer bitmap (a device bitmap or a DIB
// section), with row access, pixel-format conversion and the BMP format.
#pragma once

#include <memory>

#include "platform/graphics/Graphic.h"

// Pixel formats, with the class library's codes.
enum TPixelFormat : Byte {
  pfDevice = 0, pf1bit = 1, pf4bit = 2, pf8bit = 3, pf15bit = 4, pf16bit = 5, pf24bit = 6,
  pf32bit = 7, pfCustom = 8
};
enum TBitmapHandleType { bmDIB, bmDDB };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;

  bool GetEmpty() override;
  Integer GetWidth() override { return width_; }
  Integer GetHeight() override { return height_; }
  // A changed size keeps the top-left content; new parts are white.
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  void SetSize(Integer width, Integer height);
  // The bitmap's palette (made from the colour table of 1, 4 and 8 bits).
  HPALETTE GetPalette() override;
  // Takes ownership. An indexed bitmap takes the palette's colours as its
  // colour table; its indices stay.
  void SetPalette(HPALETTE value) override;
  // The palette handed to the caller, who owns it from now on.
  HPALETTE ReleasePalette();

  void Draw(TCanvas& canvas, const TRect& rect) override;
  // BMP: BI_RGB 1, 4, 8, 16, 24, 32 bits and BI_BITFIELDS, bottom-up and
  // top-down; every size is checked against the data (EInvalidGraphic).
  void LoadFromStream(TStream& stream) override;
  // BMP of the bitmap's layout, with as many colour-table entries as it has.
  void SaveToStream(TStream& stream) override;
  // CF_BITMAP: a copy of the bitmap handle and of the palette.
  void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) override;
  void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) override;
  // A value copy of another bitmap; none empties this one.
  void Assign(TPersistent* source) override;

  TCanvas* Canvas();
  // The bitmap handle, made when missing (none for an empty bitmap).
  HBITMAP Handle();
  // Takes ownership of a bitmap handle; size and format follow it.
  void SetHandle(HBITMAP value);
  // The handle handed to the caller; the bitmap becomes empty.
  HBITMAP ReleaseHandle();
  TBitmapHandleType HandleType();
  void SetHandleType(TBitmapHandleType value);

  TPixelFormat PixelFormat();
  // Converts the pixels (pfCustom raises EInvalidGraphic "Invalid pixel format").
  void SetPixelFormat(TPixelFormat value);
  bool Monochrome() { return Depth() == 1; }
  // Row y (0 is the top row) of the pixels; the bitmap becomes a DIB
  // section first. EInvalidGraphicOperation "Scan line index out of range"
  // outside the bitmap.
  void* ScanLine(Integer row);

  // Transparent colour: tmAuto takes the bottom-left pixel.
  TColor TransparentColor();
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode value);
  // A monochrome bitmap, 1 where the pixel has the transparent colour; owned
  // by the bitmap until released.
  HBITMAP MaskHandle();
  HBITMAP ReleaseMaskHandle();

  // The canvas's DC is released; the picture stays.
  void Dormant();
  void FreeImage() {}
  bool IgnorePalette = false;

  void Changed(TPersistent* sender) override;

private:
  friend class TBitmapCanvas;
  Integer Depth();
  void FreeContext();
  // Puts a new handle in place of the current one (deleted), with its size.
  void Replace(HBITMAP handle);
  void DropMask();
  HBITMAP NewHandle(Integer width, Integer height, TPixelFormat format);
  void Resize(Integer width, Integer height);
  void ConvertTo(TPixelFormat format);

  HBITMAP handle_ = nullptr;
  HPALETTE palette_ = nullptr;
  HBITMAP mask_ = nullptr;
  Integer width_ = 0;
  Integer height_ = 0;
  TPixelFormat format_ = pfDevice;  // the format of the next handle while empty
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  std::unique_ptr<TCanvas> canvas_;
};

// A bitmap over a handle that stays its owner's: the handle is released,
// not deleted, when the bitmap goes.
class TBorrowedBitmap : public TBitmap {
public:
  explicit TBorrowedBitmap(HBITMAP handle) { SetHandle(handle); }
  ~TBorrowedBitmap() override { ReleaseHandle(); }
};

// Palette helpers of the class library.
// A copy of a palette (none for none).
HPALETTE CopyPalette(HPALETTE palette);
