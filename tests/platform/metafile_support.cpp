/*
 * Assembles WMF and EMF files byte by byte for the tests and plays them onto a pixel buffer. The
 * builders collect encoded records as they are called, while the headers are written only in
 * Bytes, because they hold totals such as the file size and the largest record. Play then takes
 * such a file through ReadMetafile and PlayMetafile and hands back the pixels.
 */
#include "platform/metafile_support.h"

#include <cstring>

#include "platform/graphics/MetafilePlayer.h"

TBytes& TBytes::F32(float v) {
  Cardinal bits;
  std::memcpy(&bits, &v, sizeof bits);
  return U32(bits);
}

TWmfBuilder& TWmfBuilder::Placeable(Integer left, Integer top, Integer right, Integer bottom, Word inch) {
  placeable_ = true;
  box_[0] = left, box_[1] = top, box_[2] = right, box_[3] = bottom;
  inch_ = inch;
  return *this;
}

// A WMF record gives its size in 16-bit words, including three for the size itself and the
// function. Padding therefore comes first: 8 parameter bytes make 7 words, and an odd byte would
// be lost in the division.
TWmfBuilder& TWmfBuilder::Record(Word function, const TBytes& params) {
  TBytes padded = params;
  padded.Pad(2);
  const Cardinal words = Cardinal(3 + padded.Size() / 2);
  maxRecord_ = std::max(maxRecord_, words);
  records_.U32(words).U16(function).Add(padded.Get());
  return *this;
}

// The words go out in the order given. WMF stores most parameters last to first, so callers pass y
// before x and height before width, as Window does.
TWmfBuilder& TWmfBuilder::Words(Word function, std::initializer_list<Integer> words) {
  TBytes p;
  for (Integer w : words) p.I16(w);
  return Record(function, p);
}

TWmfBuilder& TWmfBuilder::Window(Integer x, Integer y, Integer w, Integer h) {
  return Words(0x020B, {y, x}).Words(0x020C, {h, w});
}

TWmfBuilder& TWmfBuilder::Brush(Word style, Cardinal color, Word hatch) {
  return Record(0x02FC, TBytes().U16(style).U32(color).U16(hatch));
}

TWmfBuilder& TWmfBuilder::Pen(Word style, Integer width, Cardinal color) {
  // The width is stored as a point, of which the 0 is the unused y.
  return Record(0x02FA, TBytes().U16(style).I16(width).I16(0).U32(color));
}

TWmfBuilder& TWmfBuilder::Polygon(Word function, const std::vector<std::pair<Integer, Integer>>& points) {
  TBytes p;
  p.I16(Integer(points.size()));
  for (auto [x, y] : points) p.I16(x).I16(y);
  return Record(function, p);
}

TWmfBuilder& TWmfBuilder::TextOut(Integer x, Integer y, const std::string& text) {
  TBytes p;
  // The count is the text's length before padding: "abc" is stored as 3 followed by 4 bytes.
  p.I16(Integer(text.size())).Text(text).Pad(2);
  p.I16(y).I16(x);
  return Record(0x0521, p);
}

std::vector<Byte> TWmfBuilder::Bytes() const {
  TBytes out;
  if (placeable_) {
    TBytes h;
    h.U32(0x9AC6CDD7).U16(0).I16(box_[0]).I16(box_[1]).I16(box_[2]).I16(box_[3]).U16(inch_).U32(0);
    Word sum = 0;
    // The checksum is the XOR of the ten words before it; with it the placeable header comes to 22
    // bytes.
    for (size_t i = 0; i < h.Size(); i += 2) sum ^= Word(h.Get()[i] | h.Get()[i + 1] << 8);
    out.Add(h.Get()).U16(sum);
  }
  // The size in words covers the 9 of the standard header, the records and the 3 of the end
  // record, but not the placeable header.
  const Cardinal words = Cardinal(9 + records_.Size() / 2 + (end_ ? 3 : 0));
  out.U16(1).U16(9).U16(0x0300).U32(words).U16(objects_).U32(std::max<Cardinal>(maxRecord_, 3)).U16(0);
  out.Add(records_.Get());
  if (end_) out.U32(3).U16(0);
  return out.Get();
}

// The frame starts at 0, 0 and is in hundredths of a millimetre. With 1000 pixels on 100 mm a
// pixel is 10 units, so a frame of 300 is 30 pixels wide.
TEmfBuilder::TEmfBuilder(Integer frameRight, Integer frameBottom, Integer devicePixels,
                         Integer deviceMillimeters)
    : frame_{frameRight, frameBottom}, pixels_(devicePixels), millimeters_(deviceMillimeters) {}

// Unlike in a WMF, the size is in bytes, includes the 8 of type and size, and has to be a multiple
// of 4.
TEmfBuilder& TEmfBuilder::Record(Cardinal type, const TBytes& params) {
  TBytes padded = params;
  padded.Pad(4);
  records_.U32(type).U32(Cardinal(8 + padded.Size())).Add(padded.Get());
  ++count_;
  return *this;
}

TEmfBuilder& TEmfBuilder::Ints(Cardinal type, std::initializer_list<Integer> values) {
  TBytes p;
  for (Integer v : values) p.I32(v);
  return Record(type, p);
}

std::vector<Byte> TEmfBuilder::Bytes() const {
  const Cardinal size = Cardinal(88 + records_.Size() + 20);
  TBytes out;
  out.U32(1).U32(88);
  out.I32(0).I32(0).I32(0).I32(0);                          // bounds
  out.I32(0).I32(0).I32(frame_[0]).I32(frame_[1]);          // frame
  out.U32(0x464D4520).U32(0x10000).U32(size).U32(count_ + 1);
  out.U16(handles_).U16(0).U32(0).U32(0).U32(0);
  out.I32(pixels_).I32(pixels_).I32(millimeters_).I32(millimeters_);
  out.Add(records_.Get());
  out.U32(14).U32(20).U32(0).U32(0).U32(20);                // end record
  return out.Get();
}

std::vector<Byte> Dib24(Integer width, Integer height, const std::vector<TRasterColor>& topDown) {
  TBytes b;
  // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and a stride of 12.
  const Integer stride = (width * 3 + 3) & ~3;
  b.U32(40).I32(width).I32(height).U16(1).U16(24).U32(0).U32(Cardinal(stride * height));
  b.I32(0).I32(0).U32(0).U32(0);
  // A positive height means the bottom row is stored first, so the rows are written in reverse.
  // Within a pixel blue comes first.
  for (Integer y = height - 1; y >= 0; --y) {
    for (Integer x = 0; x < width; ++x) {
      const TRasterColor c = topDown[size_t(y * width + x)];
      b.U8(Byte(c)).U8(Byte(c >> 8)).U8(Byte(c >> 16));
    }
    for (Integer k = width * 3; k < stride; ++k) b.U8(0);
  }
  return b.Get();
}

// x1 and y1 are exclusive, so boxes sharing an edge count no pixel twice.
Integer TPlayed::Count(TRasterColor color, Integer x0, Integer y0, Integer x1, Integer y1) const {
  Integer n = 0;
  for (Integer y = y0; y < y1; ++y)
    for (Integer x = x0; x < x1; ++x) n += At(x, y) == color;
  return n;
}

// The picture is stretched to the whole surface, so 20 x 20 units played at 40 x 40 cover 2 x 2
// pixels each. Pixels no record touches keep the background, and an exception for a damaged file
// passes through to the test.
TPlayed Play(const std::vector<Byte>& file, Integer width, Integer height, TRasterColor background) {
  TPlayed out;
  out.Width = width, out.Height = height;
  out.Pixels.assign(size_t(width) * size_t(height), background);
  const TMetafileContent m = ReadMetafile(file);
  TMetafileRaster raster(out.Pixels.data(), width, height, width);
  PlayMetafile(m, raster, 0, 0, width, height);
  return out;
}
