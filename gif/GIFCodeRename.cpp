#include "gif/GIFCodeRename.h"

#include <algorithm>
#include <array>

namespace {

constexpr Integer kTableSize = 4096;

// The data bytes of the sub-blocks joined into one field of bits, least
// significant bit first, where a code of at most 12 bits is read and
// written in place through the three bytes that hold it.
class TCodeField {
public:
  // Two bytes of room behind the data, so that the three bytes are there.
  explicit TCodeField(std::vector<Byte> bytes) : bits_(Int64(bytes.size()) * 8), bytes_(std::move(bytes)) {
    bytes_.resize(bytes_.size() + 2);
  }

  Int64 Bits() const { return bits_; }
  Integer Read(Int64 at, Integer width) const {
    return Integer((Window(at) >> (at & 7)) & ((1u << width) - 1));
  }
  void Write(Int64 at, Integer width, Integer code) {
    const Cardinal mask = ((1u << width) - 1) << (at & 7);
    const Cardinal window = (Window(at) & ~mask) | ((Cardinal(code) << (at & 7)) & mask);
    Byte* p = &bytes_[size_t(at >> 3)];
    for (Integer i = 0; i < 3; ++i) p[i] = Byte(window >> (8 * i));
  }
  const std::vector<Byte>& Bytes() const { return bytes_; }

private:
  Cardinal Window(Int64 at) const {
    const Byte* p = &bytes_[size_t(at >> 3)];
    return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
  }

  Int64 bits_;
  std::vector<Byte> bytes_;
};

// Calls fn(offset, length) for each sub-block's data bytes up to the
// terminator or the end of the data.
template <class Fn>
void ForBlocks(const std::vector<Byte>& data, Fn fn) {
  for (size_t at = 1; at < data.size() && data[at] != 0; at += size_t(data[at]) + 1)
    fn(at + 1, std::min(size_t(data[at]), data.size() - at - 1));
}

}  // namespace

bool RenameLiterals(std::vector<Byte>& data, Int64 count, const TColorIndexMap& map) {
  if (data.empty() || data[0] < 1 || data[0] > 8) return false;
  std::vector<Byte> joined;
  ForBlocks(data, [&](size_t at, size_t n) { joined.insert(joined.end(), data.begin() + Int64(at), data.begin() + Int64(at + n)); });
  TCodeField field(std::move(joined));

  // The decoder's reading of the codes: their widths and the length of the
  // string each one spells.
  const Integer clear = 1 << data[0], end = clear + 1;
  std::array<Integer, kTableSize> lengths{};
  Integer width = 0, next = 0, limit = 0;
  Integer previous = 0;  // length of the last string; 0 right after a clear code
  auto reset = [&] {
    width = data[0] + 1;
    next = clear + 2;
    limit = 2 * clear;
    previous = 0;
  };
  reset();
  for (Int64 at = 0, left = count; left > 0 && at + width <= field.Bits();) {
    const Int64 here = at;
    const Integer code = field.Read(here, width);
    at += width;  // before a clear code or a new entry changes the width
    if (code == clear) {
      reset();
      continue;
    }
    if (code == end) break;
    Integer length;
    if (code < clear) {
      if (map[size_t(code)] >= clear) return false;
      field.Write(here, width, map[size_t(code)]);
      length = 1;
    } else if (previous == 0) {
      return false;  // the first code after a clear code must be a literal
    } else if (code < next) {
      length = lengths[size_t(code)];
    } else if (code == next) {
      length = previous + 1;
    } else {
      return false;
    }
    // Every code but the first after a clear code defines the next entry;
    // the width used for the next code follows it.
    if (previous != 0 && next < kTableSize) {
      lengths[size_t(next)] = previous + 1;
      if (++next >= limit && limit < kTableSize) {
        limit *= 2;
        ++width;
      }
    }
    previous = length;
    left -= length;
  }

  // Back into the sub-blocks, which keep their cuts.
  size_t from = 0;
  ForBlocks(data, [&](size_t at, size_t n) {
    std::copy_n(field.Bytes().begin() + Int64(from), n, data.begin() + Int64(at));
    from += n;
  });
  return true;
}
