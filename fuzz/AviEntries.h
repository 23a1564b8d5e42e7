// Fuzz entry of the AVI file layer: every step of reading a video, and
// every frame that its header promises, decoded.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/Entry.h"
#include "platform/services/avi/AviFile.h"

namespace fuzzing {

// The frames of at most this many positions are decoded.
inline constexpr Integer kVideoPositions = 64;

inline void ReadVideo(const std::uint8_t* data, std::size_t size) {
  // The layer reads files: the input becomes one in memory.
  const int fd = memfd_create("video.avi", 0);
  if (fd < 0) return;
  struct Closing {
    int fd;
    ~Closing() { close(fd); }
  } closing{fd};
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
  const std::unique_ptr<TAviFile> file = TAviFile::OpenRead("/proc/self/fd/" + std::to_string(fd));
  if (!file) return;
  TAviStream* stream = file->GetStream(streamtypeVIDEO, 0);
  if (!stream) return;
  AVISTREAMINFOA info;
  if (!stream->Info(info)) return;
  Integer formatSize = 0;
  if (!stream->ReadFormatSize(formatSize)) return;
  if (formatSize < 0 || std::size_t(formatSize) > size) throw Broken("a format larger than the file");
  std::vector<Byte> format(static_cast<std::size_t>(formatSize));
  if (!stream->ReadFormat(format.data(), formatSize)) return;
  if (!stream->BeginStreaming()) return;
  std::unique_ptr<TAviFrameReader> frames = stream->GetFrameOpen(kWorkPixels);
  if (!frames) return;
  const Int64 last = std::min<Int64>(Int64(info.dwStart) + std::min<Int64>(info.dwLength, kVideoPositions),
                                     Int64(INT32_MAX));
  for (Int64 p = info.dwStart; p < last; ++p) {
    const BITMAPINFOHEADER* frame = frames->GetFrame(Integer(p));
    if (!frame) break;
    const Int64 table = frame->biBitCount == 8 ? 1024 : 0;
    if (frame->biSize != 40 || (frame->biBitCount != 8 && frame->biBitCount != 24) ||
        40 + table + Int64(frame->biSizeImage) != frames->FrameSize())
      throw Broken("a frame whose header does not describe its bytes");
    if (!WorthWorkingOn(Int64(frame->biWidth) * frame->biHeight)) throw Broken("a frame above the asked budget");
  }
  stream->EndStreaming();
}

}  // namespace fuzzing
