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

// Image data of code size 2 that decodes to at least `pixels` zeros in few
// codes: after the first literal every code is the string being defined,
// one value longer than the one before, up to a full table, then a clear
// code and again; an end code last.
Bytes FillingData(long long pixels);

// Decodes image data with giflib and with our decoder: both must give the
// pixels back, without warnings, and ours must leave the stream right
// behind the terminator. `what` names the case in failures.
void ExpectBothDecode(const Bytes& data, const Bytes& pixels, int width, int height, int bits,
                      bool interlaced, const std::string& what);

// The string table in its plain form: 8009 cells, each key x 4096 + code,
// all bits set when empty; a key is looked for and put from cell
// (key XOR key / 16) mod 8009 on, stepping h -> 2h mod 8009 (0 -> 8008), and
// a search gives up after 8009 cells.
class PlainTable {
public:
  PlainTable() { Reset(); }
  void Reset();
  bool Store(std::uint32_t key, int code);
  int Fetch(std::uint32_t key) const;

private:
  std::vector<std::uint32_t> cells_;
};

// One frame's image data from the LZW coder in its plain form, on
// PlainTable: a clear code first, a new table with a clear code when the
// next string would need code 4095 or finds no room in the table, codes
// widened when the next free code no longer fits. A pixel at or above
// `colors` ends the data after the whole bytes packed so far, without a
// terminator (what the coder leaves behind when it raises).
Bytes PlainLZW(const Bytes& pixels, int width, int height, int codeSize, bool interlaced, int colors);

// Pixel patterns of values below 2^bits.
Bytes RandomPixels(int count, int bits, std::uint32_t seed);
// Runs of random length (1 to maxRun) of random values: what drawings and
// photos with few colours look like to the coder.
Bytes RunPixels(int count, int bits, int maxRun, std::uint32_t seed);
// A diagonal gradient with a repeating texture.
Bytes GradientPixels(int width, int height, int bits);

}  // namespace lzwcheck
