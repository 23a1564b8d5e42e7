// Fuzz entries of the class library's picture readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Entry.h"
#include "platform/graphics/Bitmap.h"

namespace fuzzing {

// A BMP stream from outside into a TBitmap (a damaged one may be refused).
// What we write of the bitmap read must read back to a bitmap that we
// write to the same bytes; then its pixels are converted to 24 bits.
inline void ReadBitmap(const std::uint8_t* data, std::size_t size) {
  TBitmap bitmap;
  TMemoryStream input(std::vector<Byte>(data, data + size));
  try {
    bitmap.LoadFromStream(input);
  } catch (const Exception&) {
    return;
  }
  if (!WorthWorkingOn(bitmap)) return;
  TMemoryStream written;
  bitmap.SaveToStream(written);
  TBitmap again;
  written.SetPosition(0);
  again.LoadFromStream(written);
  TMemoryStream rewritten;
  again.SaveToStream(rewritten);
  if (rewritten.Bytes() != written.Bytes()) throw Broken("the written bitmap reads back otherwise");
  bitmap.SetPixelFormat(pf24bit);
}

}  // namespace fuzzing
