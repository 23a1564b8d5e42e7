// Fuzz entries of the class library's picture readers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Entry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Jpeg.h"

namespace fuzzing {

// Reads the picture from the whole input; false when the reader refuses it.
inline bool ReadWhole(TGraphic& picture, const std::uint8_t* data, std::size_t size) {
  TMemoryStream input(std::vector<Byte>(data, data + size));
  try {
    picture.LoadFromStream(input);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

inline std::vector<Byte> Written(TGraphic& picture) {
  TMemoryStream written;
  picture.SaveToStream(written);
  return written.TakeBytes();
}

// A picture that keeps the bytes it was read from writes exactly those.
inline void ExpectWrittenAsRead(TGraphic& picture, const std::uint8_t* data, std::size_t size) {
  if (Written(picture) != std::vector<Byte>(data, data + size))
    throw Broken("the picture is not written as it was read");
}

// Draws the picture stretched onto a small bitmap; a damaged picture may
// refuse to be drawn.
inline void DrawSmall(TGraphic& picture) {
  TBitmap target;
  target.SetSize(40, 30);
  try {
    target.Canvas()->StretchDraw(Rect(0, 0, 40, 30), &picture);
  } catch (const Exception&) {
  }
}

// A BMP stream from outside into a TBitmap (a damaged one may be refused).
// What we write of the bitmap read must read back to a bitmap that we
// write to the same bytes; then its pixels are converted to 24 bits.
inline void ReadBitmap(const std::uint8_t* data, std::size_t size) {
  TBitmap bitmap;
  if (!ReadWhole(bitmap, data, size) || !WorthWorkingOn(bitmap)) return;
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

// An ICO file from outside into a TIcon, written as it was read up to the
// end of its last image; that reads back to an icon of the same size. Then
// the icon is drawn.
inline void ReadIcon(const std::uint8_t* data, std::size_t size) {
  TIcon icon;
  if (!ReadWhole(icon, data, size)) return;
  const std::vector<Byte> written = Written(icon);
  if (written.size() > size || !std::equal(written.begin(), written.end(), data))
    throw Broken("the icon is not written as it was read");
  TIcon again;
  if (!ReadWhole(again, written.data(), written.size()) || again.GetWidth() != icon.GetWidth() ||
      again.GetHeight() != icon.GetHeight())
    throw Broken("the written icon reads back otherwise");
  if (WorthWorkingOn(icon)) DrawSmall(icon);
}

// JPEG data from outside into a TJPEGImage: written as it was read, then
// decoded at 24 bits and quantised to 8 (damaged data may be refused at
// either step).
inline void ReadJPEG(const std::uint8_t* data, std::size_t size) {
  TJPEGImage jpeg;
  if (!ReadWhole(jpeg, data, size)) return;
  ExpectWrittenAsRead(jpeg, data, size);
  if (!WorthWorkingOn(jpeg)) return;
  try {
    jpeg.DIBNeeded();
    jpeg.SetPixelFormat(jf8Bit);
    jpeg.DIBNeeded();
  } catch (const Exception&) {
  }
}

}  // namespace fuzzing
