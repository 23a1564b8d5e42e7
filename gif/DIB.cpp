/*
 * Gives access to bitmap rows: the reader converts its bitmap once and passes on its scan lines,
 * while the writer fills a DIB section of its own. The writer's constructor just checks its
 * arguments; the first RowAddress allocates the header, colour table and pixels. StoreIntoBitmap
 * then hands the section to the target and ends the writer's ownership of it.
 */
#include "gif/DIB.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFDIB.h"
#include "gif/GIFErrors.h"
#include "gif/GIFStreams.h"

namespace {

// Low byte first, as the header needs: 0x0128 is stored as 28 01.
void Put16(Byte* at, Word value) {
  at[0] = static_cast<Byte>(value);
  at[1] = static_cast<Byte>(value >> 8);
}

void Put32(Byte* at, Cardinal value) {
  Put16(at, static_cast<Word>(value));
  Put16(at + 2, static_cast<Word>(value >> 16));
}

}  // namespace

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat rowFormat) : TDIB(bitmap, rowFormat) {
  ForcePixelFormat(bitmap, rowFormat);
}

void* TDIBReader::RowAddress(Integer row) { return TargetBitmap().ScanLine(row); }

TDIBWriter::TDIBWriter(TBitmap& bitmap, TPixelFormat rowFormat, Integer width, Integer height,
                       HPALETTE palette)
    : TDIB(bitmap, rowFormat), colorSource_(palette), height_(height), width_(width) {
  if (rowFormat != pf8bit && rowFormat != pf24bit) RaiseGIFError(gifmsg::UnsupportedPixelFormat);
  if (width <= 0 || height <= 0) RaiseGIFError(gifmsg::InvalidDimensions);
  CheckImageSize(width, height);
}

Integer TDIBWriter::RowSize() const { return RowBytes(width_, BitsPerPixel(), 32); }

void TDIBWriter::EnsureDIB() {
  if (pixelBlock_.empty()) AllocateDIB();
}

void TDIBWriter::AllocateDIB() {
  ReleaseDIB();
  try {
    Integer entries = 0, copied = 0;
    std::vector<PALETTEENTRY> palette;
    if (RowFormat() == pf8bit) {
      palette.resize(256);
      if (colorSource_) copied = static_cast<Integer>(GetPaletteEntries(colorSource_, 0, 256, palette.data()));
      copied = std::clamp<Integer>(copied, 0, 256);
      entries = copied > 0 ? copied : 256;
    }
    // A 16-entry palette takes 40 + 4 * 16 = 104 bytes, 8 bits without a palette 40 + 1024, and 24
    // bits just the 40.
    headerBlock_.assign(static_cast<size_t>(InfoHeaderSize + 4 * entries), 0);
    Byte* h = headerBlock_.data();
    Put32(h + 0, InfoHeaderSize);
    Put32(h + 4, static_cast<Cardinal>(width_));
    // A positive height declares the rows bottom-up, which the flip in RowAddress relies on.
    Put32(h + 8, static_cast<Cardinal>(height_));
    Put16(h + 12, 1);
    Put16(h + 14, static_cast<Word>(BitsPerPixel()));
    Put32(h + 32, static_cast<Cardinal>(entries));
    Put32(h + 36, static_cast<Cardinal>(copied));
    if (copied > 0) {
      std::memcpy(h + InfoHeaderSize, palette.data(), 4 * static_cast<size_t>(copied));
      PaletteToQuads(h + InfoHeaderSize, copied);
    }
    void* bits = nullptr;
    // The handle goes straight into the member, so the catch blocks free it through ReleaseDIB if
    // a later step throws.
    section_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS,
                                &bits, nullptr, 0);
    if (!section_ || !bits) throw EOutOfMemory(gifmsg::DIBAllocFailed);
    pixelBlock_ = std::span<Byte>(static_cast<Byte*>(bits),
                                  static_cast<size_t>(RowSize()) * static_cast<size_t>(height_));
  } catch (const std::bad_alloc&) {
    ReleaseDIB();
    throw EOutOfMemory(gifmsg::DIBAllocFailed);
  } catch (...) {
    ReleaseDIB();
    throw;
  }
}

void TDIBWriter::ReleaseDIB() {
  if (section_) DeleteObject(section_);
  section_ = nullptr;
  pixelBlock_ = {};
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<Byte>().swap(headerBlock_);
}

void* TDIBWriter::RowAddress(Integer row) {
  EnsureDIB();
  if (pixelBlock_.empty()) RaiseGIFError(gifmsg::NoDIB);
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation(gifmsg::ScanLineRange);
  // With 10 rows, row 0 starts 9 * RowSize() bytes into the block and row 9 at its beginning.
  return pixelBlock_.data() + static_cast<size_t>(height_ - 1 - row) * static_cast<size_t>(RowSize());
}

void TDIBWriter::StoreIntoBitmap() {
  if (!section_) return;
  const HBITMAP finished = section_;
  // The member is cleared before the handover so that the destructor cannot delete the bitmap's
  // handle; if SetHandle throws, the handle is deleted here instead.
  section_ = nullptr;
  pixelBlock_ = {};
  try {
    TargetBitmap().SetHandle(finished);
  } catch (...) {
    DeleteObject(finished);
    throw;
  }
}

void PaletteToQuads(void* entries, Integer count) {
  Byte* e = static_cast<Byte*>(entries);
  for (Integer i = count - 1; i >= 0; --i) {
    Byte* entry = e + 4 * static_cast<size_t>(i);
    std::swap(entry[0], entry[2]);
    entry[3] = 0;
  }
}
