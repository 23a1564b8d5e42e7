// Builds WMF and EMF files record by record for the metafile tests, and
// plays them onto a plain surface.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gdi_support.h"  // Ref: a COLORREF of a raster colour
#include "platform/graphics/MetafileRaster.h"
#include "platform/graphics/MetafileReader.h"

// Little-endian bytes.
class TBytes {
public:
  TBytes& U8(Byte v) { b_.push_back(v); return *this; }
  TBytes& U16(Word v) { return U8(Byte(v)).U8(Byte(v >> 8)); }
  TBytes& I16(Integer v) { return U16(Word(v)); }
  TBytes& U32(Cardinal v) { return U16(Word(v)).U16(Word(v >> 16)); }
  TBytes& I32(Integer v) { return U32(Cardinal(v)); }
  TBytes& F32(float v);
  TBytes& Text(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); return *this; }
  TBytes& Add(const std::vector<Byte>& more) { b_.insert(b_.end(), more.begin(), more.end()); return *this; }
  TBytes& Pad(size_t multiple) { while (b_.size() % multiple) U8(0); return *this; }
  const std::vector<Byte>& Get() const { return b_; }
  size_t Size() const { return b_.size(); }

private:
  std::vector<Byte> b_;
};

// A WMF: records with their parameters as 16-bit words (in file order).
class TWmfBuilder {
public:
  // Adds the placeable header with the picture's box and units per inch.
  TWmfBuilder& Placeable(Integer left, Integer top, Integer right, Integer bottom, Word inch);
  TWmfBuilder& Words(Word function, std::initializer_list<Integer> words);
  TWmfBuilder& Record(Word function, const TBytes& params);
  // Records by their calls, arguments in the call's order.
  TWmfBuilder& Window(Integer x, Integer y, Integer w, Integer h);
  TWmfBuilder& Brush(Word style, Cardinal color, Word hatch = 0);
  TWmfBuilder& Pen(Word style, Integer width, Cardinal color);
  TWmfBuilder& Select(Word index) { return Words(0x012D, {index}); }
  TWmfBuilder& Delete(Word index) { return Words(0x01F0, {index}); }
  TWmfBuilder& Rectangle(Integer l, Integer t, Integer r, Integer b) { return Words(0x041B, {b, r, t, l}); }
  TWmfBuilder& Ellipse(Integer l, Integer t, Integer r, Integer b) { return Words(0x0418, {b, r, t, l}); }
  TWmfBuilder& Polygon(Word function, const std::vector<std::pair<Integer, Integer>>& points);
  TWmfBuilder& TextOut(Integer x, Integer y, const std::string& text);
  TWmfBuilder& Objects(Word count) { objects_ = count; return *this; }
  // Leaves out the end record.
  TWmfBuilder& NoEnd() { end_ = false; return *this; }
  std::vector<Byte> Bytes() const;

private:
  bool placeable_ = false;
  Integer box_[4] = {0, 0, 0, 0};
  Word inch_ = 0;
  Word objects_ = 16;
  bool end_ = true;
  TBytes records_;
  Cardinal maxRecord_ = 0;
};

// An EMF with a frame in 0.01 mm over a reference device.
class TEmfBuilder {
public:
  TEmfBuilder(Integer frameRight, Integer frameBottom, Integer devicePixels = 1000,
              Integer deviceMillimeters = 254);
  TEmfBuilder& Record(Cardinal type, const TBytes& params);
  TEmfBuilder& Ints(Cardinal type, std::initializer_list<Integer> values);
  TEmfBuilder& Handles(Word count) { handles_ = count; return *this; }
  std::vector<Byte> Bytes() const;

private:
  Integer frame_[2];
  Integer pixels_, millimeters_;
  Word handles_ = 16;
  TBytes records_;
  Cardinal count_ = 1;
};

// A packed DIB (header, colour table, rows bottom-up) of 24 bits from
// colours given top row first, blue in bits 0-7 and red in 16-23.
std::vector<Byte> Dib24(Integer width, Integer height, const std::vector<TRasterColor>& topDown);

// A picture played onto a surface filled with a background colour.
struct TPlayed {
  Integer Width = 0, Height = 0;
  std::vector<TRasterColor> Pixels;
  TRasterColor At(Integer x, Integer y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
  // Pixels of a colour inside a box (right and bottom excluded).
  Integer Count(TRasterColor color, Integer x0, Integer y0, Integer x1, Integer y1) const;
  Integer Count(TRasterColor color) const { return Count(color, 0, 0, Width, Height); }
};
TPlayed Play(const std::vector<Byte>& file, Integer width, Integer height,
             TRasterColor background = 0xFFFFFF);

inline constexpr TRasterColor kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kGreen = 0x00FF00,
                              kBlue = 0x0000FF;
