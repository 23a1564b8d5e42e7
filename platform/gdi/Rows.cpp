// Reading and writing pixel rows of every layout as colours or raw values,
// and converting whole surfaces between layouts.
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiObjects.h"

namespace {
// One colour channel of a 16- or 32-bit layout, described by its mask.
struct Channel {
  // Position of the channel's lowest bit and its width in bits. A zero mask leaves both at 0, and
  // Read and Write then give 0 for the channel.
  int shift = 0;
  int bits = 0;
  explicit Channel(DWORD mask) {
    if (mask) {
      // Counting the set bits gives the width only when they are contiguous: 0x7E0 gives shift 5
      // and bits 6.
      shift = std::countr_zero(mask);
      bits = std::popcount(mask);
    }
  }
  Byte Read(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    // Shifting 1u by 32 is undefined, so a full 32-bit mask takes 0u - 1u, which is all ones.
    std::uint32_t v = (pixel >> shift) & ((bits >= 32 ? 0u : (1u << bits)) - 1u);
    if (bits >= 8) return Byte(v >> (bits - 8));
    // Replicate the high bits into the low ones (5 bits 11111 -> 255).
    std::uint32_t c = v << (8 - bits);
    // Each pass fills `bits` more places. The 5-bit value 10000 starts as 10000000 and becomes
    // 10000100, or 132; a 1-bit channel needs seven passes to reach 0 or 255.
    for (int filled = bits; filled < 8; filled += bits) c |= c >> bits;
    return Byte(c);
  }
  std::uint32_t Write(Byte c) const {
    if (bits == 0) return 0;
    // Narrow channels drop low bits without rounding, so a value expanded by Read comes back
    // unchanged: 132 >> 3 is 16 again. Wider ones get zeros below, so 255 in 10 bits becomes 1020.
    std::uint32_t v = bits >= 8 ? (std::uint32_t(c) << (bits - 8)) : (std::uint32_t(c) >> (8 - bits));
    return v << shift;
  }
};

struct Channels {
  Channel r, g, b;
  explicit Channels(const Surface& s) : r(s.masks[0]), g(s.masks[1]), b(s.masks[2]) {}
  Bgrx Read(std::uint32_t pixel) const {
    return (Bgrx(r.Read(pixel)) << 16) | (Bgrx(g.Read(pixel)) << 8) | b.Read(pixel);
  }
  std::uint32_t Write(Bgrx c) const {
    // Bits outside the three masks come out as zero.
    return r.Write(Byte(c >> 16)) | g.Write(Byte(c >> 8)) | b.Write(Byte(c));
  }
};

bool StandardBgrx(const Surface& s) {
  // With these masks the low 24 bits of a pixel already are the colour, so callers can skip the
  // channel shifts.
  return s.masks[0] == 0xFF0000 && s.masks[1] == 0xFF00 && s.masks[2] == 0xFF;
}

std::uint32_t Load32(const Byte* p) {
  // Assembling the value from bytes makes it independent of the host's byte order and of the row's
  // alignment.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
void Store32(Byte* p, std::uint32_t v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
  p[2] = Byte(v >> 16);
  p[3] = Byte(v >> 24);
}

}  // namespace

Bgrx ValueColor(const Surface& s, std::uint32_t v) {
  if (s.Indexed()) return v < 256 ? s.table[v] : kBlack;
  if (s.bpp == 24) return v & 0xFFFFFF;
  return Channels(s).Read(v);
}

std::uint32_t ColorValue(const Surface& s, Bgrx c) {
  if (s.Indexed()) return static_cast<std::uint32_t>(NearestColorIndex(s.table, s.tableCount, c));
  if (s.bpp == 24) return c & 0xFFFFFF;
  return Channels(s).Write(c);
}

PixelCodec::PixelCodec(const Surface& s)
    : kind_(s.Indexed() ? Kind::Indexed
            : s.bpp == 24 ? Kind::Bgr24
            : s.bpp == 32 && StandardBgrx(s) ? Kind::Bgrx32
                                             : Kind::Masked),
      table_(s.table),
      matcher_(s.table, s.tableCount) {
  // Color and Value use these only for the masked kind; the other kinds never look at the masks.
  for (int i = 0; i < 3; ++i) {
    const Channel c(s.masks[i]);
    shift_[i] = c.shift, bits_[i] = c.bits;
  }
}

Bgrx PixelCodec::Color(std::uint32_t v) const {
  switch (kind_) {
    case Kind::Indexed: return v < 256 ? table_[v] : kBlack;
    case Kind::Bgr24:
    // The mask drops the fourth byte of a 32-bit pixel, which is not part of the colour.
    case Kind::Bgrx32: return v & 0xFFFFFF;
    default: break;
  }
  Bgrx c = 0;
  for (int i = 0; i < 3; ++i) {
    Channel ch(0);
    ch.shift = shift_[i], ch.bits = bits_[i];
    // Red is read first and pushed up by the next two passes, ending in bits 16 to 23.
    c = (c << 8) | ch.Read(v);
  }
  return c;
}

std::uint32_t PixelCodec::Value(Bgrx c) {
  switch (kind_) {
    case Kind::Indexed: return matcher_.Match(c);
    case Kind::Bgr24:
    case Kind::Bgrx32: return c & 0xFFFFFF;
    default: break;
  }
  std::uint32_t v = 0;
  for (int i = 0; i < 3; ++i) {
    Channel ch(0);
    ch.shift = shift_[i], ch.bits = bits_[i];
    v |= ch.Write(Byte(c >> (16 - 8 * i)));
  }
  return v;
}

// Nothing is clipped here: the caller must keep x0 .. x0 + count - 1 inside the row and give `out`
// room for count colours.
void ReadColors(const Surface& s, Integer y, Integer x0, Integer count, Bgrx* out) {
  const Byte* row = s.Row(y);
  switch (s.bpp) {
    case 8:
      for (Integer i = 0; i < count; ++i) out[i] = s.table[row[x0 + i]];
      return;
    case 24:
      row += 3 * x0;
      for (Integer i = 0; i < count; ++i, row += 3)
        out[i] = Bgrx(row[0]) | (Bgrx(row[1]) << 8) | (Bgrx(row[2]) << 16);
      return;
    case 32:
      if (StandardBgrx(s)) {
        row += 4 * x0;
        for (Integer i = 0; i < count; ++i, row += 4) out[i] = Load32(row) & 0xFFFFFF;
        return;
      }
      // 32-bit pixels with other masks go on to the channel path at the end.
      break;
    default: break;
  }
  if (s.Indexed()) {
    for (Integer i = 0; i < count; ++i) out[i] = s.table[RowValue(s.bpp, row, x0 + i)];
    return;
  }
  const Channels channels(s);
  for (Integer i = 0; i < count; ++i) out[i] = channels.Read(RowValue(s.bpp, row, x0 + i));
}

// A caller writing many rows can pass its own matcher to use it for all of them; it must have been
// built for this surface's table, since its results are stored as indices.
void WriteColors(const Surface& s, Integer y, Integer x0, Integer count, const Bgrx* in,
                 ColorMatcher* matcher) {
  Byte* row = s.Row(y);
  if (s.Indexed()) {
    ColorMatcher local(s.table, s.tableCount);
    ColorMatcher& m = matcher ? *matcher : local;
    if (s.bpp == 8) {
      for (Integer i = 0; i < count; ++i) row[x0 + i] = m.Match(in[i]);
    } else {
      for (Integer i = 0; i < count; ++i) SetRowValue(s.bpp, row, x0 + i, m.Match(in[i]));
    }
    return;
  }
  if (s.bpp == 24) {
    row += 3 * x0;
    for (Integer i = 0; i < count; ++i, row += 3) {
      row[0] = Byte(in[i]);
      row[1] = Byte(in[i] >> 8);
      row[2] = Byte(in[i] >> 16);
    }
    return;
  }
  if (s.bpp == 32 && StandardBgrx(s)) {
    row += 4 * x0;
    // The fourth byte is always stored as zero.
    for (Integer i = 0; i < count; ++i, row += 4) Store32(row, in[i] & 0xFFFFFF);
    return;
  }
  const Channels channels(s);
  for (Integer i = 0; i < count; ++i) SetRowValue(s.bpp, row, x0 + i, channels.Write(in[i]));
}

// ---------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------
namespace {
bool SameLayout(const Surface& a, const Surface& b) {
  if (a.bpp != b.bpp) return false;
  // At the other depths the masks play no part in the comparison.
  if (a.bpp == 16 || a.bpp == 32) return std::memcmp(a.masks, b.masks, sizeof(a.masks)) == 0;
  return true;
}

bool TableCarriesOver(const Surface& src, const Surface& dst) {
  // Indices can be kept when they fit the destination's depth and its table starts with the
  // source's entries, as when a 16-entry table opens a 256-entry one.
  return src.Indexed() && dst.Indexed() && dst.bpp >= src.bpp &&
         src.tableCount <= dst.tableCount &&
         std::memcmp(src.table, dst.table, sizeof(Bgrx) * size_t(src.tableCount)) == 0;
}
}  // namespace

bool ValuesCarryOver(const Surface& src, const Surface& dst) {
  // This flag is checked only here; RowConverter chooses its mode from depth, masks and tables.
  if (src.monoDevice != dst.monoDevice) return false;
  return src.Indexed() ? TableCarriesOver(src, dst) : SameLayout(src, dst);
}

RowConverter::RowConverter(const Surface& src, const Surface& dst)
    : src_(src), dst_(dst), matcher_(dst.table, dst.tableCount) {
  width_ = std::min(src.width, dst.width);
  if (TableCarriesOver(src, dst))
    mode_ = SameLayout(src, dst) ? Mode::Raw : Mode::Indices;
  else if (!src.Indexed() && SameLayout(src, dst))
    mode_ = Mode::Raw;
  else
    mode_ = Mode::Colors;
  // Only the colour path needs this buffer, which is sized once and reused for every row.
  if (mode_ == Mode::Colors) colors_.resize(size_t(width_));
}

void RowConverter::Convert(const Byte* srcRow, Byte* dstRow) {
  switch (mode_) {
    case Mode::Raw: {
      // Ten pixels at 1 bit make 10 bits: one whole byte is copied, 2 bits remain and `keep` is
      // 0x3F. The product is taken in 64 bits so that wide rows don't overflow.
      const Int64 bits = Int64(width_) * src_.bpp;
      std::memcpy(dstRow, srcRow, size_t(bits / 8));
      if (bits % 8) {
        // Keep the bits of the destination byte beyond the last pixel.
        const Byte keep = Byte(0xFF >> (bits % 8));
        dstRow[bits / 8] = Byte((srcRow[bits / 8] & ~keep) | (dstRow[bits / 8] & keep));
      }
      return;
    }
    case Mode::Indices:
      for (Integer x = 0; x < width_; ++x)
        SetRowValue(dst_.bpp, dstRow, x, RowValue(src_.bpp, srcRow, x));
      return;
    case Mode::Colors: {
      // One-row views let ReadColors and WriteColors work on bare row pointers: with height 1 and
      // top-down order, row 0 is the row passed in.
      Surface srcView = src_;
      // The cast is harmless because ReadColors only reads through this view.
      srcView.bits = const_cast<Byte*>(srcRow);
      srcView.height = 1;
      srcView.topDown = true;
      Surface dstView = dst_;
      dstView.bits = dstRow;
      dstView.height = 1;
      dstView.topDown = true;
      ReadColors(srcView, 0, 0, width_, colors_.data());
      WriteColors(dstView, 0, 0, width_, colors_.data(), &matcher_);
      return;
    }
  }
}

void ConvertSurface(const Surface& src, const Surface& dst) {
  RowConverter converter(src, dst);
  // Only the overlap from row 0 and column 0 is converted, without scaling; destination pixels
  // beyond it keep their contents.
  const Integer height = std::min(src.height, dst.height);
  for (Integer y = 0; y < height; ++y) converter.Convert(src.Row(y), dst.Row(y));
}
