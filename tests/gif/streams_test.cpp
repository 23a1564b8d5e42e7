/*
 * Tests the helpers beneath GIF reading and writing: bit and row arithmetic, text held in
 * sub-blocks, reads of one byte or an exact count, and the image size limit. A sub-block is a
 * length byte followed by that many bytes, and a zero length ends the list. Written and ReadBack
 * run the two sub-block functions over memory streams, so tests can compare raw bytes in one
 * direction and lines in the other. Data that ends early and oversized images raise GIFException,
 * while a TFullStream without room provokes EWriteError.
 */
#include <gtest/gtest.h>

#include "gif/GIFErrors.h"
#include "gif/GIFStreams.h"
#include "stream_support.h"

TEST(GIFArithmetic, BitsForColors) {
  // The result is the smallest n with 2^n >= count, so 16 gives 4 and 17 gives 5. One colour is
  // the exception: it still takes 1 bit.
  const std::pair<Integer, Integer> cases[] = {{0, 0},  {1, 1},   {2, 1},   {3, 2},   {4, 2},
                                               {16, 4}, {17, 5},  {128, 7}, {256, 8}, {257, 9}};
  for (auto [count, bits] : cases) EXPECT_EQ(BitsForColors(count), bits) << count;
}

TEST(GIFArithmetic, RowBytes) {
  struct Case { Integer width, bits, align, want; };
  // Width times bits is rounded up to the alignment, itself in bits, and returned in bytes: 5 * 4
  // = 20 bits align to 24, which is 3 bytes.
  const Case cases[] = {{10, 8, 32, 12}, {1, 1, 32, 4}, {3, 24, 32, 12}, {33, 1, 32, 8},
                        {5, 4, 8, 3},    {0, 8, 32, 0}, {1, 24, 32, 4}};
  for (const auto& c : cases) EXPECT_EQ(RowBytes(c.width, c.bits, c.align), c.want) << c.width;
}

namespace {
std::vector<Byte> Written(const TStrings& lines) {
  TMemoryStream s;
  WriteSubBlockStrings(s, lines);
  return s.Bytes();
}
TStrings ReadBack(std::vector<Byte> bytes) {
  TMemoryStream s(std::move(bytes));
  TStrings lines;
  // This line must be gone afterwards: reading replaces the list, even when the stream holds no
  // block.
  lines.Add("stale");
  ReadSubBlockStrings(s, lines);
  return lines;
}
}  // namespace

TEST(SubBlockStrings, LinesAreCutInto255ByteBlocksAndComeBackOnePerBlock) {
  TStrings lines;
  lines.Add("abc");
  // An empty line writes nothing, because a block of length 0 would end the list early.
  lines.Add("");
  lines.Add(std::string(255, 'x') + std::string(45, 'y'));
  const std::vector<Byte> bytes = Written(lines);
  // "abc" takes 1 + 3 bytes, the 300 characters take 1 + 255 and 1 + 45, and the terminator takes
  // 1.
  ASSERT_EQ(bytes.size(), 4u + 256u + 46u + 1u);
  EXPECT_EQ((std::vector<Byte>(bytes.begin(), bytes.begin() + 4)),
            (std::vector<Byte>{0x03, 'a', 'b', 'c'}));
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[4 + 256], 0x2D);
  EXPECT_EQ(bytes.back(), 0x00);

  const TStrings back = ReadBack(bytes);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[0], "abc");
  EXPECT_EQ(back[1], std::string(255, 'x'));
  EXPECT_EQ(back[2], std::string(45, 'y'));
}

TEST(SubBlockStrings, EmptyCasesAndEmbeddedZero) {
  EXPECT_EQ(Written(TStrings()), std::vector<Byte>{0x00});
  EXPECT_EQ(ReadBack({0x00}).Count(), 0);
  EXPECT_EQ(ReadBack({}).Count(), 0);
  // The block holds 41 00 42; its text stops at the zero byte, but all three bytes are consumed.
  const TStrings cut = ReadBack({0x03, 0x41, 0x00, 0x42, 0x00});
  ASSERT_EQ(cut.Count(), 1);
  EXPECT_EQ(cut[0], "A");
  // A stream that ends after a block, without a terminator, is not an error.
  EXPECT_EQ(ReadBack({0x01, 0x41}).Count(), 1);
}

TEST(SubBlockStrings, ShortBlockIsPrematureEnd) {
  try {
    ReadBack({0x05, 1, 2, 3});
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
}

TEST(StreamPrimitives, GetByteAtEndAnswersZeroAndPutByteAppends) {
  TMemoryStream s(std::vector<Byte>{7});
  EXPECT_EQ(GetByte(s), 7);
  // Unlike ReadExact, GetByte does not raise at the end, so a caller cannot tell this 0 from a
  // stored one.
  EXPECT_EQ(GetByte(s), 0);
  PutByte(s, 9);
  EXPECT_EQ(s.Size(), 2);
}

// ReadExact reads all it is asked for or raises "Premature end of data".
TEST(StreamPrimitives, ReadExactTakesTheWholeCountOrRaises) {
  struct Case {
    Integer start, count;
    bool reads;
  };
  const Case cases[] = {
      {0, 0, true},  // nothing asked
      {3, 0, true},  // nothing asked at the end
      {0, 3, true},  // exactly what is there
      {1, 2, true},  // exactly the rest
      {0, 4, false}, // one more than there is
      {2, 2, false}, // one short of the rest
      {3, 1, false}, // at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.start) + ", " + std::to_string(c.count) + " bytes");
    TMemoryStream s(std::vector<Byte>{1, 2, 3});
    s.SetPosition(c.start);
    Byte buf[4] = {0, 0, 0, 0};
    if (c.reads) {
      ReadExact(s, buf, c.count);
      EXPECT_EQ(s.Position(), c.start + c.count);
      for (Integer i = 0; i < c.count; ++i) EXPECT_EQ(buf[i], Byte(c.start + i + 1));
    } else {
      try {
        ReadExact(s, buf, c.count);
        ADD_FAILURE() << "no exception";
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Premature end of data");
      }
    }
  }
}

TEST(ImageSize, RefusesAbove2To28PixelsIn64Bits) {
  // 16384 * 16384 is exactly 2^28 and still passes. 65535 * 65535 would wrap to -131071 in signed
  // 32 bits and slip under the limit, hence the 64-bit product.
  EXPECT_NO_THROW(CheckImageSize(16384, 16384));
  EXPECT_THROW(CheckImageSize(16385, 16384), GIFException);
  EXPECT_THROW(CheckImageSize(65535, 65535), GIFException);
}

TEST(StreamPrimitives, ShortWritesRaiseInsteadOfLosingData) {
  TFullStream full(0);
  EXPECT_THROW(PutByte(full, 1), EWriteError);
  TStrings lines;
  lines.Add("comment");
  // The comment needs 1 + 7 + 1 = 9 bytes, so the room runs out partway through the list.
  TFullStream partial(3);
  EXPECT_THROW(WriteSubBlockStrings(partial, lines), EWriteError);
}
