/*
 * Codes pixel indices as GIF image data: a code size byte, LZW codes cut into length-prefixed
 * sub-blocks, and a closing zero byte. Coded bytes gather in the encoder's packed buffer, pass to
 * a writer that lives for one EncodeImage call, and reach the target stream when a sub-block fills
 * or is flushed. The two buffers must be emptied in that order before the closing zero, or the
 * last codes would land behind it.
 */
#include "gif/GIFWriter.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "gif/GIFDecoder.h"
#include "gif/GIFErrors.h"
#include "gif/GIFStreams.h"

// ---------------------------------------------------------------------------
// TGIFStream, TGIFWriter
// ---------------------------------------------------------------------------
TGIFStream::TGIFStream(TStream& target) : target_(target) {}

Integer TGIFStream::Read(void*, Integer) { throw Exception(gifmsg::InvalidStream); }
Integer TGIFStream::Write(const void*, Integer) { throw Exception(gifmsg::InvalidStream); }
Int64 TGIFStream::Seek(Int64, TSeekOrigin) { throw Exception(gifmsg::InvalidStream); }

TGIFWriter::TGIFWriter(TStream& target) : TGIFStream(target) {}

TGIFWriter::~TGIFWriter() {
  if (!pending_) return;
  try {
    FlushBlock();
  } catch (...) {
    // A destructor must not throw; callers that need the error flush first.
  }
}

// Slot 0 of the block is kept for the length, so a sub-block carries at most 255 bytes: 300 bytes
// written to an empty block send 255 and leave 45 waiting.
Integer TGIFWriter::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const Byte*>(buffer);
  Integer left = count;
  while (left > 0) {
    const Integer n = std::min(left, 256 - fill_);
    std::memcpy(block_ + fill_, bytes, static_cast<size_t>(n));
    fill_ += n;
    bytes += n;
    left -= n;
    if (fill_ == 256) FlushBlock();
  }
  // Bytes after the last full block wait for the next flush.
  pending_ = fill_ > 1;
  return count;
}

void TGIFWriter::FlushBlock() {
  const Integer size = fill_;
  // Emptied before the write, so that a block whose write throws is not sent again by the
  // destructor.
  fill_ = 1;
  pending_ = false;
  if (size <= 1) return;
  block_[0] = static_cast<Byte>(size - 1);
  target_.WriteBuffer(block_, size);
}

// ---------------------------------------------------------------------------
// TGIFEncoder
// ---------------------------------------------------------------------------
void TGIFEncoder::EncodeImage(TStream& stream, Integer codeSize, Integer width, Integer height,
                              bool interlaced, const Byte* pixels, Integer colorCount) {
  colorCount_ = colorCount;
  codeSize_ = codeSize < 2 ? 2 : codeSize;
  target_ = &stream;
  width_ = width;
  height_ = height;
  interlaced_ = interlaced;
  pixels_ = pixels;

  PutByte(stream, static_cast<Byte>(codeSize_));

  // For a code size of 2, clear is 4, end is 5, the first free code is 6 and codes start 3 bits
  // wide.
  initialCodeWidth_ = codeWidth_ = codeSize_ + 1;
  widthMask_ = CodeMask(codeWidth_);
  clearCode_ = 1 << codeSize_;
  endCode_ = clearCode_ + 1;
  firstFreeCode_ = clearCode_ + 2;
  accumulator_ = 0;
  bitsHeld_ = 0;
  packedCount_ = 0;
  justCleared_ = false;
  cursor_ = pixels_;
  // Interlaced rows are not adjacent in memory, so the count covers one row and NextRow renews it;
  // otherwise one run covers the whole image.
  pixelsLeft_ = interlaced_ ? width_ : static_cast<Int64>(width_) * height_;
  currentRow_ = 0;
  pass_ = 0;

  TGIFWriter writer(stream);
  writer_ = &writer;
  try {
    if (pixels_ && width_ > 0 && height_ > 0) PackPixels();
    EmitCode(endCode_);
  } catch (...) {
    // What was packed goes out before the exception passes on; the
    // writer's destructor writes the last sub-block.
    try {
      FlushPacked();
    } catch (...) {
    }
    writer_ = nullptr;
    throw;
  }
  FlushPacked();
  writer_ = nullptr;
  // Flushed here rather than left to the destructor, which would swallow a write error.
  writer.FlushBlock();
  PutByte(stream, 0);
}

void TGIFEncoder::FlushPacked() {
  const Integer count = packedCount_;
  // Cleared first, so that the flush after an exception does not repeat bytes whose write failed.
  packedCount_ = 0;
  writer_->Write(packed_, count);
}

void TGIFEncoder::EmitClear() {
  justCleared_ = true;
  EmitCode(clearCode_);
}

const Byte* TGIFEncoder::FirstOutside(const Byte* from, const Byte* to) const {
  if (colorCount_ >= 256) return to;
  // Blocks whose largest pixel fits are passed over a block at a time.
  constexpr std::ptrdiff_t kBlock = 64;
  for (; to - from >= kBlock; from += kBlock) {
    Byte largest = 0;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) largest = std::max(largest, from[i]);
    // The loop below then finds the exact pixel within this block.
    if (largest >= colorCount_) break;
  }
  while (from < to && *from < colorCount_) ++from;
  return from;
}

void TGIFEncoder::ColorNotInTable() { RaiseGIFError(gifmsg::ColorNotInTable); }

bool TGIFEncoder::NextRow() {
  if (!interlaced_) return false;
  pixelsLeft_ = width_;
  currentRow_ = NextInterlacedRow(currentRow_, pass_, height_);
  if (currentRow_ < 0) return false;
  cursor_ = pixels_ + static_cast<Int64>(currentRow_) * width_;
  return true;
}
