// Helpers of the image data tests: giflib as the reference coder for one
// frame's image data, a code-level view of image data, and pixel patterns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lzwcheck {

using Bytes = std::vector<std::uint8_t>;

// One frame's image data (code size byte, sub-blocks, terminator) as giflib
// writes it for a frame of colour depth `bits` (1 to 8). The rows are passed
// to giflib in the stream order of an interlaced frame when `interlaced`.
Bytes GiflibEncode(const Bytes& pixels, int width, int height, int bits, bool interlaced);

// Decodes one frame's image data with giflib (wrapped into a minimal GIF
// with a global table of 2^bits colours). Answers false with giflib's
// reason when giflib refuses the data; `pixels` come rows top-down.
bool GiflibDecode(const Bytes& imageData, int width, int height, int bits, bool interlaced,
                  Bytes& pixels, std::string& error);

// The same data with its sub-blocks cut anew into blocks of `size` bytes.
Bytes Recut(const Bytes& imageData, int size);

// Image data from codes given with their bit widths, packed least
// significant bit first and cut into sub-blocks of `blockSize` bytes; the
// terminator is appended when `terminate`.
struct Code {
  int value;
  int bits;
};
Bytes PackCodes(int codeSize, const std::vector<Code>& codes, int blockSize = 255,
                bool terminate = true);

// The codes of image data with the width each was read at, following the
// decoder's widening (a new entry per code after the first one following a
// clear code, one bit more when the next free code reaches a power of two,
// at most 12 bits). Stops after the end code or when the data runs out.
std::vector<Code> ParseCodes(const Bytes& imageData);
// Gives code values the widths at which a decoder reads them (the same
// rule); the data starts as if after a clear code.
std::vector<Code> WithWidths(int codeSize, const std::vector<int>& values);

// Decodes image data with giflib and with our decoder: both must give the
// pixels back, without warnings, and ours must leave the stream right
// behind the terminator. `what` names the case in failures.
void ExpectBothDecode(const Bytes& data, const Bytes& pixels, int width, int height, int bits,
                      bool interlaced, const std::string& what);

// Pixel patterns of values below 2^bits.
Bytes RandomPixels(int count, int bits, std::uint32_t seed);
// Runs of random length (1 to maxRun) of random values: what drawings and
// photos with few colours look like to the coder.
Bytes RunPixels(int count, int bits, int maxRun, std::uint32_t seed);
// A diagonal gradient with a repeating texture.
Bytes GradientPixels(int width, int height, int bits);

}  // namespace lzwcheck
