// Fuzz entry of the metafile picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Entry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"

namespace fuzzing {

// A WMF or EMF stream from outside into a TMetafile (a damaged one may be
// refused), played stretched onto a small bitmap and onto a part of it; what
// is written of it is what was read.
inline void ReadMetafilePicture(const std::uint8_t* data, std::size_t size) {
  TMetafile picture;
  const std::vector<Byte> bytes(data, data + size);
  TMemoryStream input(bytes);
  try {
    picture.LoadFromStream(input);
  } catch (const Exception&) {
    return;
  }
  TMemoryStream written;
  picture.SaveToStream(written);
  if (written.Bytes() != bytes) throw Broken("the written metafile differs from the one read");
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(64, 48);
  try {
    target.Canvas()->StretchDraw(Rect(0, 0, 64, 48), &picture);
    target.Canvas()->StretchDraw(Rect(-40, 10, 30, 200), &picture);
  } catch (const Exception&) {
  }
}

}  // namespace fuzzing
