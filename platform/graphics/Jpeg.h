// TJPEGImage: a JPEG picture (libjpeg). It keeps the compressed data it was
// loaded with, or the bitmap it was given; each is made from the other when
// needed.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"

// The depth of decoded pictures: 24 bits, or 8 bits quantised by libjpeg.
// Grey pictures and palette displays always get 8 bits.
enum TJPEGPixelFormat { jf24Bit, jf8Bit };

class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;

  bool GetEmpty() override;
  Integer GetWidth() override;
  Integer GetHeight() override;
  // The size of a JPEG picture cannot be set: EInvalidGraphicOperation.
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  HPALETTE GetPalette() override;

  // Writing: quality 0 to 100 (default 90), grey scale or colour,
  // sequential encoding. A picture that was given as a bitmap is compressed
  // again after these change; loaded data is written as it was loaded.
  Integer CompressionQuality() const { return quality_; }
  void SetCompressionQuality(Integer value);
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool value);
  // Reading: fancy upsampling of the colour planes (default on).
  bool Smoothing() const { return smoothing_; }
  void SetSmoothing(bool value);
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TJPEGPixelFormat value);

  // Makes the compressed data from the bitmap.
  void Compress();
  void JPEGNeeded();
  // Decodes the data into the bitmap when there is none.
  void DIBNeeded();
  // The decoded picture (none for an empty image), owned by the image.
  TBitmap* Bitmap();

  void Draw(TCanvas& canvas, const TRect& rect) override;
  // Reads the rest of the stream as JPEG data; the header is checked at
  // once, the pixels when the picture is first needed (EInvalidGraphic).
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // A copy of another JPEG picture, or the picture of a bitmap.
  void Assign(TPersistent* source) override;

protected:
  void AssignTo(TPersistent* dest) override;

private:
  void DropData();
  std::vector<Byte> data_;
  std::unique_ptr<TBitmap> bitmap_;
  bool fromBitmap_ = false;  // the data, if any, was made from bitmap_
  Integer width_ = 0, height_ = 0;
  Integer quality_ = 90;
  bool grayscale_ = false;
  bool smoothing_ = true;
  TJPEGPixelFormat pixelFormat_ = jf24Bit;
};
