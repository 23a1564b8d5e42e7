// The run-length coder: its code sequences, its arithmetic, and its output
// in giflib and in our decoder.
#include <gtest/gtest.h>

#include "gif/GIFRLEEncoder.h"
#include "lzw_support.h"

using lzwcheck::Bytes;
using lzwcheck::Code;

namespace {

// The coder is told 1 << codeSize colours, so code size 2 means 4. Pixels are in rows from top to
// bottom even for an interlaced frame.
Bytes EncodeRLE(const Bytes& pixels, Integer width, Integer height, Integer codeSize,
                bool interlaced = false) {
  TMemoryStream out;
  TRLEEncoder coder;
  coder.EncodeImage(out, codeSize, width, height, interlaced, pixels.data(), 1 << codeSize);
  return out.Bytes();
}

Bytes Repeat(std::initializer_list<std::pair<int, int>> runs) {
  Bytes pixels;
  for (auto [value, count] : runs) pixels.insert(pixels.end(), count, static_cast<Byte>(value));
  return pixels;
}

// Gives text such as 4/3 for code 4 in 3 bits, so that a failed comparison prints both sequences
// with their widths.
std::string Show(const std::vector<Code>& codes) {
  std::string s;
  for (const Code& c : codes) s += std::to_string(c.value) + "/" + std::to_string(c.bits) + " ";
  return s;
}

}  // namespace

TEST(RLEEncoder, WritesTheCodeSequencesOfItsExamples) {
  struct Case {
    const char* name;
    Bytes pixels;
    std::vector<Code> codes;
  };
  // In code size 2 clear is 4, end is 5 and the first free code is 6. For ten equal pixels, 1
  // stands for one copy, 6 for two, 7 for three and 8 for four, which adds up to 10.
  const Case cases[] = {
      // 1 + 2 + 3 + 4 copies; the code count reaches the first widening with code 7.
      {"ten equal pixels", Repeat({{1, 10}}), {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {8, 4}, {5, 4}}},
      {"one pixel", {2}, {{4, 3}, {2, 3}, {5, 3}}},
      {"runs of one", {1, 2, 1, 2}, {{4, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 4}, {5, 4}}},
      // 5 copies as 1, 2, 2 (table of 3); then 7 as 3 + 3 + 1 from the table.
      {"a run spelled from the table",
       Repeat({{1, 5}, {2, 1}, {1, 7}}),
       {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {2, 4}, {7, 4}, {7, 4}, {1, 4}, {5, 4}}},
  };
  for (const Case& c : cases) {
    const Bytes data = EncodeRLE(c.pixels, static_cast<Integer>(c.pixels.size()), 1, 2);
    // The widths come from the decoder's rule, not from the coder, so a code written too narrow or
    // too wide shifts the bits behind it and shows up here.
    const auto codes = lzwcheck::ParseCodes(data);
    EXPECT_EQ(Show(codes), Show(c.codes)) << c.name;
    // The packing of exactly these codes.
    EXPECT_EQ(data, lzwcheck::PackCodes(2, c.codes)) << c.name;
  }
}

TEST(RLEEncoder, ClearsAfterNineLiteralsOfSmallCodeSizes) {
  Bytes pixels;
  for (int i = 0; i < 40; ++i) pixels.push_back(static_cast<Byte>(1 + i % 2));
  const auto codes = lzwcheck::ParseCodes(EncodeRLE(pixels, 40, 1, 2));
  // clear, 9 literals, clear, 9 literals, ...; widths restart at 3 bits.
  std::size_t literals = 0;
  // Starts behind the opening clear code and stops before the end code, so codes[i + 1] exists.
  // Whatever is not 4 counts as a literal.
  for (std::size_t i = 1; i + 1 < codes.size(); ++i) {
    if (codes[i].value == 4) {
      EXPECT_EQ(literals, 9u) << i;
      EXPECT_EQ(codes[i + 1].bits, 3);
      literals = 0;
    } else {
      ++literals;
    }
  }
  // 40 pixels make four groups of 9 and a rest of 4 before the end code.
  EXPECT_EQ(literals, 40u % 9u);
}

// With each code one copy longer than the last, k codes cover k(k + 1) / 2 pixels: 1413 codes
// reach 998,991 and 1414 reach 1,000,405. Clear and end codes come on top, so the bounds leave
// some room around 1416.
TEST(RLEEncoder, ALargeFrameOfOneValueTakesFewCodes) {
  const Bytes pixels(1000 * 1000, 3);
  const Bytes data = EncodeRLE(pixels, 1000, 1000, 2);
  const auto codes = lzwcheck::ParseCodes(data);
  EXPECT_GT(codes.size(), 1300u);
  EXPECT_LT(codes.size(), 1500u);
  for (const Code& c : codes) EXPECT_LE(c.bits, 12);
  Bytes theirs;
  std::string error;
  ASSERT_TRUE(lzwcheck::GiflibDecode(data, 1000, 1000, 2, false, theirs, error)) << error;
  EXPECT_EQ(theirs, pixels);
}

// The root is rounded down: 99 gives 9, and 2^40 - 1, one short of a square, gives 2^20 - 1. In
// the costs, n codes cover at most 1 + 2 + ... + n copies before the count starts again at one:
// for n = 3, 6 copies take 3 codes, 12 take 6 and 13 take 7.
TEST(RLEEncoder, Arithmetic) {
  const std::pair<Int64, Int64> roots[] = {{0, 0},   {1, 1},  {2, 1},       {3, 1},
                                           {4, 2},   {8, 2},  {9, 3},       {99, 9},
                                           {100, 10}, {101, 10}, {1 << 30, 1 << 15}, {(Int64(1) << 40) - 1, (1 << 20) - 1}};
  for (auto [x, r] : roots) EXPECT_EQ(IntegerRoot(x), r) << x;
  struct Cost {
    Int64 count, n, codes;
  };
  const Cost costs[] = {{1, 4089, 1},  {3, 4089, 2},  {4, 4089, 3}, {10, 4089, 4},
                        {11, 4089, 5}, {6, 3, 3},     {7, 3, 4},    {12, 3, 6},
                        {13, 3, 7},    {0, 3, 0}};
  for (const Cost& c : costs) EXPECT_EQ(TRLEEncoder::RunCodeCost(c.count, c.n), c.codes) << c.count << " " << c.n;
}

TEST(RLEEncoder, GiflibAndOurDecoderReadItsOutputForEveryCodeSize) {
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{1, 1}, {7, 3}, {64, 33}, {250, 200}};
  for (int bits = 1; bits <= 8; ++bits)
    for (const Shape& s : shapes)
      for (int pattern = 0; pattern < 4; ++pattern)
        for (bool interlaced : {false, true}) {
          const int count = s.width * s.height;
          Bytes pixels;
          switch (pattern) {
            case 0: pixels = lzwcheck::RandomPixels(count, bits, count); break;
            case 1: pixels = lzwcheck::RunPixels(count, bits, 6, count); break;
            case 2: pixels = lzwcheck::RunPixels(count, bits, 3000, count); break;
            default: pixels = lzwcheck::RunPixels(count, 1, 200, count); break;  // long runs of two values
          }
          const std::string what = std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                                   std::to_string(s.height) + " pattern " + std::to_string(pattern) +
                                   (interlaced ? " interlaced" : "");
          // One-bit pixels are coded in code size 2, the smallest that GIF image data uses.
          const Bytes data = EncodeRLE(pixels, s.width, s.height, std::max(bits, 2), interlaced);
          lzwcheck::ExpectBothDecode(data, pixels, s.width, s.height, std::max(bits, 2), interlaced,
                                     what);
          for (const Code& c : lzwcheck::ParseCodes(data)) ASSERT_LE(c.bits, 12) << what;
        }
}
