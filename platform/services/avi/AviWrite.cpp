// Writing AVI files: RIFF AVI 1.0 with one video stream and its idx1 index;
// past the first part's limit the OpenDML extension (AVIX parts, standard
// indexes per part, a super index and the extended header) carries on.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/services/avi/AviFile.h"

namespace {

constexpr FOURCC kChunkId = mmioFOURCC('0', '0', 'd', 'b');
constexpr FOURCC kPartIndexId = mmioFOURCC('i', 'x', '0', '0');
constexpr DWORD AVIF_HASINDEX = 0x10;
constexpr DWORD AVIF_ISINTERLEAVED = 0x100;
// Room kept in the header list for the super index: one entry per part.
constexpr Integer kSuperIndexEntries = 256;
constexpr Integer kSuperIndexBytes = 24 + 16 * kSuperIndexEntries;
// The extended header list: "odml", then "dmlh" of 248 bytes.
constexpr Integer kExtendedHeaderBytes = 4 + 8 + 248;

// Little-endian bytes built up in memory.
class Bytes {
public:
  void U8(Byte v) { data_.push_back(v); }
  void U16(WORD v) {
    U8(Byte(v));
    U8(Byte(v >> 8));
  }
  void U32(DWORD v) {
    U16(WORD(v));
    U16(WORD(v >> 16));
  }
  void U64(std::uint64_t v) {
    U32(DWORD(v));
    U32(DWORD(v >> 32));
  }
  void Id(FOURCC id) { U32(id); }
  void Raw(const void* data, size_t size) {
    const auto* p = static_cast<const Byte*>(data);
    data_.insert(data_.end(), p, p + size);
  }
  void Zeros(size_t count) { data_.insert(data_.end(), count, 0); }
  // A chunk header whose size is filled in by End.
  size_t Begin(FOURCC id) {
    Id(id);
    U32(0);
    return data_.size();
  }
  size_t BeginList(FOURCC type) {
    const size_t start = Begin(mmioFOURCC('L', 'I', 'S', 'T'));
    Id(type);
    return start;
  }
  void End(size_t start) {
    const auto size = DWORD(data_.size() - start);
    std::memcpy(&data_[start - 4], &size, 4);
    if (size & 1) U8(0);
  }
  const std::vector<Byte>& Data() const { return data_; }
  size_t Size() const { return data_.size(); }

private:
  std::vector<Byte> data_;
};

struct Entry {
  Int64 offset;  // of the chunk's header in the file
  DWORD size;
  DWORD flags;
};

struct Part {
  Int64 riff;    // the offset of the part's RIFF header
  Int64 movie;   // the offset of its movie list's type
  size_t first;  // its first index entry
  Int64 index = 0;  // its standard index chunk (OpenDML)
  DWORD indexSize = 0;
};

}  // namespace

struct TAviWriterState {
  std::unique_ptr<TSafeFileWriter> file;
  std::string failure;  // the system's reason for the last step that failed
  bool hasStream = false;
  AVISTREAMINFOA info{};
  std::vector<Byte> format;
  bool started = false;
  std::vector<Entry> entries;
  std::vector<Part> parts;
  DWORD largest = 0;
  Int64 headerSize = 0;
  Int64 superIndex = 0;  // the reserved chunks in the header list
  Int64 extendedHeader = 0;

  TStream& Out() { return file->Stream(); }
  void Put(const Bytes& bytes) { Out().WriteBuffer(bytes.Data().data(), Integer(bytes.Size())); }
  void PutAt(Int64 offset, const Bytes& bytes) {
    const Int64 here = Out().Position();
    Out().SetPosition(offset);
    Put(bytes);
    Out().SetPosition(here);
  }
  static void PutSize(Bytes& b, Int64 value) { b.U32(DWORD(value)); }

  Integer Width() const {
    if (info.rcRight > info.rcLeft) return info.rcRight - info.rcLeft;
    return std::abs(reinterpret_cast<const BITMAPINFOHEADER*>(format.data())->biWidth);
  }
  Integer Height() const {
    if (info.rcBottom > info.rcTop) return info.rcBottom - info.rcTop;
    return std::abs(reinterpret_cast<const BITMAPINFOHEADER*>(format.data())->biHeight);
  }
  // Frames in the first part, which AVI 1.0 readers see.
  DWORD FirstPartFrames() const {
    return DWORD(parts.size() > 1 ? parts[1].first : entries.size());
  }

  // The header list: the main header, the stream list with its header,
  // format and the room for the super index, and the room for the extended
  // header. It has the same size whenever it is written.
  Bytes HeaderList(bool openDML) const {
    Bytes b;
    const size_t list = b.BeginList(mmioFOURCC('h', 'd', 'r', 'l'));
    const size_t main = b.Begin(mmioFOURCC('a', 'v', 'i', 'h'));
    const double seconds = info.dwRate ? double(info.dwScale) / info.dwRate : 0.0;
    b.U32(DWORD(std::llround(seconds * 1e6)));
    b.U32(seconds > 0 ? DWORD(std::min(4294967295.0, std::ceil((largest + 8) / seconds))) : 0);
    b.U32(0);
    b.U32(AVIF_HASINDEX | AVIF_ISINTERLEAVED);
    b.U32(FirstPartFrames());
    b.U32(0);
    b.U32(1);
    b.U32(std::max(info.dwSuggestedBufferSize, largest));
    b.U32(DWORD(Width()));
    b.U32(DWORD(Height()));
    b.Zeros(16);
    b.End(main);

    const size_t streamList = b.BeginList(mmioFOURCC('s', 't', 'r', 'l'));
    const size_t header = b.Begin(mmioFOURCC('s', 't', 'r', 'h'));
    b.Id(info.fccType);
    b.Id(info.fccHandler);
    b.U32(info.dwFlags);
    b.U16(info.wPriority);
    b.U16(info.wLanguage);
    b.U32(info.dwInitialFrames);
    b.U32(info.dwScale);
    b.U32(info.dwRate);
    b.U32(info.dwStart);
    b.U32(DWORD(entries.size()));
    b.U32(std::max(info.dwSuggestedBufferSize, largest));
    b.U32(info.dwQuality);
    b.U32(info.dwSampleSize);
    b.U16(WORD(info.rcLeft));
    b.U16(WORD(info.rcTop));
    b.U16(WORD(info.rcRight));
    b.U16(WORD(info.rcBottom));
    b.End(header);
    const size_t streamFormat = b.Begin(mmioFOURCC('s', 't', 'r', 'f'));
    b.Raw(format.data(), format.size());
    b.End(streamFormat);
    const size_t index = b.Begin(openDML ? mmioFOURCC('i', 'n', 'd', 'x') : mmioFOURCC('J', 'U', 'N', 'K'));
    if (openDML) {
      b.U16(4);  // longs per entry
      b.U8(0);
      b.U8(0);  // an index of indexes
      b.U32(DWORD(parts.size()));
      b.Id(kChunkId);
      b.Zeros(12);
      for (size_t i = 0; i < parts.size(); ++i) {
        const size_t end = i + 1 < parts.size() ? parts[i + 1].first : entries.size();
        b.U64(std::uint64_t(parts[i].index));
        b.U32(parts[i].indexSize);
        b.U32(DWORD(end - parts[i].first));
      }
    }
    b.Zeros(size_t(kSuperIndexBytes) - (b.Size() - index));
    b.End(index);
    b.End(streamList);

    if (openDML) {
      const size_t extended = b.BeginList(mmioFOURCC('o', 'd', 'm', 'l'));
      const size_t dmlh = b.Begin(mmioFOURCC('d', 'm', 'l', 'h'));
      b.U32(DWORD(entries.size()));
      b.Zeros(244);
      b.End(dmlh);
      b.End(extended);
    } else {
      const size_t junk = b.Begin(mmioFOURCC('J', 'U', 'N', 'K'));
      b.Zeros(kExtendedHeaderBytes);
      b.End(junk);
    }
    b.End(list);
    return b;
  }

  // A part's RIFF header; its size is filled in when the part ends.
  void BeginRiff(bool first) {
    Bytes b;
    b.Id(mmioFOURCC('R', 'I', 'F', 'F'));
    b.U32(0);
    b.Id(first ? mmioFOURCC('A', 'V', 'I', ' ') : mmioFOURCC('A', 'V', 'I', 'X'));
    Put(b);
  }

  // The first part's header list, written when the stream's format is set
  // and again with the final figures on closing; its size never changes.
  void PutHeaderList() {
    const Bytes header = HeaderList(false);
    headerSize = Int64(header.Size());
    Put(header);
  }

  // A part's movie list after its RIFF header (and, in the first part, the
  // header list).
  void BeginMovie(Int64 riff) {
    Bytes b;
    b.Id(mmioFOURCC('L', 'I', 'S', 'T'));
    b.U32(0);
    const Int64 movie = Out().Position() + Int64(b.Size());
    b.Id(mmioFOURCC('m', 'o', 'v', 'i'));
    Put(b);
    parts.push_back(Part{riff, movie, entries.size()});
  }

  // The standard index of the current part, inside its movie list.
  void WritePartIndex() {
    Part& part = parts.back();
    Bytes b;
    const size_t index = b.Begin(kPartIndexId);
    b.U16(2);
    b.U8(0);
    b.U8(1);  // an index of chunks
    b.U32(DWORD(entries.size() - part.first));
    b.Id(kChunkId);
    b.U64(std::uint64_t(part.movie));
    b.U32(0);
    for (size_t i = part.first; i < entries.size(); ++i) {
      b.U32(DWORD(entries[i].offset + 8 - part.movie));
      b.U32(entries[i].size | ((entries[i].flags & AVIIF_KEYFRAME) ? 0 : 0x80000000u));
    }
    b.End(index);
    part.index = Out().Position();
    part.indexSize = DWORD(b.Size());
    Put(b);
  }

  // Closes the current part: its movie list, the idx1 index of the first
  // part, its RIFF size.
  void EndPart(bool openDML) {
    Part& part = parts.back();
    if (openDML) WritePartIndex();
    const Int64 movieEnd = Out().Position();
    Bytes size;
    PutSize(size, movieEnd - part.movie);
    PutAt(part.movie - 4, size);
    if (parts.size() == 1) {
      Bytes b;
      const size_t idx1 = b.Begin(mmioFOURCC('i', 'd', 'x', '1'));
      for (size_t i = 0; i < entries.size(); ++i) {
        b.Id(kChunkId);
        b.U32(entries[i].flags);
        b.U32(DWORD(entries[i].offset - part.movie));
        b.U32(entries[i].size);
      }
      b.End(idx1);
      Put(b);
    }
    Bytes riffSize;
    PutSize(riffSize, Out().Position() - part.riff - 8);
    PutAt(part.riff + 4, riffSize);
  }
};

namespace {

// The system's reason for a step that raised: the text of the error that the
// step's last system call left, else what was raised. Each step clears the
// error first.
// A save refused for what the target is tells why.
std::string Reason(const Exception& e) {
  if (const auto* refused = dynamic_cast<const ESaveRefused*>(&e)) return refused->Reason;
  return errno != 0 ? std::strerror(errno) : e.what();
}

}  // namespace

std::unique_ptr<TAviWriter> TAviWriter::Create(const std::string& fileName, std::string* reason) {
  std::unique_ptr<TAviWriter> writer(new TAviWriter());
  writer->state_ = std::make_unique<TAviWriterState>();
  errno = 0;
  try {
    writer->state_->file = std::make_unique<TSafeFileWriter>(fileName);
    // The headers are written last, at the file's start: a pipe cannot
    // take them.
    if (writer->state_->Out().Position() < 0) throw EFCreateError(fileName);
  } catch (const Exception& e) {
    if (reason) *reason = Reason(e);
    return nullptr;
  }
  return writer;
}

const std::string& TAviWriter::Failure() const { return state_->failure; }

TAviWriter::~TAviWriter() = default;

bool TAviWriter::CreateStream(const AVISTREAMINFOA& info) {
  TAviWriterState& s = *state_;
  if (s.hasStream || info.fccType != streamtypeVIDEO || info.dwRate == 0 || info.dwScale == 0) return false;
  // The file begins with its RIFF header here, so a file that cannot be
  // written fails at the stream.
  errno = 0;
  try {
    s.BeginRiff(true);
  } catch (const Exception& e) {
    s.failure = Reason(e);
    return false;
  }
  s.info = info;
  s.hasStream = true;
  return true;
}

bool TAviWriter::SetFormat(Integer position, const void* format, Integer size) {
  TAviWriterState& s = *state_;
  if (!s.hasStream || !s.format.empty() || position != 0 || size < 40 || !format) return false;
  const auto* header = static_cast<const BITMAPINFOHEADER*>(format);
  if (header->biSize < 40 || header->biSize > DWORD(size) || header->biWidth == 0 || header->biHeight == 0)
    return false;
  s.format.assign(static_cast<const Byte*>(format), static_cast<const Byte*>(format) + size);
  errno = 0;
  try {
    s.PutHeaderList();
  } catch (const Exception& e) {
    s.failure = Reason(e);
    s.format.clear();
    return false;
  }
  return true;
}

bool TAviWriter::Write(Integer position, const void* data, Integer size, DWORD flags) {
  TAviWriterState& s = *state_;
  if (s.format.empty() || position < Integer(s.entries.size()) || size < 0 || (size > 0 && !data)) return false;
  errno = 0;
  try {
    if (!s.started) {
      s.BeginMovie(0);
      s.started = true;
    }
    const auto sample = [&](const void* bytes, DWORD count, DWORD sampleFlags) {
      const Int64 chunk = 8 + count + (count & 1);
      const Part& part = s.parts.back();
      if (s.entries.size() > part.first && s.Out().Position() + chunk - part.movie > PartLimit) {
        if (s.parts.size() >= size_t(kSuperIndexEntries)) throw EWriteError("Too many parts");
        s.EndPart(true);
        const Int64 riff = s.Out().Position();
        s.BeginRiff(false);
        s.BeginMovie(riff);
      }
      Bytes b;
      b.Id(kChunkId);
      b.U32(count);
      s.entries.push_back(Entry{s.Out().Position(), count, sampleFlags});
      s.Put(b);
      if (count) s.Out().WriteBuffer(bytes, Integer(count));
      if (count & 1) s.Out().WriteBuffer("", 1);
      s.largest = std::max(s.largest, count);
    };
    while (Integer(s.entries.size()) < position) sample(nullptr, 0, 0);
    sample(data, DWORD(size), flags);
  } catch (const Exception& e) {
    s.failure = Reason(e);
    return false;
  }
  return true;
}

void TAviWriter::Close() {
  TAviWriterState& s = *state_;
  if (!s.hasStream || s.format.empty()) throw EWriteError("The video has no stream format");
  errno = 0;
  try {
    if (!s.started) {
      s.BeginMovie(0);
      s.started = true;
    }
    const bool openDML = s.parts.size() > 1;
    s.EndPart(openDML);
    const Bytes header = s.HeaderList(openDML);
    s.PutAt(12, header);
    s.file->Commit();
  } catch (const Exception& e) {
    s.failure = Reason(e);
    throw;
  }
}
