// Frame image data from outside: the first five bytes choose the frame's
// size and interlacing, the rest is the data (code size, sub-blocks).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/GIFDecoder.h"
#include "gif/GIFErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const Integer width = 1 + (data[0] | (data[1] & 0x03) << 8);   // 1..1024
  const Integer height = 1 + (data[2] | (data[3] & 0x03) << 8);  // 1..1024
  const bool interlaced = data[4] & 1;
  TMemoryStream stream(std::vector<Byte>(data + 5, data + size));
  std::vector<Byte> pixels(static_cast<size_t>(width) * height);
  try {
    DecodeData(stream, pixels.data(), width, height, interlaced, 0, [](Byte, const std::string&) {});
  } catch (const GIFException&) {
  }
  return 0;
}
