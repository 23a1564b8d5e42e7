// Fuzz entries of the GIF readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/Entry.h"
#include "gif/GIFDecoder.h"
#include "gif/GIFErrors.h"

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

}  // namespace fuzzing
