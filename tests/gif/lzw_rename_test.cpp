// Renaming the literals of image data: the renamed data decodes, with
// giflib and with our decoder, to the renumbered pixels in exactly as many
// bytes; data that cannot be renamed exactly is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "gif/GIFCodeRename.h"
#include "lzw_support.h"

using lzwcheck::Bytes;
using lzwcheck::PackCodes;
using lzwcheck::WithWidths;

namespace {

// A random renumbering of the values below 2^bits; the others stay.
TColorIndexMap Shuffled(int bits, std::uint32_t seed) {
  TColorIndexMap map;
  std::iota(map.begin(), map.end(), 0);
  std::mt19937 random(seed);
  std::shuffle(map.begin(), map.begin() + (1 << bits), random);
  return map;
}

Bytes Mapped(Bytes pixels, const TColorIndexMap& map) {
  for (auto& p : pixels) p = map[p];
  return pixels;
}

}  // namespace

// Data of every code size from giflib, long enough to fill the string table
// and clear it, cut into sub-blocks of many sizes and interlaced, and data
// whose strings grow to the full table.
TEST(LZWRename, RenamedDataDecodesToTheRenumberedPixels) {
  struct Case {
    const char* name;
    Bytes pixels;
    int width, height, bits;
    bool interlaced;
    int blockSize;  // 0: as coded
  };
  std::vector<Case> cases;
  for (int bits = 1; bits <= 8; ++bits) {
    cases.push_back({"random", lzwcheck::RandomPixels(64 * 48, bits, std::uint32_t(bits)), 64, 48, bits, false, 0});
    cases.push_back({"runs", lzwcheck::RunPixels(200 * 150, bits, 30, std::uint32_t(bits)), 200, 150, bits, true, 0});
    cases.push_back({"gradient", lzwcheck::GradientPixels(300, 200, bits), 300, 200, bits, false, 7});
    cases.push_back({"one row", lzwcheck::RandomPixels(5, bits, 3), 5, 1, bits, false, 1});
  }
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + ", " + std::to_string(c.bits) + " bits";
    SCOPED_TRACE(what);
    Bytes data = lzwcheck::GiflibEncode(c.pixels, c.width, c.height, c.bits, c.interlaced);
    if (c.blockSize > 0) data = lzwcheck::Recut(data, c.blockSize);
    const TColorIndexMap map = Shuffled(std::max(c.bits, 2), std::uint32_t(c.bits * 31 + c.width));
    Bytes renamed = data;
    ASSERT_TRUE(RenameLiterals(renamed, Int64(c.width) * c.height, map));
    EXPECT_EQ(renamed.size(), data.size());
    lzwcheck::ExpectBothDecode(renamed, Mapped(c.pixels, map), c.width, c.height, std::max(c.bits, 2),
                               c.interlaced, what);
  }
  // Strings one value longer each time, up to the full table, cleared and
  // again: every width and a table that stops growing.
  const Int64 count = 3'000'000;
  const Bytes filling = lzwcheck::FillingData(count);
  TColorIndexMap swap;
  std::iota(swap.begin(), swap.end(), 0);
  std::swap(swap[0], swap[3]);
  Bytes renamed = filling;
  ASSERT_TRUE(RenameLiterals(renamed, count, swap));
  EXPECT_EQ(renamed.size(), filling.size());
  lzwcheck::ExpectBothDecode(renamed, Bytes(size_t(count), 3), 1000, 3000, 2, false, "filling data");
}

// What cannot be renamed exactly is refused and the data stays as it was.
TEST(LZWRename, DataThatCannotBeRenamedStays) {
  TColorIndexMap outside;
  std::iota(outside.begin(), outside.end(), 0);
  std::swap(outside[1], outside[200]);
  TColorIndexMap inside;
  std::iota(inside.begin(), inside.end(), 0);
  std::swap(inside[0], inside[1]);
  struct Case {
    const char* name;
    Bytes data;
    const TColorIndexMap& map;
  };
  // Code size 2: clear 4, end 5, the first free code 6.
  const Case cases[] = {
      {"a literal renamed beyond the code size", PackCodes(2, WithWidths(2, {4, 1, 0, 5})), outside},
      {"a string code first after a clear code", PackCodes(2, WithWidths(2, {4, 6, 1, 5})), inside},
      {"a code beyond the one being defined", PackCodes(2, WithWidths(2, {4, 1, 0, 0, 10, 5})), inside},
      {"code size 0", Bytes{0, 1, 0x00, 0}, inside},
      {"code size 9", Bytes{9, 2, 0x00, 0x02, 0}, inside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = c.data;
    EXPECT_FALSE(RenameLiterals(data, 4, c.map));
    EXPECT_EQ(data, c.data);
  }
}

// Only the codes of the picture are renamed: a literal read after its last
// pixel may be one that the renumbering cannot give.
TEST(LZWRename, CodesBehindThePictureStay) {
  TColorIndexMap outside;
  std::iota(outside.begin(), outside.end(), 0);
  std::swap(outside[2], outside[200]);
  const Bytes data = PackCodes(2, WithWidths(2, {4, 1, 0, 2, 5}));
  Bytes renamed = data;
  ASSERT_TRUE(RenameLiterals(renamed, 2, outside));
  EXPECT_EQ(renamed, data);
}
