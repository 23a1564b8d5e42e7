/*
 * Fetches reference frames from FFmpeg through the shell and brings bitmaps and rendered GIF
 * frames into the same top-down RGB form, so that the two can be compared by mean difference. AVI
 * bytes are also assembled by hand: Riff keeps a stack of open chunks and fills in each size when
 * the chunk is closed, and the header, format and file builders are chains of its calls. Load,
 * PatchStreamHeader and Store together change the timing of a file on disk without touching its
 * samples.
 */
#include "avi_support.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Bitmap.h"

namespace avitest {

// The status is -1 when the pipe cannot be opened and when the command did not exit by itself,
// such as after a signal.
std::string Shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return output;
  }
  char buffer[65536];
  // Appending by length keeps the zero bytes of raw video.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int result = pclose(pipe);
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool HaveTool(const std::string& name) {
  int status = 0;
  Shell("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

namespace {

// Raw RGB frames one after another.
std::vector<Rgb> SplitFrames(const std::string& raw, int width, int height) {
  const size_t frameBytes = size_t(width) * height * 3;
  std::vector<Rgb> frames;
  // A cut-off last frame is dropped, and the test for zero keeps an empty size from looping for
  // ever. At 80 x 60 a frame is 14400 bytes.
  for (size_t at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes)
    frames.push_back(Rgb{width, height, Bytes(raw.begin() + long(at), raw.begin() + long(at + frameBytes))});
  return frames;
}

}  // namespace

std::vector<Rgb> FFmpegFrames(const std::string& video) {
  const std::string size =
      Shell("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " + Quote(video));
  int width = 0, height = 0;
  // ffprobe answers like "80,60"; anything else, an empty answer included, gives no frames.
  if (std::sscanf(size.c_str(), "%d,%d", &width, &height) != 2 || width <= 0 || height <= 0) return {};
  return SplitFrames(Shell("ffmpeg -v error -i " + Quote(video) + " -f rawvideo -pix_fmt rgb24 -"), width, height);
}

Rgb BitmapRgb(TBitmap& bitmap) {
  TBitmap copy;
  copy.Assign(&bitmap);
  // Changing the format on the copy spares the caller's bitmap.
  copy.SetPixelFormat(pf24bit);
  Rgb rgb{copy.GetWidth(), copy.GetHeight(), {}};
  rgb.pixels.reserve(size_t(rgb.width) * rgb.height * 3);
  for (int y = 0; y < rgb.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(copy.ScanLine(y));
    for (int x = 0; x < rgb.width; ++x) {
      // Rows hold blue, green, red, so the three are pushed in reverse.
      rgb.pixels.push_back(row[3 * x + 2]);
      rgb.pixels.push_back(row[3 * x + 1]);
      rgb.pixels.push_back(row[3 * x]);
    }
  }
  return rgb;
}

Rgb FrameRgb(TGIFSubImage& frame) {
  TBitmap* bitmap = frame.RenderedBitmap();
  // The empty picture is infinitely far from everything in MeanDifference, so a frame that does
  // not render cannot pass as close.
  return bitmap ? BitmapRgb(*bitmap) : Rgb{};
}

double MeanDifference(const Rgb& a, const Rgb& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
    return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / double(a.pixels.size());
}

int FrameDelay(TGIFSubImage& frame) { return frame.ControlExtension ? frame.ControlExtension->QueryDelay() : -1; }

// ---------------------------------------------------------------------------
// RIFF files

Riff& Riff::Id(const char* fourcc) {
  // Exactly four characters are read, so short names need their space, as in "AVI ".
  data_.insert(data_.end(), fourcc, fourcc + 4);
  return *this;
}
Riff& Riff::U16(unsigned value) {
  data_.push_back(std::uint8_t(value));
  data_.push_back(std::uint8_t(value >> 8));
  return *this;
}
Riff& Riff::U32(std::uint32_t value) {
  U16(value & 0xFFFF);
  return U16(value >> 16);
}
Riff& Riff::Raw(const Bytes& bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}
Riff& Riff::Begin(const char* fourcc) {
  // The zero holds the place of the size; End finds it four bytes before the position pushed here.
  Id(fourcc).U32(0);
  open_.push_back(data_.size());
  return *this;
}
// The type comes after the recorded position and so counts in the list's size.
Riff& Riff::List(const char* kind, const char* type) { return Begin(kind).Id(type); }
Riff& Riff::End() {
  const size_t start = open_.back();
  open_.pop_back();
  const auto size = std::uint32_t(data_.size() - start);
  std::memcpy(&data_[start - 4], &size, 4);
  // The pad byte is left out of the chunk's own size but counts in the enclosing one, which is
  // measured later: 3 bytes of data give size 3 and take up 4.
  if (size & 1) data_.push_back(0);
  return *this;
}
Riff& Riff::Chunk(const char* fourcc, const Bytes& data) { return Begin(fourcc).Raw(data).End(); }

void Riff::Save(const std::string& path) const { Store(path, data_); }

Bytes StreamHeader(const char* type, const char* handler, std::uint32_t scale, std::uint32_t rate,
                   std::uint32_t start, std::uint32_t length, bool withFrame) {
  Riff r;
  // Scale lands at byte 20, with rate, start and length right behind it; PatchStreamHeader relies
  // on this.
  r.Id(type).Id(handler).U32(0).U16(0).U16(0).U32(0).U32(scale).U32(rate).U32(start).U32(length);
  r.U32(0).U32(0xFFFFFFFF).U32(0);
  if (withFrame) r.U16(0).U16(0).U16(0).U16(0);
  return r.Data();
}

Bytes BitmapFormat(int width, int height, int bits, const char* compression, int colors) {
  Riff r;
  r.U32(40).U32(std::uint32_t(width)).U32(std::uint32_t(height)).U16(1).U16(unsigned(bits));
  if (std::strlen(compression) == 4)
    r.Id(compression);
  else
    r.U32(0);
  r.U32(0).U32(0).U32(0).U32(std::uint32_t(colors)).U32(0);
  for (int i = 0; i < colors; ++i) {
    // Levels spread over 0 to 255: three colours give 0, 127 and 255. A single colour is black,
    // which also avoids dividing by zero.
    const auto level = std::uint8_t(colors > 1 ? i * 255 / (colors - 1) : 0);
    r.Raw({level, level, level, 0});
  }
  return r.Data();
}

Bytes VideoFile(const Bytes& streamHeader, const Bytes& format, const std::vector<Bytes>& samples,
                bool withFormat) {
  Riff r;
  r.List("RIFF", "AVI ").List("LIST", "hdrl");
  r.Begin("avih").U32(66666).U32(0).U32(0).U32(0x10).U32(std::uint32_t(samples.size())).U32(0).U32(1);
  r.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).End();
  r.List("LIST", "strl").Chunk("strh", streamHeader);
  if (withFormat) r.Chunk("strf", format);
  // Closes strl, then hdrl; RIFF stays open around movi until the last End.
  r.End().End();
  r.List("LIST", "movi");
  for (const Bytes& sample : samples) r.Chunk("00db", sample);
  r.End().End();
  return r.Data();
}

void PatchStreamHeader(Bytes& file, std::uint32_t scale, std::uint32_t rate, std::uint32_t start,
                       std::uint32_t length) {
  static const char strh[] = {'s', 't', 'r', 'h', 0};
  for (size_t i = 0; i + 8 + 36 <= file.size(); ++i) {
    // The type is checked too, so that an audio stream's header is passed over.
    if (std::memcmp(&file[i], strh, 4) != 0 || std::memcmp(&file[i + 8], "vids", 4) != 0) continue;
    const std::uint32_t values[] = {scale, rate, start, length};
    std::memcpy(&file[i + 8 + 20], values, sizeof values);
    return;
  }
  ADD_FAILURE() << "no video stream header to patch";
}

Bytes Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Store(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed assertion returns from Store only; the calling test runs on unless it checks for it.
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace avitest
