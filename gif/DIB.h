// Row access to bitmaps: the rows of an existing bitmap in a known pixel
// format, and 8- or 24-bit device-independent bitmaps built in memory.
#pragma once

#include <span>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"

class TDIB {
public:
  TDIB(TBitmap& bitmap, TPixelFormat rowFormat) : targetBitmap_(bitmap), rowFormat_(rowFormat) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  // Address of a row, row 0 being the top row.
  virtual void* RowAddress(Integer row) = 0;

  TBitmap& TargetBitmap() const { return targetBitmap_; }
  TPixelFormat RowFormat() const { return rowFormat_; }

private:
  TBitmap& targetBitmap_;
  TPixelFormat rowFormat_;
};

// The rows of a bitmap, which is first converted to the row format (its
// picture keeps its look) and stays in that format afterwards.
class TDIBReader : public TDIB {
public:
  TDIBReader(TBitmap& bitmap, TPixelFormat rowFormat);
  // The bitmap's own row (its range check applies).
  void* RowAddress(Integer row) override;
};

// Builds an 8- or 24-bit picture in a private DIB section, row by row, and
// delivers it into the target bitmap with StoreIntoBitmap. Nothing is
// delivered otherwise: a writer destroyed without storing leaves the target
// as it was.
class TDIBWriter : public TDIB {
public:
  ~TDIBWriter() override { ReleaseDIB(); }

  static constexpr Integer InfoHeaderSize = 40;

  // GIFException "Unsupported PixelFormat" unless rowFormat is pf8bit or
  // pf24bit, "Invalid image dimensions" unless both sizes are positive,
  // "Image is too large" above 2^28 pixels. The palette (8 bits only) gives
  // the colour table; it is read at the first RowAddress and not owned.
  TDIBWriter(TBitmap& bitmap, TPixelFormat rowFormat, Integer width, Integer height,
             HPALETTE palette);

  // Address of a row, row 0 being the top row; rows are stored bottom-up,
  // each padded to whole 32-bit words. The first call takes the memory
  // (pixels zeroed) and fills the header and colour table.
  // EInvalidGraphicOperation "Scan line index out of range" outside
  // 0 .. height - 1.
  void* RowAddress(Integer row) override;

  // Hands the finished picture, with the header and colour table built
  // here, to the target bitmap; nothing when no row was asked for.
  void StoreIntoBitmap();

  void EnsureDIB();
  void AllocateDIB();
  void ReleaseDIB();

  // The info header and, for 8 bits, the colour table: one (blue, green,
  // red, 0) entry per palette entry (at most 256), or 256 black entries
  // without a palette.
  const std::vector<Byte>& HeaderBlock() const { return headerBlock_; }
  // The rows, bottom row first; empty before the first RowAddress.
  std::span<const Byte> PixelBlock() const { return pixelBlock_; }
  Integer Width() const { return width_; }
  Integer Height() const { return height_; }
  Integer BitsPerPixel() const { return RowFormat() == pf8bit ? 8 : 24; }
  Integer RowSize() const;

private:
  std::vector<Byte> headerBlock_;
  HBITMAP section_ = nullptr;
  std::span<Byte> pixelBlock_;
  HPALETTE colorSource_;
  Integer height_;
  Integer width_;
};

// Converts palette entries in place from (red, green, blue, flags) to
// (blue, green, red, 0).
void PaletteToQuads(void* entries, Integer count);
