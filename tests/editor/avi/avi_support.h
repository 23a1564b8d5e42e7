// Shared pieces of the AVI tests: videos made by FFmpeg, FFmpeg's own
// decoding of them, pictures of GIF frames as RGB, and AVI files built byte
// by byte for the damaged and unusual cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "editor/avi/AviVideo.h"

namespace avitest {

using Bytes = std::vector<std::uint8_t>;

using ::TempDir;

// Runs the shell command; its standard output, and its exit code in status.
std::string Shell(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& text);
bool HaveTool(const std::string& name);

// A picture as rows top-down of red, green, blue.
struct Rgb {
  int width = 0, height = 0;
  Bytes pixels;
  bool operator==(const Rgb&) const = default;
};

// Every frame of the video as FFmpeg decodes it; size from ffprobe.
std::vector<Rgb> FFmpegFrames(const std::string& video);
// A bitmap's pixels.
Rgb BitmapRgb(TBitmap& bitmap);
// A frame's rendered bitmap.
Rgb FrameRgb(TGIFSubImage& frame);
// The mean absolute difference of the components; infinite for other sizes.
double MeanDifference(const Rgb& a, const Rgb& b);

// The delay of the frame's graphic control extension, -1 when it has none.
int FrameDelay(TGIFSubImage& frame);

// A little-endian RIFF file built up piece by piece.
class Riff {
public:
  Riff& Id(const char* fourcc);
  Riff& U16(unsigned value);
  Riff& U32(std::uint32_t value);
  Riff& Raw(const Bytes& bytes);
  Riff& Begin(const char* fourcc);  // a chunk, closed by End
  Riff& List(const char* kind, const char* type);
  Riff& End();
  // A chunk of the given bytes.
  Riff& Chunk(const char* fourcc, const Bytes& data);
  const Bytes& Data() const { return data_; }
  void Save(const std::string& path) const;

private:
  Bytes data_;
  std::vector<size_t> open_;
};

// A stream header: type, handler, scale, rate, start and length, with or
// without the frame rectangle.
Bytes StreamHeader(const char* type, const char* handler, std::uint32_t scale, std::uint32_t rate,
                   std::uint32_t start, std::uint32_t length, bool withFrame = true);
// A bitmap header of the size, bit count and compression, with a colour
// table of colors entries (grey levels) after it.
Bytes BitmapFormat(int width, int height, int bits, const char* compression, int colors);
// An AVI file of one video stream with the header and format given (no
// format chunk when format is empty and withFormat false) and the samples
// as "00db" chunks.
Bytes VideoFile(const Bytes& streamHeader, const Bytes& format, const std::vector<Bytes>& samples,
                bool withFormat = true);

// Changes the first video stream header of an AVI file in place.
void PatchStreamHeader(Bytes& file, std::uint32_t scale, std::uint32_t rate, std::uint32_t start,
                       std::uint32_t length);
Bytes Load(const std::string& path);
void Store(const std::string& path, const Bytes& bytes);

// The message of the exception that the call raises ("" when none).
template <class F>
std::string MessageOf(F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace avitest
