// Reading image data: the decoder against byte-exact cases, against giflib,
// and on damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <utility>

#include "gif/GIFDecoder.h"
#include "gif/GIFErrors.h"
#include "PieceStream.h"
#include "lzw_support.h"

using lzwcheck::Bytes;
using lzwcheck::Code;
using lzwcheck::PackCodes;
using lzwcheck::WithWidths;

namespace {

// Marks the end of the image data in a stream, so a test sees where the
// decoder left the stream.
constexpr Byte kMarker = 0x3B;

struct Decoded {
  Bytes pixels;
  std::vector<std::string> warnings;
  Int64 position = 0;  // where the stream stands afterwards
  Int64 size = 0;
};

template <class Stream>
Decoded DecodeFrom(const Bytes& bytes, Integer width, Integer height, bool interlaced, Byte fill) {
  Stream stream(bytes);
  Decoded result;
  result.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xEE);
  DecodeData(stream, result.pixels.data(), width, height, interlaced, fill,
             [&result](Byte severity, const std::string& message) {
               EXPECT_EQ(severity, gsWarning);
               result.warnings.push_back(message);
             });
  result.position = stream.Position();
  result.size = stream.Size();
  return result;
}

// The data decoded from memory, which the decoder takes in place; read
// piece by piece it must decode the same and leave the stream in the same
// place.
Decoded Decode(const Bytes& data, Integer width, Integer height, bool interlaced = false,
               Byte fill = 0, bool marker = true) {
  Bytes bytes = data;
  if (marker) bytes.push_back(kMarker);
  const Decoded result = DecodeFrom<TMemoryStream>(bytes, width, height, interlaced, fill);
  const Decoded pieces = DecodeFrom<TPieceStream>(bytes, width, height, interlaced, fill);
  EXPECT_EQ(pieces.pixels, result.pixels) << "read piece by piece";
  EXPECT_EQ(pieces.warnings, result.warnings) << "read piece by piece";
  EXPECT_EQ(pieces.position, result.position) << "read piece by piece";
  return result;
}

// Right behind the terminator: the marker is the next byte.
void ExpectBehindImageData(const Decoded& d) { EXPECT_EQ(d.position, d.size - 1); }

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(GIFDecoder, DecodesTheSmallExamples) {
  struct Case {
    const char* name;
    std::vector<Code> codes;
    Integer width, height;
    Bytes pixels;
  };
  const Case cases[] = {
      // The step that fills slot 7 makes the next code 8: from then on 4 bits.
      {"widening", {{4, 3}, {1, 3}, {2, 3}, {2, 3}, {2, 4}, {5, 4}}, 2, 2, {1, 2, 2, 2}},
      // Code 6 is the string being defined: the previous one and its own first value.
      {"being defined", {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, 3, 1, {1, 1, 1}},
      {"two clear codes", {{4, 3}, {4, 3}, {1, 3}, {6, 3}, {5, 3}}, 3, 1, {1, 1, 1}},
      {"no clear code first", {{3, 3}, {2, 3}, {6, 3}, {5, 4}}, 4, 1, {3, 2, 3, 2}},
      {"clear in the middle", {{4, 3}, {1, 3}, {1, 3}, {4, 3}, {3, 3}, {6, 3}, {5, 3}}, 5, 1,
       {1, 1, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(PackCodes(2, c.codes), c.width, c.height);
    EXPECT_EQ(d.pixels, c.pixels) << c.name;
    EXPECT_TRUE(d.warnings.empty()) << c.name;
    ExpectBehindImageData(d);
  }
}

TEST(GIFDecoder, WidensAfterTheCodeThatFillsTheLastSlotOfAWidth) {
  // Code size 8: the 255th code after the clear code fills slot 511, so it
  // is the last one of 9 bits.
  std::vector<int> values = {256};
  Bytes want;
  for (int i = 0; i < 300; ++i) {
    values.push_back((i * 37) % 256);
    want.push_back(static_cast<Byte>((i * 37) % 256));
  }
  values.push_back(257);
  const std::vector<Code> codes = WithWidths(8, values);
  ASSERT_EQ(codes[255].bits, 9);
  ASSERT_EQ(codes[256].bits, 10);
  const Decoded d = Decode(PackCodes(8, codes), 300, 1);
  EXPECT_EQ(d.pixels, want);
  ExpectBehindImageData(d);
}

TEST(GIFDecoder, ACodeBeyondTheTableSpellsTheEntriesMadeBeforeItFromTheirChains) {
  // Code size 2: forty literals make entries 6 to 44, most of them while
  // whole words of data are left. Code 60 lies beyond the table: it reads
  // as the previous string and its first value, and from there on strings
  // are spelled from the chains, which must hold the entries as they were
  // made. A frame decoded before leaves other values in those slots.
  std::vector<int> before = {4}, values = {4};
  Bytes want;
  for (int i = 0; i < 40; ++i) {
    before.push_back(3 - i % 4);
    values.push_back(i % 4);
    want.push_back(static_cast<Byte>(i % 4));
  }
  before.push_back(5);
  values.insert(values.end(), {60, 6, 7, 5});
  want.insert(want.end(), {3, 3, 0, 1, 1, 2});
  Decode(PackCodes(2, WithWidths(2, before)), 40, 1);
  const Decoded d = Decode(PackCodes(2, WithWidths(2, values)), Integer(want.size()), 1);
  EXPECT_EQ(d.pixels, want);
  ExpectBehindImageData(d);
}

TEST(GIFDecoder, AFullTableKeepsTwelveBitCodesAndStopsGrowing) {
  // 5000 codes without a clear code: literals and, after the table is full,
  // references to its entries; giflib reads the same data as the reference.
  // The literals define every entry as two values, so the frame's size is
  // known beforehand.
  std::mt19937 random(5);
  std::vector<int> values = {4};
  int width = 0;
  for (int i = 0; i < 5000; ++i) {
    const bool entry = i > 4200 && random() % 2;
    values.push_back(entry ? 6 + static_cast<int>(random() % 4090) : static_cast<int>(random() % 4));
    width += entry ? 2 : 1;
  }
  values.push_back(5);
  const std::vector<Code> codes = WithWidths(2, values);
  EXPECT_EQ(codes.back().bits, 12);
  const Bytes data = PackCodes(2, codes);
  Bytes reference;
  std::string error;
  const int height = 1;
  ASSERT_TRUE(lzwcheck::GiflibDecode(data, width, height, 2, false, reference, error)) << error;
  const Decoded d = Decode(data, width, height);
  EXPECT_EQ(d.pixels, reference);
  ExpectBehindImageData(d);
}

TEST(GIFDecoder, StoresTheLowEightBitsOfWideLiterals) {
  const Decoded d = Decode(PackCodes(9, {{512, 10}, {300, 10}, {511, 10}, {513, 10}}), 2, 1);
  EXPECT_EQ(d.pixels, (Bytes{44, 255}));
}

TEST(GIFDecoder, FillsInterlacedRowsInPassOrder) {
  struct Case {
    Integer height;
    std::vector<Integer> rows;  // the row of each stream row
  };
  const Case cases[] = {{1, {0}},
                        {2, {0, 1}},
                        {3, {0, 2, 1}},
                        {5, {0, 4, 2, 1, 3}},
                        {8, {0, 4, 2, 6, 1, 3, 5, 7}},
                        {11, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}}};
  for (const Case& c : cases) {
    // Two pixels per row; stream row k holds the value k.
    std::vector<int> values = {16};
    for (Integer k = 0; k < c.height; ++k) values.insert(values.end(), 2, k);
    values.push_back(17);
    const Decoded d = Decode(PackCodes(4, WithWidths(4, values)), 2, c.height, true);
    Bytes want(static_cast<std::size_t>(2 * c.height));
    for (Integer k = 0; k < c.height; ++k)
      want[2 * c.rows[k]] = want[2 * c.rows[k] + 1] = static_cast<Byte>(k);
    EXPECT_EQ(d.pixels, want) << c.height;
    ExpectBehindImageData(d);
  }
}

TEST(GIFDecoder, PixelsTheDataDoesNotReachKeepTheFillValue) {
  struct Case {
    const char* name;
    Bytes data;
    bool interlaced;
    Bytes pixels;
    std::vector<std::string> warnings;
  };
  const std::vector<std::string> underrun = {gifmsg::DecoderUnderrun};
  const Case cases[] = {
      {"only code size and terminator", {0x02, 0x00}, false, {5, 5, 5, 5, 5, 5}, underrun},
      {"no code size", {}, false, {5, 5, 5, 5, 5, 5}, {}},
      {"end code after half", PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}}), false,
       {1, 1, 1, 2, 5, 5}, underrun},
      {"end code after a clear code", PackCodes(2, {{4, 3}, {1, 3}, {4, 3}, {5, 3}}), false,
       {1, 5, 5, 5, 5, 5}, underrun},
      // The terminator follows 4 bits of a 9-bit code: they never become a
      // pixel.
      {"codes end", PackCodes(8, {{256, 9}, {7, 9}, {8, 9}, {9, 9}}), false, {7, 8, 9, 5, 5, 5},
       underrun},
      {"codes end, interlaced", PackCodes(8, {{256, 9}, {7, 9}, {8, 9}, {9, 9}}), true,
       {7, 8, 5, 5, 9, 5}, underrun},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.data, 2, 3, c.interlaced, 5, false);
    EXPECT_EQ(d.pixels, c.pixels) << c.name;
    EXPECT_EQ(d.warnings, c.warnings) << c.name;
    EXPECT_EQ(d.position, d.size) << c.name;
  }
  // Without transparency the caller fills with 0.
  EXPECT_EQ(Decode({0x02, 0x00}, 2, 1, false, 0).pixels, (Bytes{0, 0}));
}

TEST(GIFDecoder, LeavesTheStreamRightBehindTheTerminator) {
  const Bytes tail = {0x03, 0xAA, 0xBB, 0xCC, 0x01, 0xDD, 0x00};  // two more sub-blocks
  auto withTail = [&tail](Bytes data) {
    data.pop_back();  // the terminator
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
  };
  // Sub-blocks far beyond what is read from the stream at a time.
  Bytes longTail;
  for (int i = 0; i < 160; ++i) {
    longTail.push_back(0xFF);
    longTail.insert(longTail.end(), 255, Byte(i));
  }
  longTail.push_back(0x00);
  auto withLongTail = [&longTail](Bytes data) {
    data.pop_back();
    data.insert(data.end(), longTail.begin(), longTail.end());
    return data;
  };
  struct Case {
    const char* name;
    Bytes data;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"end code", PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}), {}},
      {"end code, then more sub-blocks", withTail(PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}})),
       {}},
      {"end code before the last pixel", withTail(PackCodes(2, {{4, 3}, {1, 3}, {5, 3}})),
       {gifmsg::DecoderUnderrun}},
      {"end code after a clear code", withTail(PackCodes(2, {{4, 3}, {4, 3}, {5, 3}})),
       {gifmsg::DecoderUnderrun}},
      {"no end code", PackCodes(2, {{4, 3}, {1, 3}, {6, 3}}), {}},
      {"codes beyond the last pixel",
       withTail(PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {3, 4}, {1, 4}, {5, 4}})), {}},
      {"one-byte sub-blocks", PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, 1), {}},
      {"end code, then 40 KB of sub-blocks", withLongTail(PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}})), {}},
      {"empty image data", {0x02, 0x00}, {gifmsg::DecoderUnderrun}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.data, 3, 1);
    ExpectBehindImageData(d);
    EXPECT_EQ(d.warnings, c.warnings) << c.name;
  }
  // A frame without pixels passes over its data.
  ExpectBehindImageData(Decode(withTail(PackCodes(2, {{4, 3}, {1, 3}, {5, 3}})), 0, 7));
}

TEST(GIFDecoder, ReportsDataCutShortByTheEndOfTheStream) {
  // A sub-block announces 40 bytes but the stream holds 2: the bytes that
  // are there are decoded.
  Bytes data = PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}});
  data.resize(1 + 1 + 2);
  data[1] = 40;
  const Decoded d = Decode(data, 3, 2, false, 9, false);
  EXPECT_EQ(d.pixels, (Bytes{1, 1, 1, 2, 9, 9}));
  EXPECT_EQ(d.warnings, std::vector<std::string>{gifmsg::PrematureEOF});
  EXPECT_EQ(d.position, d.size);

  // No terminator and no more bytes before the last pixel: the decoding
  // ends, and says the data ran out.
  Bytes open = PackCodes(8, {{256, 9}, {7, 9}, {8, 9}, {9, 9}}, 255, false);
  const Decoded e = Decode(open, 3, 2, false, 4, false);
  EXPECT_EQ(e.pixels, (Bytes{7, 8, 9, 4, 4, 4}));
  EXPECT_EQ(e.warnings, std::vector<std::string>{gifmsg::DecoderUnderrun});
  EXPECT_EQ(e.position, e.size);
}

TEST(GIFDecoder, AWarningHandlerThatRaisesEndsTheDecoding) {
  const Bytes data = {0x02, 0x00, kMarker};
  TMemoryStream stream(data);
  Bytes pixels(4, 0);
  EXPECT_THROW(DecodeData(stream, pixels.data(), 2, 2, false, 3,
                          [](Byte, const std::string& m) { throw EAbort(m); }),
               EAbort);
  EXPECT_EQ(pixels, Bytes(4, 3));
  EXPECT_EQ(stream.Position(), 2);
}

TEST(GIFDecoder, RefusesCodeSizesAboveElevenAndLoopingTables) {
  Bytes pixels(64);
  auto decode = [&pixels](const Bytes& data) {
    return Message([&] {
      TMemoryStream stream(data);
      DecodeData(stream, pixels.data(), 8, 8, false, 0, nullptr);
    });
  };
  EXPECT_EQ(decode({12, 0x01, 0x00, 0x00}), gifmsg::InvalidData);
  EXPECT_EQ(decode({255, 0x00}), gifmsg::InvalidData);
  EXPECT_EQ(decode(PackCodes(11, {{2048, 12}, {7, 12}, {2049, 12}})), "");

  // Code 7 arrives while 6 is the next free code: it reads like the string
  // being defined, and the next step gives entry 7 the prefix 7.
  EXPECT_EQ(decode(PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 4}})), gifmsg::CircularTable);
  // Entries 19 -> 20 -> 21 -> 19 through codes named before they exist.
  EXPECT_EQ(decode(PackCodes(4, {{16, 5}, {1, 5}, {20, 5}, {21, 5}, {19, 5}, {18, 5}, {19, 5}})),
            gifmsg::CircularTable);
}

TEST(GIFDecoder, ReadsWhatGiflibWrites) {
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{1, 1}, {3, 2}, {17, 9}, {64, 64}, {300, 7}, {257, 131}};
  for (int bits = 1; bits <= 8; ++bits)
    for (const Shape& s : shapes)
      for (int pattern = 0; pattern < 3; ++pattern)
        for (bool interlaced : {false, true}) {
          const int count = s.width * s.height;
          const Bytes pixels = pattern == 0   ? lzwcheck::RandomPixels(count, bits, count + bits)
                               : pattern == 1 ? lzwcheck::RunPixels(count, bits, 40, bits)
                                              : lzwcheck::GradientPixels(s.width, s.height, bits);
          const Bytes data = lzwcheck::GiflibEncode(pixels, s.width, s.height, bits, interlaced);
          const Decoded d = Decode(data, s.width, s.height, interlaced);
          ASSERT_EQ(d.pixels, pixels) << bits << " bits, " << s.width << "x" << s.height
                                      << " pattern " << pattern << " interlaced " << interlaced;
          EXPECT_TRUE(d.warnings.empty());
          ExpectBehindImageData(d);
        }
}

TEST(GIFDecoder, ReadsTheSameDataCutIntoSubBlocksOfAnySize) {
  const int width = 97, height = 61;
  for (int bits : {2, 5, 8}) {
    const Bytes pixels = lzwcheck::RunPixels(width * height, bits, 12, 77);
    const Bytes data = lzwcheck::GiflibEncode(pixels, width, height, bits, false);
    for (int size = 1; size <= 255; ++size) {
      const Decoded d = Decode(lzwcheck::Recut(data, size), width, height);
      ASSERT_EQ(d.pixels, pixels) << bits << " bits in sub-blocks of " << size;
      ExpectBehindImageData(d);
    }
  }
}

TEST(GIFDecoder, SurvivesDamagedData) {
  // Valid image data damaged in many ways (deterministic seeds): every
  // outcome is pixels with warnings or a GIFException, never an access
  // outside the buffers (the sanitizer build checks) or a hang.
  std::mt19937 random(20240601);
  std::vector<Bytes> seeds;
  for (int bits : {1, 3, 8}) {
    seeds.push_back(lzwcheck::GiflibEncode(lzwcheck::RunPixels(40 * 30, bits, 9, bits), 40, 30, bits, false));
    seeds.push_back(lzwcheck::GiflibEncode(lzwcheck::RandomPixels(40 * 30, bits, bits), 40, 30, bits, true));
  }
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes data = seeds[random() % seeds.size()];
    switch (random() % 5) {
      case 0:  // flip bits
        for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n; ++i)
          data[random() % data.size()] ^= static_cast<Byte>(1u << (random() % 8));
        break;
      case 1:  // cut short
        data.resize(random() % data.size());
        break;
      case 2:  // random bytes in a stretch
        for (std::size_t i = random() % data.size(), n = 1 + random() % 64; n > 0 && i < data.size();
             ++i, --n)
          data[i] = static_cast<Byte>(random());
        break;
      case 3:  // another code size
        data[0] = static_cast<Byte>(random() % 16);
        break;
      default:  // noise from the start
        for (auto& b : data) b = static_cast<Byte>(random());
        data[0] = static_cast<Byte>(random() % 12);
        break;
    }
    const Integer width = 1 + static_cast<Integer>(random() % 60);
    const Integer height = 1 + static_cast<Integer>(random() % 40);
    Bytes pixels(static_cast<std::size_t>(width * height));
    TMemoryStream stream(data);
    try {
      DecodeData(stream, pixels.data(), width, height, random() % 2, 0,
                 [](Byte, const std::string&) {});
    } catch (const GIFException&) {
      ++refused;
    }
    ASSERT_LE(stream.Position(), stream.Size());
  }
  EXPECT_GT(refused, 0);
}

// However its codes run, image data decodes to no more pixels than
// MostDecodedPixels answers for it: data that spends every code on the
// longest string it can, and giflib's data with its codes damaged, each
// decoded into a frame larger than the bound.
TEST(GIFDecoder, NoDataDecodesToMorePixelsThanItsBound) {
  const auto decoded = [](const Bytes& data, Int64 count) {
    // Pixels the data does not reach keep the fill: decoded twice with two
    // fills, they are the ones that differ.
    Bytes first(static_cast<size_t>(count)), second(first.size());
    for (auto [pixels, fill] : {std::pair{&first, Byte(0xFE)}, std::pair{&second, Byte(0xFF)}}) {
      TMemoryStream stream(data);
      try {
        DecodeData(stream, pixels->data(), Integer(count), 1, false, fill, nullptr);
      } catch (const GIFException&) {
      }
    }
    Int64 same = 0;
    for (size_t i = 0; i < first.size(); ++i) same += first[i] == second[i];
    return same;
  };
  for (Int64 pixels : {1, 2, 100, 5000, 9000000}) {
    // The data decodes to fewer than 4096 values more than asked for.
    const Bytes data = lzwcheck::FillingData(pixels);
    const Int64 bound = MostDecodedPixels(data);
    const Int64 made = decoded(data, std::min(bound + 1, pixels + 4096));
    EXPECT_GE(made, pixels);
    EXPECT_LE(made, bound) << pixels;
  }
  std::mt19937 random(20261216);
  for (int round = 0; round < 400; ++round) {
    const int bits = 1 + static_cast<int>(random() % 8);
    Bytes data = lzwcheck::GiflibEncode(lzwcheck::RunPixels(30 * 20, bits, 40, round), 30, 20, bits, false);
    for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n; ++i)
      data[1 + random() % (data.size() - 1)] ^= static_cast<Byte>(1u << (random() % 8));
    if (round % 4 == 0) data[0] = static_cast<Byte>(random() % 12);
    const Int64 bound = MostDecodedPixels(data);
    if (bound > (Int64(1) << 21)) continue;
    EXPECT_LE(decoded(data, bound + 1), bound) << "round " << round;
  }
  EXPECT_EQ(MostDecodedPixels({}), 0);
  EXPECT_EQ(MostDecodedPixels({0x02, 0x00}), 0);
}

// The decoder writes each pixel once instead of clearing the frame first:
// wherever the decoding stops, also by an exception, every pixel of the
// frame holds a decoded value or the fill value, never what the memory
// held before.
TEST(GIFDecoder, SetsEveryPixelWhereverTheDecodingStops) {
  struct Case {
    const char* name;
    Bytes data;
    bool interlaced;
    bool raiseAtWarning;
    Bytes pixels;
  };
  Bytes cut = PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}});
  cut.resize(1 + 1 + 2);
  cut[1] = 40;
  const Case cases[] = {
      {"code size above eleven", {12, 0x01, 0x00, 0x00}, false, false, Bytes(8, 5)},
      {"code size above eleven, interlaced", {12, 0x01, 0x00, 0x00}, true, false, Bytes(8, 5)},
      {"looping table", PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 4}}), false, false,
       {1, 1, 1, 0, 0, 1, 5, 5}},
      {"looping table, interlaced", PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 4}}), true,
       false, Bytes(8, 5)},
      {"handler raises at a code size of 0", {0x00, 0x00}, false, true, Bytes(8, 5)},
      {"handler raises at the cut", cut, false, true, Bytes(8, 5)},
      {"handler raises at the cut, interlaced", cut, true, true, Bytes(8, 5)},
      {"handler raises at the under-run", PackCodes(2, {{4, 3}, {1, 3}, {5, 3}}), false, true,
       {1, 5, 5, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.data);
    Bytes pixels(8, 0xEE);
    try {
      DecodeData(stream, pixels.data(), 2, 4, c.interlaced, 5, [&c](Byte, const std::string& m) {
        if (c.raiseAtWarning) throw EAbort(m);
      });
    } catch (const GIFException&) {
    } catch (const EAbort&) {
    }
    EXPECT_EQ(pixels, c.pixels) << c.name;
    EXPECT_EQ(stream.Position(), stream.Size()) << c.name;
  }
}

// Each thread keeps the decoder's tables and buffers from frame to frame:
// a frame decodes the same on a fresh thread as after other frames,
// damaged ones among them, of other code sizes and sizes.
TEST(GIFDecoder, AFrameDecodesTheSameAloneAsAfterOtherFrames) {
  std::mt19937 random(7734);
  struct Result {
    Bytes pixels;
    std::vector<std::string> warnings;
    std::string error;
    bool operator==(const Result&) const = default;
  };
  const auto decode = [](const Bytes& data, Integer width, Integer height, bool interlaced) {
    Result r;
    r.pixels.assign(size_t(width * height), 0xEE);
    TMemoryStream stream(data);
    r.error = Message([&] {
      DecodeData(stream, r.pixels.data(), width, height, interlaced, 3,
                 [&r](Byte, const std::string& m) { r.warnings.push_back(m); });
    });
    return r;
  };
  for (int round = 0; round < 200; ++round) {
    const int bits = 1 + int(random() % 8);
    const Integer width = 1 + Integer(random() % 90), height = 1 + Integer(random() % 50);
    const bool interlaced = random() % 2;
    Bytes data = lzwcheck::GiflibEncode(lzwcheck::RunPixels(width * height, bits, 1 + int(random() % 30), round),
                                        width, height, bits, interlaced);
    if (round % 2)
      for (int i = 0, n = 1 + int(random() % 6); i < n; ++i)
        data[1 + random() % (data.size() - 1)] ^= Byte(1u << (random() % 8));
    if (round % 5 == 0) data.resize(1 + random() % data.size());
    // Decoded larger or smaller than it was coded: the data ends early or late.
    const Integer w = round % 3 ? width : width + 7;
    Result alone;
    std::thread([&] { alone = decode(data, w, height, interlaced); }).join();
    ASSERT_EQ(decode(data, w, height, interlaced), alone) << "round " << round;
  }
}
