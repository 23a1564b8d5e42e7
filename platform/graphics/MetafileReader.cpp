/*
 * Splits a metafile into header data and a list of records, and raises EInvalidGraphic when a size
 * or extent does not hold up. ReadMetafile takes over the bytes, picks the format from the first
 * header and hands the content to ReadEmf or ReadWmf, which walk the records and work out the
 * picture's size through SetSizes. Records are kept as offsets into the stored bytes, and
 * TMetafileParams checks the bounds at each later read. The header fields are fetched with
 * unchecked helpers, so the length tests must stay ahead of the reads they cover.
 */
#include "platform/graphics/MetafileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Cardinal kPlaceableKey = 0x9AC6CDD7;
constexpr Cardinal kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr size_t kEmfHeaderMin = 88;

[[noreturn]] void Invalid(const std::string& why) {
  throw EInvalidGraphic("Invalid metafile: " + why);
}

Word Get16(const Byte* p) { return Word(p[0] | (p[1] << 8)); }
// The bytes are widened to Cardinal before the shift: as a promoted int, a top byte of 0x80 or
// more would overflow when moved up by 24.
Cardinal Get32(const Byte* p) {
  return Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24);
}
// Passing through the signed 16-bit type extends the sign, so the bytes FF FF give -1 and not
// 65535.
Integer GetI16(const Byte* p) { return static_cast<std::int16_t>(Get16(p)); }
Integer GetI32(const Byte* p) { return static_cast<Integer>(Get32(p)); }

// The picture's size in 0.01 mm and screen pixels from a size in units of
// which `perInch` make an inch; refuses sizes no screen picture can have.
void SetSizes(TMetafileContent& m, Int64 width, Int64 height, Int64 perInch) {
  // Half the divisor is added to round to nearest: 100 units at 1440 per inch are 6.67 pixels, and
  // (9600 + 720) / 1440 gives 7.
  auto scale = [&](Int64 v, Int64 to) { return (v * to + perInch / 2) / perInch; };
  const Int64 w = std::max<Int64>(1, scale(width, kMetafileScreenPPI));
  const Int64 h = std::max<Int64>(1, scale(height, kMetafileScreenPPI));
  // The sides are tested first, so the product is formed only for sides up to 65535 and cannot
  // overflow. The conversions to Integer below rely on these limits too.
  if (w > kMetafileMaxSide || h > kMetafileMaxSide || w * h > kMetafileMaxPixels)
    Invalid(Format("the picture's size of %d x %d pixels is too large", w, h));
  m.Width = Integer(w);
  m.Height = Integer(h);
  m.MMWidth = Integer(scale(width, 2540));
  m.MMHeight = Integer(scale(height, 2540));
}

TMetafileRect ReadRect16(const Byte* p) {
  return {GetI16(p), GetI16(p + 2), GetI16(p + 4), GetI16(p + 6)};
}
TMetafileRect ReadRect32(const Byte* p) {
  return {GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

// Expects m.Kind to be set already, because Params uses it to number the records.
void ReadWmf(TMetafileContent& m) {
  const std::vector<Byte>& b = m.Bytes;
  size_t pos = 0;
  if (b.size() >= 4 && Get32(b.data()) == kPlaceableKey) {
    if (b.size() < kPlaceableSize) Invalid("the placeable header is cut short");
    m.Placeable = true;
    m.Box = ReadRect16(b.data() + 6);
    m.Inch = Get16(b.data() + 14);
    if (m.Inch == 0) Invalid("the placeable header gives 0 units per inch");
    pos = kPlaceableSize;
  }
  // pos is 0 or the placeable size, which was checked to be present, so the unsigned subtraction
  // cannot wrap.
  if (b.size() - pos < kWmfHeaderSize) Invalid("the file is too short for a metafile header");
  const Byte* h = b.data() + pos;
  const Word type = Get16(h), headerWords = Get16(h + 2);
  if ((type != 1 && type != 2) || headerWords != 9) Invalid("the file is not a metafile");
  m.ObjectCount = Get16(h + 10);
  pos += kWmfHeaderSize;

  // A record is a 4-byte size in 16-bit words, a 2-byte function and the parameters: 5 words are
  // 10 bytes, 4 of them parameters at pos + 6. pos advances only by sizes found to fit, so it
  // stays within the file. Fewer than 6 bytes left end the walk without an error, so a missing end
  // record is accepted.
  for (size_t index = 0; b.size() - pos >= 6; ++index) {
    const Int64 words = Get32(b.data() + pos);
    const Word function = Get16(b.data() + pos + 4);
    // A size of 0 would keep the loop on the same record, and 1 or 2 words would make bytes - 6
    // negative.
    if (words < 3)
      Invalid(Format("record %d at offset %d has a size of %d words, less than its own header",
                     index, pos, words));
    const Int64 bytes = words * 2;
    if (bytes > Int64(b.size() - pos))
      Invalid(Format("record %d at offset %d (%d bytes) runs past the end of the file", index,
                     pos, bytes));
    if (function == META_EOF) break;
    m.Records.push_back({function, pos + 6, size_t(bytes - 6)});
    pos += size_t(bytes);
  }

  if (!m.Placeable) {
    // A plain metafile's size is its window: the first window records.
    bool hasExt = false, hasOrg = false;
    Integer ox = 0, oy = 0, ex = 0, ey = 0;
    // Only the first usable record of each kind counts; one with fewer than 4 parameter bytes is
    // passed over. Both store y before x. Without an origin record the box starts at (0, 0).
    for (size_t i = 0; i < m.Records.size() && !(hasExt && hasOrg); ++i) {
      const TMetafileParams p = m.Params(i);
      if (p.Type() == META_SETWINDOWEXT && !hasExt && p.Has(0, 4)) {
        ey = p.I16(0), ex = p.I16(2), hasExt = true;
      } else if (p.Type() == META_SETWINDOWORG && !hasOrg && p.Has(0, 4)) {
        oy = p.I16(0), ox = p.I16(2), hasOrg = true;
      }
    }
    if (!hasExt || ex == 0 || ey == 0)
      Invalid("a metafile without placeable header must set its window extent");
    // At this resolution one unit is one screen pixel. Extents may be negative: origin 100 with
    // extent -100 gives 100 .. 0, which is put in order below.
    m.Box = {ox, oy, ox + ex, oy + ey};
    m.Inch = kMetafileScreenPPI;
  }
  if (m.Box.Width() == 0 || m.Box.Height() == 0) Invalid("the picture's box is empty");
  // A box given right to left or bottom to top is the same box.
  if (m.Box.Right < m.Box.Left) std::swap(m.Box.Left, m.Box.Right);
  if (m.Box.Bottom < m.Box.Top) std::swap(m.Box.Top, m.Box.Bottom);
  SetSizes(m, std::abs(m.Box.Width()), std::abs(m.Box.Height()), m.Inch);
}

// The caller has made sure of kEmfHeaderMin bytes, so the fixed offsets, the last ending at byte
// 88, can be read before headerSize is checked.
void ReadEmf(TMetafileContent& m) {
  const std::vector<Byte>& b = m.Bytes;
  const Cardinal headerSize = Get32(b.data() + 4);
  if (headerSize < kEmfHeaderMin || headerSize % 4 != 0 || headerSize > b.size())
    Invalid(Format("the enhanced metafile header has an invalid size of %d bytes", headerSize));
  const TMetafileRect bounds = ReadRect32(b.data() + 8);
  m.Frame = ReadRect32(b.data() + 24);
  m.ObjectCount = Get16(b.data() + 56);
  m.DevicePixelsX = GetI32(b.data() + 72);
  m.DevicePixelsY = GetI32(b.data() + 76);
  m.DeviceMillimetersX = GetI32(b.data() + 80);
  m.DeviceMillimetersY = GetI32(b.data() + 84);
  // The device's pixel counts are divisors in the frame calculation below, so zero has to be
  // refused here.
  if (m.DevicePixelsX <= 0 || m.DevicePixelsY <= 0 || m.DeviceMillimetersX <= 0 ||
      m.DeviceMillimetersY <= 0)
    Invalid("the enhanced metafile's reference device has no size");
  if (m.Frame.Width() <= 0 || m.Frame.Height() <= 0) {
    // No frame: the bounds in reference pixels give it.
    if (bounds.Width() < 0 || bounds.Height() < 0) Invalid("the picture's frame is empty");
    // Converts device pixels to 0.01 mm. With 1280 pixels over 320 mm, bounds of 0 .. 99 give a
    // right edge of 100 * 320 * 100 / 1280 = 2500, as the last pixel is included. The limit of 2e9
    // keeps the result within an Integer.
    auto mm = [&](Int64 pixels, Integer millimeters, Integer devicePixels) {
      const double v = double(pixels) * millimeters * 100 / devicePixels;
      if (std::abs(v) > 2e9) Invalid("the picture's size is too large");
      return Integer(v);
    };
    m.Frame = {mm(bounds.Left, m.DeviceMillimetersX, m.DevicePixelsX),
               mm(bounds.Top, m.DeviceMillimetersY, m.DevicePixelsY),
               mm(Int64(bounds.Right) + 1, m.DeviceMillimetersX, m.DevicePixelsX),
               mm(Int64(bounds.Bottom) + 1, m.DeviceMillimetersY, m.DevicePixelsY)};
    if (m.Frame.Width() <= 0 || m.Frame.Height() <= 0) Invalid("the picture's frame is empty");
  }
  SetSizes(m, m.Frame.Width(), m.Frame.Height(), 2540);

  // Starting at the stored header size steps over header fields beyond the ones read here.
  // Numbering begins at 1 because the header is record 0.
  size_t pos = headerSize;
  for (size_t index = 1; b.size() - pos >= 8; ++index) {
    const Cardinal type = Get32(b.data() + pos);
    const Int64 size = Get32(b.data() + pos + 4);
    if (size < 8 || size % 4 != 0)
      Invalid(Format("record %d at offset %d has an invalid size of %d bytes", index, pos, size));
    if (size > Int64(b.size() - pos))
      Invalid(Format("record %d at offset %d (%d bytes) runs past the end of the file", index,
                     pos, size));
    // The end record has passed the same size checks by now; whatever follows it is ignored.
    if (type == EMR_EOF) break;
    if (type == EMR_HEADER) Invalid(Format("record %d is a second header", index));
    m.Records.push_back({type, pos + 8, size_t(size - 8)});
    pos += size_t(size);
  }
}

}  // namespace

void TMetafileParams::Need(size_t offset, size_t count) const {
  if (!Has(offset, count))
    Fail(Format("needs %d bytes at offset %d but has %d", count, offset, size_));
}

// The slice counts its offsets from 0 but keeps the type and index, so an error inside it still
// names the whole record. It is a view and must not outlive the metafile's bytes.
TMetafileParams TMetafileParams::Slice(size_t offset, size_t count) const {
  Need(offset, count);
  return TMetafileParams(data_ + offset, count, type_, index_);
}

Word TMetafileParams::U16(size_t offset) const {
  Need(offset, 2);
  return Get16(data_ + offset);
}
Integer TMetafileParams::I16(size_t offset) const {
  Need(offset, 2);
  return GetI16(data_ + offset);
}
Cardinal TMetafileParams::U32(size_t offset) const {
  Need(offset, 4);
  return Get32(data_ + offset);
}
Integer TMetafileParams::I32(size_t offset) const {
  Need(offset, 4);
  return GetI32(data_ + offset);
}
// The bits are copied unchanged, so a NaN or infinity in the record reaches the caller.
float TMetafileParams::F32(size_t offset) const {
  const Cardinal bits = U32(offset);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
Byte TMetafileParams::U8(size_t offset) const {
  Need(offset, 1);
  return data_[offset];
}

void TMetafileParams::Fail(const std::string& what) const {
  throw EInvalidGraphic(Format("Invalid metafile: record %d (type 0x%.4x) %s", index_, type_, what));
}

TMetafileContent ReadMetafile(std::vector<Byte> bytes) {
  if (Int64(bytes.size()) > kMetafileMaxBytes) Invalid("the file is too large");
  TMetafileContent m;
  m.Bytes = std::move(bytes);
  const std::vector<Byte>& b = m.Bytes;
  // The size test must come first, as it covers the read at offset 40. A file with type 1 but no
  // signature goes on to ReadWmf, which refuses it because its second word is 0, not 9.
  if (b.size() >= kEmfHeaderMin && Get32(b.data()) == EMR_HEADER &&
      Get32(b.data() + 40) == kEmfSignature) {
    m.Kind = TMetafileKind::Emf;
    ReadEmf(m);
  } else {
    m.Kind = TMetafileKind::Wmf;
    ReadWmf(m);
  }
  return m;
}
