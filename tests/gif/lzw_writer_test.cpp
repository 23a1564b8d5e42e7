// The sub-block writer and the code packer shared by the pixel coders.
#include <gtest/gtest.h>

#include <numeric>

#include "gif/GIFEncoder.h"
#include "gif/GIFErrors.h"
#include "gif/GIFRLEEncoder.h"
#include "gif/GIFWriter.h"
#include "lzw_support.h"
#include "stream_support.h"

using lzwcheck::Bytes;

namespace {

// Values count up from 1 and wrap past 255 to 0, so neighbouring bytes always differ and a byte
// lost, doubled or swapped at a block boundary shows in the comparison.
Bytes Sequence(std::size_t n) {
  Bytes bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

// The sub-blocks as (count, data) pairs; checks that the data is intact.
std::vector<int> BlockSizes(const Bytes& out, const Bytes& data) {
  std::vector<int> sizes;
  Bytes joined;
  // Each count byte leads to the next one. The walk expects bare sub-blocks: a code size byte in
  // front would be taken for a count, and a terminator would add a 0 to the sizes.
  for (std::size_t p = 0; p < out.size(); p += 1 + out[p]) {
    sizes.push_back(out[p]);
    joined.insert(joined.end(), out.begin() + static_cast<std::ptrdiff_t>(p + 1),
                  out.begin() + static_cast<std::ptrdiff_t>(p + 1 + out[p]));
  }
  EXPECT_EQ(joined, data);
  return sizes;
}

}  // namespace

TEST(GIFWriter, CutsAnyWriteIntoFullSubBlocksAndOneShorter) {
  struct Case {
    std::size_t bytes;
    std::vector<int> blocks;
  };
  // 510 is exactly two full blocks and must leave no empty third one; 1000 is 3 x 255 + 235.
  const Case cases[] = {{1, {1}},      {254, {254}},           {255, {255}},
                        {300, {255, 45}}, {510, {255, 255}}, {1000, {255, 255, 255, 235}}};
  for (const Case& c : cases) {
    const Bytes data = Sequence(c.bytes);
    // One write of everything, and the same bytes in writes of 1 to 7 bytes.
    for (std::size_t piece : {c.bytes, std::size_t{1}, std::size_t{7}}) {
      TMemoryStream target;
      {
        TGIFWriter writer(target);
        for (std::size_t p = 0; p < data.size(); p += piece) {
          const auto n = static_cast<Integer>(std::min(piece, data.size() - p));
          EXPECT_EQ(writer.Write(data.data() + p, n), n);
        }
      }  // the destructor writes the last block
      EXPECT_EQ(BlockSizes(target.Bytes(), data), c.blocks) << c.bytes << " in " << piece;
    }
  }
}

TEST(GIFWriter, WritesNoEmptySubBlock) {
  TMemoryStream target;
  {
    TGIFWriter writer(target);
    // Nothing is pending here, nor when the destructor runs. A count of 0 would read as the
    // terminator and end the image data early.
    writer.FlushBlock();
    EXPECT_EQ(writer.Write("", 0), 0);
  }
  EXPECT_EQ(target.Size(), 0);
}

TEST(GIFWriter, ReportsAShortTargetAndItsDestructorDoesNotThrow) {
  TFullStream target(100);
  // Held by pointer so that the destruction can run inside EXPECT_NO_THROW.
  auto writer = std::make_unique<TGIFWriter>(target);
  const Bytes data = Sequence(300);
  EXPECT_THROW(writer->Write(data.data(), 300), EWriteError);
  writer->PutByte(1);
  EXPECT_NO_THROW(writer.reset());  // pending byte, target full
}

TEST(GIFStream, RefusesReadingSeekingAndPlainWriting) {
  TMemoryStream target;
  TGIFStream stream(target);
  Byte b = 0;
  // The unary plus turns each lambda into a plain function pointer; without it the three have
  // different types and the list has no common element type.
  for (auto op : {+[](TStream& s) { Byte x; s.Read(&x, 1); },
                  +[](TStream& s) { s.Seek(0, soBeginning); },
                  +[](TStream& s) { s.Write("x", 1); }}) {
    try {
      op(stream);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), gifmsg::InvalidStream);
    }
  }
  TGIFWriter writer(target);
  EXPECT_THROW(writer.Read(&b, 1), Exception);
  EXPECT_THROW(writer.Seek(0, soCurrent), Exception);
}

namespace {

// A coder that emits given codes, or records the pixel walk.
class TScriptCoder : public TGIFEncoder {
public:
  std::vector<Integer> codes;
  std::vector<Integer> walked;
  bool walk = false;

protected:
  void PackPixels() override {
    // The codes go out before any pixel is taken; the end code is not listed, since EncodeImage
    // adds it.
    for (Integer c : codes) EmitCode(c);
    if (!walk) return;
    // The coder already stands on the first pixel, so it is taken before the first step; NextPixel
    // answers false once the last one has been passed.
    do walked.push_back(TakePixel());
    while (NextPixel());
  }
};

Bytes Encode(TGIFEncoder& coder, Integer codeSize, Integer width, Integer height,
             bool interlaced, const Bytes& pixels, Integer colors) {
  TMemoryStream out;
  // An empty vector is handed over as a null pointer, which is how the tests ask for a frame
  // without pixel data. An exception passes through and the output is lost with it.
  coder.EncodeImage(out, codeSize, width, height, interlaced,
                    pixels.empty() ? nullptr : pixels.data(), colors);
  return out.Bytes();
}

}  // namespace

TEST(GIFEncoder, AFrameWithoutPixelsWritesOnlyTheEndCode) {
  const Bytes pixel = {0};
  struct Case {
    Integer codeSize, width, height;
    Bytes pixels;
  };
  const Case cases[] = {{2, 0, 5, pixel}, {2, 5, 0, pixel}, {2, 1, 1, {}},
                        {1, 0, 0, {}},    {0, 0, 0, {}}};
  for (const Case& c : cases) {
    TLZWEncoder lzw;
    TRLEEncoder rle;
    // Code size 2, a block of one byte, the end code 5 (clear code 4 plus 1) in 3 bits, the
    // terminator. Code sizes 1 and 0 give the same bytes, so they are raised to 2.
    const Bytes want = {0x02, 0x01, 0x05, 0x00};
    EXPECT_EQ(Encode(lzw, c.codeSize, c.width, c.height, false, c.pixels, 4), want);
    EXPECT_EQ(Encode(rle, c.codeSize, c.width, c.height, false, c.pixels, 4), want);
  }
}

TEST(GIFEncoder, PacksCodesLeastSignificantBitFirst) {
  TScriptCoder coder;
  coder.codes = {4, 1};  // then the end code 5, all 3 bits: 100 001 101
  // 4 + (1 << 3) + (5 << 6) = 332 = 0x14C: nine bits, so the low byte 0x4C comes first and the
  // last bit takes a second byte.
  EXPECT_EQ(Encode(coder, 2, 1, 1, false, {0}, 4), (Bytes{0x02, 0x02, 0x4C, 0x01, 0x00}));
}

TEST(GIFEncoder, WalksTheRowsOfAnInterlacedFrameInStreamOrder) {
  struct Case {
    Integer height;
    std::vector<Integer> rows;
  };
  // The passes take rows 0, 8, ..., then 4, 12, ..., then 2, 6, ..., then 1, 3, .... A pass that
  // would start below the frame is skipped: height 3 has no row 4 and goes from 0 to 2.
  const Case cases[] = {{1, {0}},
                        {2, {0, 1}},
                        {3, {0, 2, 1}},
                        {4, {0, 2, 1, 3}},
                        {5, {0, 4, 2, 1, 3}},
                        {8, {0, 4, 2, 6, 1, 3, 5, 7}},
                        {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
                        {12, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, 11}}};
  for (const Case& c : cases) {
    const Integer width = 3;
    Bytes pixels;  // each pixel holds its row
    for (Integer y = 0; y < c.height; ++y) pixels.insert(pixels.end(), width, static_cast<Byte>(y));
    TScriptCoder coder;
    coder.walk = true;
    // 16 colours keep every row number, at most 11, inside the table; only the recorded walk
    // matters, not the bytes.
    Encode(coder, 4, width, c.height, true, pixels, 16);
    std::vector<Integer> want;
    for (Integer row : c.rows) want.insert(want.end(), width, row);
    EXPECT_EQ(coder.walked, want) << c.height;

    TScriptCoder plain;
    plain.walk = true;
    Encode(plain, 4, width, c.height, false, pixels, 16);
    EXPECT_EQ(plain.walked, std::vector<Integer>(pixels.begin(), pixels.end()));
  }
}

TEST(GIFEncoder, APixelOutsideTheTableStopsEncodingWithoutTerminator) {
  // The last pixel, and the very first, equal the colour count.
  for (bool first : {false, true}) {
    Bytes pixels = lzwcheck::RandomPixels(2000, 2, 7);
    // Two-bit values include 3, which is already outside a table of 3 colours; turning them into 2
    // leaves the pixel set next as the only bad one.
    for (auto& p : pixels) p = p == 3 ? 2 : p;
    (first ? pixels.front() : pixels.back()) = 3;
    for (int kind = 0; kind < 2; ++kind) {
      TLZWEncoder lzw;
      TRLEEncoder rle;
      TGIFEncoder& coder = kind == 0 ? static_cast<TGIFEncoder&>(lzw) : rle;
      TMemoryStream out;
      try {
        // Called directly rather than through Encode, because the bytes written before the
        // exception are examined below.
        coder.EncodeImage(out, 2, 40, 50, false, pixels.data(), 3);
        ADD_FAILURE() << "no exception";
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), gifmsg::ColorNotInTable);
      }
      // The code size byte and the collected sub-blocks, complete, but no
      // terminator after them.
      const Bytes& bytes = out.Bytes();
      ASSERT_GE(bytes.size(), 1u);
      // Starts behind the code size byte. The walk ends exactly at the size only if the last block
      // holds as many bytes as its count says.
      std::size_t p = 1;
      while (p < bytes.size()) p += 1 + bytes[p];
      EXPECT_EQ(p, bytes.size()) << kind;
      for (std::size_t q = 1; q < bytes.size(); q += 1 + bytes[q]) EXPECT_NE(bytes[q], 0);
    }
  }
}
