// Fuzz entries of the GIF readers: frame image data, whole GIF streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/Entry.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFDecoder.h"
#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace fuzzing {

// Frame image data: the first five bytes choose the frame's size (1 to
// 1024 each way) and interlacing, the rest is the data (code size,
// sub-blocks).
inline void DecodeFrameData(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return;
  const Integer width = 1 + (data[0] | (data[1] & 0x03) << 8);
  const Integer height = 1 + (data[2] | (data[3] & 0x03) << 8);
  const bool interlaced = data[4] & 1;
  TMemoryStream stream(std::vector<Byte>(data + 5, data + size));
  std::vector<Byte> pixels(static_cast<std::size_t>(width) * height);
  try {
    DecodeData(stream, pixels.data(), width, height, interlaced, 0, [](Byte, const std::string&) {});
  } catch (const Exception&) {
  }
}

// What a written image must keep: the global colours, and the place, size,
// interlacing, local colours and pixels of every frame that has pixels, in
// order (a frame without pixels is written as its extensions alone).
inline std::vector<Byte> KeptContent(TGIFImage& image) {
  std::vector<Byte> out;
  auto put = [&out](const void* p, std::size_t n) {
    out.insert(out.end(), static_cast<const Byte*>(p), static_cast<const Byte*>(p) + n);
  };
  auto putTable = [&put](const TGIFColorMap& table) {
    const Integer n = table.UsedEntries();
    put(&n, sizeof n);
    put(table.RGBEntries(), static_cast<std::size_t>(n) * 3);
  };
  putTable(image.GlobalColorTable());
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* frame = image.Images->FrameAt(i);
    if (frame->IsEmptyFrame()) continue;
    const Integer place[5] = {frame->Left(), frame->Top(), frame->Width(), frame->Height(),
                              frame->IsInterlaced()};
    put(place, sizeof place);
    putTable(*frame->LocalTable);
    put(frame->Pixels(), static_cast<std::size_t>(frame->PixelBufferSize));
  }
  return out;
}

// A GIF stream from outside: read into an image (a damaged stream may stop
// with the library's exception; what was read completely stays), every
// frame rendered directly and dithered (a frame may refuse, say for want of
// colours), written again, and what we wrote must read back, without
// error, to the same content. Writing may refuse an image (no frames, a
// pixel beyond its colour table).
inline void ReadGIFImage(const std::uint8_t* data, std::size_t size) {
  TGIFImage image;
  TMemoryStream input(std::vector<Byte>(data, data + size));
  try {
    image.LoadFromStream(input);
  } catch (const Exception&) {
  }
  Int64 pixels = 0;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) pixels += image.Images->FrameAt(i)->PixelBufferSize;
  if (!WorthWorkingOn(pixels)) return;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* frame = image.Images->FrameAt(i);
    try {
      frame->RenderedBitmap();
      frame->RenderDithered();
    } catch (const Exception&) {
    }
  }
  TMemoryStream written;
  try {
    image.SaveToStream(written);
  } catch (const GIFException&) {
    return;
  }
  TGIFImage again;
  written.SetPosition(0);
  again.LoadFromStream(written);
  if (KeptContent(again) != KeptContent(image)) throw Broken("the written image reads back otherwise");
}

}  // namespace fuzzing
