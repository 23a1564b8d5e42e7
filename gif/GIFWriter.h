// Writing a frame's image data: the write-only sub-block stream and the code
// packer that the pixel coders share.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/classes/Classes.h"

// The image's choice of pixel coder; any value other than ckRunLength selects
// LZW.
enum TCodeKind : Byte { ckLZW = 0, ckRunLength = 1 };

// A stream that only passes bytes on to a target; reading and seeking (and,
// in this base, writing) raise Exception "Invalid stream operation".
class TGIFStream : public TStream {
public:
  explicit TGIFStream(TStream& target);
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;

protected:
  TStream& target_;
  // Byte 0: the count byte of the sub-block being built; 1 to 255: its data.
  Byte block_[256] = {};
  // Next free byte of block_: 1 when the block is empty, 256 when it is full.
  Integer fill_ = 1;
};

// Cuts everything written to it into data sub-blocks of 255 bytes (the last
// one shorter) on the target. Writes no terminator.
class TGIFWriter : public TGIFStream {
public:
  explicit TGIFWriter(TStream& target);
  // Writes what is still pending; an error of that last write is swallowed,
  // so call FlushBlock first where it must be seen.
  ~TGIFWriter() override;
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  // Collects all count bytes; answers count.
  Integer Write(const void* buffer, Integer count) override;
  // Writes the collected bytes as one sub-block (nothing when none are
  // collected); EWriteError when the target takes fewer.
  void FlushBlock();
  void PutByte(Byte value) {
    pending_ = true;
    block_[fill_++] = value;
    if (fill_ == 256) FlushBlock();
  }

private:
  bool pending_ = false;
};

inline void PutWriterByte(TGIFWriter& writer, Byte value) { writer.PutByte(value); }

// The common part of the pixel coders: the frame's parameters, the special
// codes, the packing of codes least significant bit first, the walk over the
// pixels in stream order (interlaced or not) and the framing of the image
// data (code size byte, sub-blocks, terminator). A coder supplies PackPixels.
class TGIFEncoder {
public:
  TGIFEncoder() = default;
  virtual ~TGIFEncoder() = default;
  TGIFEncoder(const TGIFEncoder&) = delete;
  TGIFEncoder& operator=(const TGIFEncoder&) = delete;

  // Writes the whole image data of one frame: pixels holds width x height
  // colour indices, rows top-down; every index must be below colorCount
  // (GIFException "Color not in color table"). The code size covers
  // every index, at most 8; below 2 it is written as 2.
  void EncodeImage(TStream& stream, Integer codeSize, Integer width, Integer height,
                   bool interlaced, const Byte* pixels, Integer colorCount);

  static Integer CodeMask(Integer bits) { return (1 << bits) - 1; }

protected:
  // Packs one code of the current width; the end code also writes the last
  // partial byte, padded with zero bits.
  virtual void EmitCode(Integer code) {
    PackCode(code, codeWidth_);
    if (code == endCode_ && bitsHeld_ > 0) {
      packed_[packedCount_++] = static_cast<Byte>(accumulator_);
      accumulator_ = 0;
      bitsHeld_ = 0;
    }
  }
  // The packing state as a value, for inner loops that keep it in
  // registers: take it, pack into it, and give it back before anything else
  // packs or the loop ends.
  struct TPacking {
    std::uint64_t accumulator;
    Integer bitsHeld;
    Byte* next;
  };
  TPacking TakePacking() { return {accumulator_, bitsHeld_, packed_ + packedCount_}; }
  // Stores the state back; full packed bytes go to the block writer.
  void GivePacking(const TPacking& packing) {
    accumulator_ = packing.accumulator;
    bitsHeld_ = packing.bitsHeld;
    packedCount_ = static_cast<Integer>(packing.next - packed_);
    if (packedCount_ >= kPackedFlush) FlushPacked();
  }
  bool PackingFull(const TPacking& packing) const { return packing.next >= packed_ + kPackedFlush; }
  // The whole bytes of a code of `bits` bits go to the packed bytes; fewer
  // than 8 bits stay in the accumulator. Code 0 of 0 bits packs nothing.
  static void Pack(TPacking& packing, Integer code, Integer bits) {
    packing.accumulator |= static_cast<std::uint64_t>(code) << packing.bitsHeld;
    packing.bitsHeld += bits;
    // Eight bytes are stored, but only the whole ones count.
    const std::uint64_t word = packing.accumulator;
    std::memcpy(packing.next, &word, sizeof word);
    packing.next += packing.bitsHeld >> 3;
    packing.accumulator >>= packing.bitsHeld & ~7;
    packing.bitsHeld &= 7;
  }
  void PackCode(Integer code, Integer bits) {
    TPacking packing = TakePacking();
    Pack(packing, code, bits);
    GivePacking(packing);
  }
  // Hands the packed bytes to the block writer.
  void FlushPacked();
  // Sets justCleared_ and emits the clear code through the EmitCode slot.
  virtual void EmitClear();
  // Emits the codes for every pixel (not the end code).
  virtual void PackPixels() = 0;

  // Moves the walk on after a pixel was taken; false when the frame is done.
  bool NextPixel() { return --pixelsLeft_ > 0 || NextRow(); }
  // The pixel at the cursor, checked against the colour count; moves the
  // cursor on.
  Integer TakePixel() {
    const Integer value = *cursor_++;
    if (value >= colorCount_) ColorNotInTable();
    return value;
  }

  // The first of the pixels [from, to) at or above the colour count, or to.
  const Byte* FirstOutside(const Byte* from, const Byte* to) const;

  // GIFException "Color not in color table".
  [[noreturn]] static void ColorNotInTable();

private:
  bool NextRow();

protected:
  Integer colorCount_ = 0;
  Integer codeSize_ = 0;
  TStream* target_ = nullptr;
  Integer width_ = 0;
  Integer height_ = 0;
  bool interlaced_ = false;
  const Byte* pixels_ = nullptr;
  TGIFWriter* writer_ = nullptr;
  std::uint64_t accumulator_ = 0;
  Integer bitsHeld_ = 0;
  bool justCleared_ = false;
  Integer codeWidth_ = 0;
  Integer initialCodeWidth_ = 0;
  Integer widthMask_ = 0;
  Integer clearCode_ = 0;
  Integer endCode_ = 0;
  Integer firstFreeCode_ = 0;
  const Byte* cursor_ = nullptr;
  Int64 pixelsLeft_ = 0;
  Integer currentRow_ = 0;
  Integer pass_ = 0;

private:
  // Packed bytes are collected here and go to the block writer in bulk.
  static constexpr Integer kPackedFlush = 4096;
  Byte packed_[kPackedFlush + 8] = {};
  Integer packedCount_ = 0;
};
