// The LZW coder: byte-exact cases, its string table, and its output in
// giflib and in our decoder.
#include <gtest/gtest.h>

#include <deque>

#include "gif/GIFDecoder.h"
#include "gif/GIFEncoder.h"
#include "gif/GIFErrors.h"
#include "lzw_support.h"

using lzwcheck::Bytes;

namespace {

Bytes EncodeLZW(const Bytes& pixels, Integer width, Integer height, Integer codeSize,
                bool interlaced = false, Integer colors = 0) {
  TMemoryStream out;
  TLZWEncoder coder;
  coder.EncodeImage(out, codeSize, width, height, interlaced, pixels.data(),
                    colors ? colors : 1 << codeSize);
  return out.Bytes();
}

// Positions of the clear codes in the code sequence.
std::vector<std::size_t> ClearCodes(const Bytes& data) {
  const auto codes = lzwcheck::ParseCodes(data);
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].value == 1 << data[0]) at.push_back(i);
  return at;
}

// Cells on the probe cycle that runs through cell 1 (the powers of 2).
std::vector<bool> CycleOfOne() {
  std::vector<bool> on(THashTable::CellCount, false);
  for (Integer h = 1; !on[h]; h = ProbeNext(h)) on[h] = true;
  return on;
}

}  // namespace

TEST(LZWEncoder, WritesTheByteExactExamples) {
  struct Case {
    Bytes pixels;
    Bytes data;
  };
  const Case cases[] = {
      // clear 4, 3, end 5, all 3 bits
      {{3}, {0x02, 0x02, 0x5C, 0x01, 0x00}},
      // clear, 1, 6 (the string 1 1), 1 at 3 bits; the end code at 4 bits
      {{1, 1, 1, 1}, {0x02, 0x02, 0x8C, 0x53, 0x00}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodeLZW(c.pixels, static_cast<Integer>(c.pixels.size()), 1, 2), c.data);
}

TEST(LZWEncoder, ProbeSequenceAndEmptyTable) {
  EXPECT_EQ(FirstProbeCell(0), 0);
  EXPECT_EQ(FirstProbeCell(0x12345), (0x12345 ^ 0x1234) % 8009);
  const std::pair<Integer, Integer> steps[] = {{0, 8008}, {8008, 8007}, {4005, 1}, {1, 2}, {4004, 8008}};
  for (auto [from, to] : steps) EXPECT_EQ(ProbeNext(from), to) << from;
  // The coder's quick form of the first cell agrees for every key.
  for (Integer prefix = 0; prefix < 4096; ++prefix)
    for (Integer pixel = 0; pixel < 256; ++pixel)
      ASSERT_EQ(FirstProbeCellOf(prefix, pixel), FirstProbeCell(HashKey(prefix, pixel)))
          << prefix << " " << pixel;
  // The sequence from a cell runs through only 4004 cells.
  const auto cycle = CycleOfOne();
  EXPECT_EQ(std::count(cycle.begin(), cycle.end(), true), 4004);

  THashTable table;
  for (Cardinal key = 0; key < (1u << 20); key += 97) ASSERT_EQ(table.Fetch(key), -1) << key;
  EXPECT_TRUE(table.Store(HashKey(300, 7), 4000));
  EXPECT_EQ(table.Fetch(HashKey(300, 7)), 4000);
  EXPECT_EQ(table.Fetch(HashKey(7, 300)), -1);
  table.Reset();
  EXPECT_EQ(table.Fetch(HashKey(300, 7)), -1);
}

TEST(LZWEncoder, AFullProbeCycleEndsTheSearch) {
  // Fill every cell of the cycle through 1: a search that starts there
  // finds no empty cell and must still end.
  const auto cycle = CycleOfOne();
  THashTable table;
  std::vector<Cardinal> stored;
  for (Cardinal key = 0; stored.size() < 4004; ++key)
    if (cycle[FirstProbeCell(key)]) {
      ASSERT_TRUE(table.Store(key, static_cast<Integer>(stored.size() % 4096)));
      stored.push_back(key);
    }
  Cardinal missing = stored.back() + 1;
  while (!cycle[FirstProbeCell(missing)]) ++missing;
  EXPECT_EQ(table.Fetch(missing), -1);
  EXPECT_FALSE(table.Store(missing, 1));
  for (std::size_t i = 0; i < stored.size(); i += 50)
    EXPECT_EQ(table.Fetch(stored[i]), static_cast<Integer>(i % 4096));
  // Keys that start on the other cycle still find room.
  Cardinal other = 0;
  while (cycle[FirstProbeCell(other)] || FirstProbeCell(other) == 0) ++other;
  EXPECT_TRUE(table.Store(other, 9));
  EXPECT_EQ(table.Fetch(other), 9);
}

TEST(LZWEncoder, PixelsThatFillAProbeCycleGetAClearCodeInsteadOfAHang) {
  // With 4 colours, choose pixels so that every string the coder stores has
  // a key whose probe sequence is the cycle through 1, until that cycle is
  // full; the coder's string table is followed here as a trie.
  const auto cycle = CycleOfOne();
  std::vector<Bytes> strings = {{0}, {1}, {2}, {3}, {}, {}};
  std::deque<std::pair<int, int>> open[4];   // edges on the cycle, per first value
  auto addEdges = [&](int code) {
    for (int c = 0; c < 4; ++c)
      if (cycle[FirstProbeCell(HashKey(code, c))])
        open[strings[static_cast<std::size_t>(code)][0]].push_back({code, c});
  };
  for (int literal = 0; literal < 4; ++literal) addEdges(literal);
  Bytes pixels = {0};
  int current = 0;  // the literal the coder's next string starts with
  int stored = 0;
  while (stored < 4004) {
    ASSERT_FALSE(open[current].empty()) << stored;
    const auto [code, c] = open[current].front();
    open[current].pop_front();
    const Bytes& path = strings[static_cast<std::size_t>(code)];
    pixels.insert(pixels.end(), path.begin() + 1, path.end());
    pixels.push_back(static_cast<Byte>(c));
    const int made = static_cast<int>(strings.size());
    Bytes longer = path;
    longer.push_back(static_cast<Byte>(c));
    strings.push_back(longer);
    addEdges(made);
    ++stored;
    current = c;
  }
  // Ordinary pixels: about every second new string starts on the full cycle.
  const Bytes tail = lzwcheck::RandomPixels(3000, 2, 3);
  pixels.insert(pixels.end(), tail.begin(), tail.end());
  const int width = static_cast<int>(pixels.size());

  const Bytes data = EncodeLZW(pixels, width, 1, 2);
  // The second clear code comes long before code 4095 was needed.
  const auto clears = ClearCodes(data);
  ASSERT_GE(clears.size(), 2u);
  EXPECT_LT(clears[1] - clears[0], 4095u - 6u);
  lzwcheck::ExpectBothDecode(data, pixels, width, 1, 2, false, "cycle");
}

TEST(LZWEncoder, LongVariedDataReachesTwelveBitsAndStartsANewTableBeforeCode4095) {
  const int width = 400, height = 300;
  const Bytes pixels = lzwcheck::RandomPixels(width * height, 8, 11);
  const Bytes data = EncodeLZW(pixels, width, height, 8);
  const auto codes = lzwcheck::ParseCodes(data);
  const auto clears = ClearCodes(data);
  ASSERT_GE(clears.size(), 3u);
  // After a clear code: one code without a new entry, then one new entry
  // per code for 258 .. 4094.
  EXPECT_EQ(clears[1] - clears[0] - 1, 1u + (4094u - 258u + 1u));
  EXPECT_EQ(codes[clears[1] - 1].bits, 12);
  EXPECT_EQ(codes[clears[1]].bits, 12);
  EXPECT_EQ(codes[clears[1] + 1].bits, 9);
  lzwcheck::ExpectBothDecode(data, pixels, width, height, 8, false, "random 8 bits");
}

TEST(LZWEncoder, GiflibAndOurDecoderReadItsOutput) {
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{1, 1}, {2, 3}, {13, 7}, {64, 40}, {333, 101}};
  for (int bits = 1; bits <= 8; ++bits)
    for (const Shape& s : shapes)
      for (int pattern = 0; pattern < 3; ++pattern)
        for (bool interlaced : {false, true}) {
          const int count = s.width * s.height;
          const Bytes pixels = pattern == 0   ? lzwcheck::RandomPixels(count, bits, count)
                               : pattern == 1 ? lzwcheck::RunPixels(count, bits, 30, count)
                                              : lzwcheck::GradientPixels(s.width, s.height, bits);
          const Bytes data =
              EncodeLZW(pixels, s.width, s.height, std::max(bits, 2), interlaced, 1 << bits);
          lzwcheck::ExpectBothDecode(data, pixels, s.width, s.height, bits, interlaced,
                           std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                               std::to_string(s.height) + " pattern " + std::to_string(pattern) +
                               (interlaced ? " interlaced" : ""));
        }
}

TEST(LZWEncoder, OutputIsNoLargerThanGiflibs) {
  // The same hashed LZW with the same clear point: within 1 % of giflib.
  const int width = 320, height = 240;
  for (int bits : {2, 4, 8})
    for (int pattern = 0; pattern < 3; ++pattern) {
      const Bytes pixels = pattern == 0   ? lzwcheck::RandomPixels(width * height, bits, 1)
                           : pattern == 1 ? lzwcheck::RunPixels(width * height, bits, 20, 2)
                                          : lzwcheck::GradientPixels(width, height, bits);
      const double ours = static_cast<double>(EncodeLZW(pixels, width, height, bits).size());
      const double theirs =
          static_cast<double>(lzwcheck::GiflibEncode(pixels, width, height, bits, false).size());
      EXPECT_LE(ours, theirs * 1.01) << bits << " bits, pattern " << pattern;
    }
}

TEST(LZWEncoder, LongRunsGiveGiflibsBytes) {
  // Runs of one value are matched a whole run string at a time; the codes
  // must be those of the pixel-by-pixel coder, which giflib shares.
  struct Case {
    const char* what;
    int width, height, bits, maxRun;
    bool interlaced;
  };
  const Case cases[] = {
      {"short runs, 2 bits", 97, 61, 2, 6, false},
      {"runs of up to 40, 4 bits", 200, 150, 4, 40, false},
      {"runs of up to 700, 8 bits", 640, 120, 8, 700, false},
      {"runs longer than a row, interlaced", 90, 77, 8, 400, true},
      {"one value, many table clears", 640, 480, 8, 0, false},
      {"one value, 1 bit, interlaced", 33, 45, 1, 0, true},
      // Run strings of one value up to the last code, then a clear code.
      {"one value, long enough to fill the table", 4000, 2000, 8, 0, false},
  };
  for (const Case& c : cases) {
    const int count = c.width * c.height;
    const Bytes pixels = c.maxRun > 0 ? lzwcheck::RunPixels(count, c.bits, c.maxRun, 7)
                                      : Bytes(static_cast<std::size_t>(count), 1);
    EXPECT_EQ(EncodeLZW(pixels, c.width, c.height, std::max(c.bits, 2), c.interlaced, 1 << c.bits),
              lzwcheck::GiflibEncode(pixels, c.width, c.height, c.bits, c.interlaced))
        << c.what;
  }
  // Runs that follow varied pixels, so run strings and others interleave.
  Bytes mixed;
  for (int i = 0; mixed.size() < 300000; ++i) {
    const Bytes noise = lzwcheck::RandomPixels(i % 50, 8, static_cast<std::uint32_t>(i));
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), static_cast<std::size_t>((i * 37) % 900), static_cast<Byte>(i % 3));
  }
  const int width = 500, height = static_cast<int>(mixed.size() / 500);
  mixed.resize(static_cast<std::size_t>(width) * height);
  EXPECT_EQ(EncodeLZW(mixed, width, height, 8), lzwcheck::GiflibEncode(mixed, width, height, 8, false));
}
