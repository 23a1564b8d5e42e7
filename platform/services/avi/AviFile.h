// AVI video files, shaped as the editor calls them: a file opened for
// reading hands out its first video stream, the stream tells its header and
// format, begins streaming and opens a frame reader that delivers each frame
// as a packed device-independent bitmap; a file created for writing takes
// one video stream, its format and its samples. Every step answers its own
// failure, so that the caller can name the step that failed.
//
// Reading goes through FFmpeg (the AVI demuxer only, local files only), so
// every codec that FFmpeg decodes can be read; the stream's header and format
// come from the file's own stream header list. Writing is our own RIFF AVI
// 1.0 writer (with the OpenDML extension once a file would pass 1 GiB)
// through the atomic file writer, so a file that is not finished is never
// left under the target's name.
//
// No Qt and no display: the fuzz targets and the command-line tool use it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gdi/WinTypes.h"

using FOURCC = DWORD;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return DWORD(Byte(a)) | (DWORD(Byte(b)) << 8) | (DWORD(Byte(c)) << 16) | (DWORD(Byte(d)) << 24);
}

inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr DWORD AVIIF_KEYFRAME = 0x10;

// Frames above this many pixels are refused, as the GIF library refuses them.
inline constexpr Int64 kAviMaxFramePixels = Int64(1) << 28;

// The stream header as the platform's AVISTREAMINFOA lays it out (140 bytes).
struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  LONG rcLeft, rcTop, rcRight, rcBottom;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
static_assert(sizeof(AVISTREAMINFOA) == 140);

class TAviFrameReader;
struct TAviDemuxer;

// One stream of a file opened for reading.
class TAviStream {
public:
  ~TAviStream();
  TAviStream(const TAviStream&) = delete;
  TAviStream& operator=(const TAviStream&) = delete;

  // The stream header, zeros where the file's header is silent; false when
  // the file's header is too short to hold the timing fields.
  bool Info(AVISTREAMINFOA& info) const;
  // The size of the stream's format; false when the stream has none.
  bool ReadFormatSize(Integer& size) const;
  // The format, at most size bytes of it (size becomes what was copied);
  // false when the stream has no format.
  bool ReadFormat(void* buffer, Integer& size) const;
  // Opens the file's data for decoding; false when FFmpeg cannot read it as
  // AVI or finds no video stream in it.
  bool BeginStreaming();
  void EndStreaming();
  // The samples that the file's index lists for the stream, once streaming;
  // 0 when the file has no index.
  Int64 IndexedSamples() const;
  // A frame reader over the streaming data with the decoder's own output
  // format, refusing frames above maxPixels; none before BeginStreaming or
  // when no decoder opens.
  std::unique_ptr<TAviFrameReader> GetFrameOpen(Int64 maxPixels = kAviMaxFramePixels);

private:
  friend class TAviFile;
  TAviStream(std::string fileName, std::vector<Byte> header, std::vector<Byte> format, bool hasFormat,
             Integer index);
  std::string fileName_;
  std::vector<Byte> header_;
  std::vector<Byte> format_;
  bool hasFormat_;
  Integer index_;  // among the file's streams
  std::unique_ptr<TAviDemuxer> demuxer_;
};

// An AVI file opened for reading: its header list read and checked.
class TAviFile {
public:
  // None when the file cannot be read or is no RIFF AVI file with a header list.
  static std::unique_ptr<TAviFile> OpenRead(const std::string& fileName);
  ~TAviFile();
  TAviFile(const TAviFile&) = delete;
  TAviFile& operator=(const TAviFile&) = delete;

  // The index-th stream of the type (counted among the streams of that
  // type); none when the file has no such stream. The file owns it.
  TAviStream* GetStream(FOURCC type, Integer index);

private:
  TAviFile() = default;
  std::vector<std::unique_ptr<TAviStream>> streams_;
  std::vector<FOURCC> types_;
};

struct TAviDecoder;

// Decodes the frames of a streaming video stream.
class TAviFrameReader {
public:
  ~TAviFrameReader();
  TAviFrameReader(const TAviFrameReader&) = delete;
  TAviFrameReader& operator=(const TAviFrameReader&) = delete;

  // The frame at the stream position (positions begin at the header's
  // dwStart; an empty sample shows the frame before it) as a packed bitmap: a 40-byte header, a colour table of 256 entries for
  // palettised frames (8 bits), none for all others (24 bits, blue, green,
  // red), and the rows bottom-up, padded to 4 bytes. It stays owned by the
  // reader until the next call. None when the frame cannot be decoded, lies
  // beyond the stream's data or exceeds the pixel budget.
  const BITMAPINFOHEADER* GetFrame(Integer position);
  // The bytes of the packed bitmap that GetFrame answered last.
  Integer FrameSize() const;
  // Whether the last GetFrame answered none because the stream's data ended
  // before the position (the header may promise more frames than it holds).
  bool Ended() const { return ended_; }

private:
  friend class TAviStream;
  explicit TAviFrameReader(std::unique_ptr<TAviDecoder> decoder);
  std::unique_ptr<TAviDecoder> decoder_;
  bool ended_ = false;
};

// Index and write state of a file being written.
struct TAviWriterState;

// An AVI file being written: one video stream of samples. The file appears
// under its name only when Close succeeds; a writer freed without Close
// leaves the target as it was.
class TAviWriter {
public:
  // None when the file cannot be created; reason, when given, then tells
  // the system's reason ("Read-only file system").
  static std::unique_ptr<TAviWriter> Create(const std::string& fileName, std::string* reason = nullptr);
  ~TAviWriter();
  TAviWriter(const TAviWriter&) = delete;
  TAviWriter& operator=(const TAviWriter&) = delete;

  // The stream header (a video stream; the writer keeps the length and the
  // frame rectangle up to date); false for a second stream or another type.
  bool CreateStream(const AVISTREAMINFOA& info);
  // The stream's format: a bitmap header with its colour table; false when
  // there is no stream, the format was set already, or it is no header.
  bool SetFormat(Integer position, const void* format, Integer size);
  // One sample at a position at or after the last one written; positions
  // left out become empty samples, which players show as the frame before.
  // False when the position is behind, there is no format, or the bytes
  // cannot be written.
  bool Write(Integer position, const void* data, Integer size, DWORD flags);
  // Writes the index and the final headers and puts the file in place;
  // EWriteError when that fails.
  void Close();
  // The system's reason why the last of CreateStream, SetFormat, Write and
  // Close that failed on the file could not write it ("No space left on
  // device"); empty while none has.
  const std::string& Failure() const;

  // Above this many bytes of samples a RIFF part is closed and the next one
  // begins (OpenDML); tests lower it.
  Int64 PartLimit = Int64(1) << 30;

private:
  TAviWriter() = default;
  std::unique_ptr<TAviWriterState> state_;
};
