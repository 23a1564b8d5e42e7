// Reading AVI files: the header list read by us, the frames decoded by FFmpeg.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/services/avi/AviFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC kAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kList = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC kHeaderList = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kStreamList = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kStreamHeader = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kStreamFormat = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kMovie = mmioFOURCC('m', 'o', 'v', 'i');

// A header list larger than this is no header list a writer makes.
constexpr Int64 kMaxHeaderList = Int64(16) << 20;
// The stream header up to its sample size, and with its frame rectangle.
constexpr size_t kShortStreamHeader = 48;
constexpr size_t kStreamHeaderWithFrame = 56;

DWORD Le32(const Byte* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
WORD Le16(const Byte* p) { return WORD(p[0] | (p[1] << 8)); }

// One chunk inside a block of bytes: its id and its data, or none when the
// block holds no whole chunk header at offset. The data is cut at the end of
// the block when the chunk claims more.
struct Chunk {
  FOURCC id = 0;
  const Byte* data = nullptr;
  size_t size = 0;
  size_t next = 0;  // offset of the chunk after it
  bool whole = false;
};

bool ChunkAt(const std::vector<Byte>& block, size_t begin, size_t end, size_t offset, Chunk& chunk) {
  if (offset < begin || offset > end || end - offset < 8) return false;
  chunk.id = Le32(&block[offset]);
  const Int64 declared = Le32(&block[offset + 4]);
  const size_t room = end - offset - 8;
  chunk.whole = declared <= Int64(room);
  chunk.size = chunk.whole ? size_t(declared) : room;
  chunk.data = block.data() + offset + 8;
  const Int64 next = Int64(offset) + 8 + declared + (declared & 1);
  chunk.next = next > Int64(end) ? end : size_t(next);
  return true;
}

void QuietFFmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The file and its streams

std::unique_ptr<TAviFile> TAviFile::OpenRead(const std::string& fileName) {
  std::vector<Byte> header;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const Int64 fileSize = file.Size();
    Byte riff[12];
    if (file.Read(riff, 12) != 12 || Le32(riff) != kRiff || Le32(riff + 8) != kAvi) return nullptr;
    const Int64 riffEnd = std::min<Int64>(fileSize, 8 + Int64(Le32(riff + 4)));
    // The header list comes before the movie data; anything else before it
    // is stepped over.
    for (Int64 offset = 12; offset + 12 <= riffEnd;) {
      Byte chunk[12];
      file.SetPosition(offset);
      if (file.Read(chunk, 12) != 12) return nullptr;
      const Int64 size = Le32(chunk + 4);
      if (Le32(chunk) == kList && Le32(chunk + 8) == kMovie) return nullptr;
      if (Le32(chunk) == kList && Le32(chunk + 8) == kHeaderList) {
        const Int64 available = std::min<Int64>(size, riffEnd - offset - 8) - 4;
        if (available < 0 || available > kMaxHeaderList) return nullptr;
        header.resize(size_t(available));
        if (file.Read(header.data(), Integer(available)) != Integer(available)) return nullptr;
        break;
      }
      offset += 8 + size + (size & 1);
    }
  } catch (const Exception&) {
    return nullptr;
  }
  if (header.empty()) return nullptr;

  std::unique_ptr<TAviFile> avi(new TAviFile());
  Chunk list;
  for (size_t offset = 0; ChunkAt(header, 0, header.size(), offset, list); offset = list.next) {
    if (list.id != kList || list.size < 4 || Le32(list.data) != kStreamList) continue;
    const size_t begin = size_t(list.data - header.data()) + 4;
    const size_t end = begin + list.size - 4;
    std::vector<Byte> streamHeader, format;
    bool hasHeader = false, hasFormat = false;
    Chunk chunk;
    for (size_t at = begin; ChunkAt(header, begin, end, at, chunk); at = chunk.next) {
      // A chunk cut short by the end of its list is not taken.
      if (!chunk.whole) break;
      if (chunk.id == kStreamHeader && !hasHeader) {
        streamHeader.assign(chunk.data, chunk.data + chunk.size);
        hasHeader = true;
      } else if (chunk.id == kStreamFormat && !hasFormat) {
        format.assign(chunk.data, chunk.data + chunk.size);
        hasFormat = true;
      }
    }
    // Without the type in its header a stream cannot be told apart.
    if (streamHeader.size() < 4) continue;
    const FOURCC type = Le32(streamHeader.data());
    const auto index = static_cast<Integer>(avi->streams_.size());
    avi->streams_.push_back(std::unique_ptr<TAviStream>(
        new TAviStream(fileName, std::move(streamHeader), std::move(format), hasFormat, index)));
    avi->types_.push_back(type);
  }
  return avi;
}

TAviFile::~TAviFile() = default;

TAviStream* TAviFile::GetStream(FOURCC type, Integer index) {
  if (index < 0) return nullptr;
  for (size_t i = 0; i < streams_.size(); ++i)
    if (types_[i] == type && index-- == 0) return streams_[i].get();
  return nullptr;
}

struct TAviDemuxer {
  AVFormatContext* context = nullptr;
  int stream = -1;
  ~TAviDemuxer() { avformat_close_input(&context); }
};

TAviStream::TAviStream(std::string fileName, std::vector<Byte> header, std::vector<Byte> format, bool hasFormat,
                       Integer index)
    : fileName_(std::move(fileName)),
      header_(std::move(header)),
      format_(std::move(format)),
      hasFormat_(hasFormat),
      index_(index) {}

TAviStream::~TAviStream() = default;

bool TAviStream::Info(AVISTREAMINFOA& info) const {
  if (header_.size() < kShortStreamHeader) return false;
  std::memset(&info, 0, sizeof info);
  const Byte* h = header_.data();
  info.fccType = Le32(h);
  info.fccHandler = Le32(h + 4);
  info.dwFlags = Le32(h + 8);
  info.wPriority = Le16(h + 12);
  info.wLanguage = Le16(h + 14);
  info.dwInitialFrames = Le32(h + 16);
  info.dwScale = Le32(h + 20);
  info.dwRate = Le32(h + 24);
  info.dwStart = Le32(h + 28);
  info.dwLength = Le32(h + 32);
  info.dwSuggestedBufferSize = Le32(h + 36);
  info.dwQuality = Le32(h + 40);
  info.dwSampleSize = Le32(h + 44);
  if (header_.size() >= kStreamHeaderWithFrame) {
    info.rcLeft = std::int16_t(Le16(h + 48));
    info.rcTop = std::int16_t(Le16(h + 50));
    info.rcRight = std::int16_t(Le16(h + 52));
    info.rcBottom = std::int16_t(Le16(h + 54));
  }
  return true;
}

bool TAviStream::ReadFormatSize(Integer& size) const {
  if (!hasFormat_) return false;
  size = static_cast<Integer>(format_.size());
  return true;
}

bool TAviStream::ReadFormat(void* buffer, Integer& size) const {
  if (!hasFormat_) return false;
  size = std::clamp<Integer>(size, 0, static_cast<Integer>(format_.size()));
  if (size > 0) std::memcpy(buffer, format_.data(), size_t(size));
  return true;
}

bool TAviStream::BeginStreaming() {
  if (demuxer_) return true;
  QuietFFmpeg();
  auto demuxer = std::make_unique<TAviDemuxer>();
  // The AVI demuxer only, on the local file only: nothing in the file can
  // make FFmpeg read another file or address.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + fileName_;
  const int result = avformat_open_input(&demuxer->context, url.c_str(), av_find_input_format("avi"), &options);
  av_dict_free(&options);
  if (result < 0) return false;
  AVFormatContext* context = demuxer->context;
  // FFmpeg numbers the streams as the header list lists them.
  if (index_ < Integer(context->nb_streams) && context->streams[index_]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
    demuxer->stream = index_;
  else
    demuxer->stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (demuxer->stream < 0) return false;
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (int(i) != demuxer->stream) context->streams[i]->discard = AVDISCARD_ALL;
  demuxer_ = std::move(demuxer);
  return true;
}

void TAviStream::EndStreaming() { demuxer_.reset(); }

Int64 TAviStream::IndexedSamples() const {
  if (!demuxer_) return 0;
  return std::max(avformat_index_get_entries_count(demuxer_->context->streams[demuxer_->stream]), 0);
}

// ---------------------------------------------------------------------------
// Frames

struct TAviDecoder {
  TAviDemuxer* demuxer = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  bool draining = false;
  // The decoder has given its last frame: the stream's data ends here.
  bool ended = false;
  bool intraOnly = false;
  Int64 maxPixels = kAviMaxFramePixels;
  // A decoded frame not yet shown: it belongs to a later position.
  bool pending = false;
  Int64 pendingPosition = 0;
  // The packed bitmap of the frame shown last, and its position (-1: none).
  std::vector<Byte> bitmap;
  Int64 shown = -1;
  std::vector<Byte> rows;  // the scaler's output

  ~TAviDecoder() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }

  // The next frame in presentation order into frame; false at the end or
  // when the data cannot be decoded.
  bool Next() {
    for (;;) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) return true;
      ended = received == AVERROR_EOF;
      if (received != AVERROR(EAGAIN) || draining) return false;
      for (;;) {
        if (av_read_frame(demuxer->context, packet) < 0) {
          avcodec_send_packet(codec, nullptr);
          draining = true;
          break;
        }
        // Empty samples carry no picture: the position they hold shows the
        // frame before, which the positions of the frames tell.
        if (packet->stream_index != demuxer->stream || packet->size == 0) {
          av_packet_unref(packet);
          continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (sent < 0) return false;
        break;
      }
    }
  }

  // The stream position of the decoded frame. Frames of a codec that codes
  // each frame on its own come with the time stamp of their sample, which
  // FFmpeg counts in samples from position 0, so the empty samples between
  // them show; frames that the decoder reorders take the next position.
  Int64 FramePosition() const {
    const Int64 stamp = frame->best_effort_timestamp;
    return intraOnly && stamp != AV_NOPTS_VALUE ? stamp : shown + 1;
  }

  void Rewind() {
    av_seek_frame(demuxer->context, demuxer->stream, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    draining = false;
    ended = false;
    pending = false;
    shown = -1;
    bitmap.clear();
  }

  // The frame at the position: the last frame whose position is not after it.
  bool Seek(Int64 position) {
    if (shown > position) Rewind();
    while (shown != position) {
      if (!pending) {
        if (!Next()) return false;
        pending = true;
        pendingPosition = FramePosition();
      }
      if (pendingPosition > position) return shown >= 0;
      if (!Pack()) return false;
      shown = std::max(pendingPosition, shown + 1);
      pending = false;
      if (shown > position) return false;
    }
    return true;
  }

  // The decoded frame as a packed bitmap; false beyond the pixel budget.
  bool Pack() {
    const int width = frame->width, height = frame->height;
    if (width <= 0 || height <= 0 || Int64(width) * height > maxPixels) return false;
    const bool palettised = frame->format == AV_PIX_FMT_PAL8;
    const Int64 stride = palettised ? (Int64(width) + 3) & ~Int64(3) : (Int64(width) * 3 + 3) & ~Int64(3);
    const Int64 table = palettised ? 256 * 4 : 0;
    const Int64 image = stride * height;
    bitmap.assign(size_t(40 + table + image), 0);
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = palettised ? 8 : 24;
    info.biSizeImage = DWORD(image);
    info.biClrUsed = palettised ? 256 : 0;
    std::memcpy(bitmap.data(), &info, 40);
    Byte* bits = bitmap.data() + 40 + table;
    if (palettised) {
      const Byte* palette = frame->data[1];
      Byte* colors = bitmap.data() + 40;
      for (int i = 0; i < 256; ++i) {
        DWORD argb;
        std::memcpy(&argb, palette + 4 * i, 4);
        colors[4 * i] = Byte(argb);
        colors[4 * i + 1] = Byte(argb >> 8);
        colors[4 * i + 2] = Byte(argb >> 16);
      }
      for (int y = 0; y < height; ++y)
        std::memcpy(bits + (height - 1 - y) * stride, frame->data[0] + Int64(y) * frame->linesize[0], size_t(width));
      return true;
    }
    scaler = sws_getCachedContext(scaler, width, height, AVPixelFormat(frame->format), width, height,
                                  AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    // The scaler writes whole vectors, past the end of a row: it fills rows
    // of its own alignment with room after them, which are then turned
    // bottom-up.
    const Int64 rowBytes = (Int64(width) * 3 + 63) & ~Int64(63);
    rows.resize(size_t(rowBytes * height + 64));
    uint8_t* target[4] = {rows.data(), nullptr, nullptr, nullptr};
    int targetStride[4] = {int(rowBytes), 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, height, target, targetStride) != height) return false;
    for (int y = 0; y < height; ++y)
      std::memcpy(bits + (height - 1 - y) * stride, rows.data() + y * rowBytes, size_t(width) * 3);
    return true;
  }
};

TAviFrameReader::TAviFrameReader(std::unique_ptr<TAviDecoder> decoder) : decoder_(std::move(decoder)) {}
TAviFrameReader::~TAviFrameReader() = default;

std::unique_ptr<TAviFrameReader> TAviStream::GetFrameOpen(Int64 maxPixels) {
  if (!demuxer_) return nullptr;
  AVStream* stream = demuxer_->context->streams[demuxer_->stream];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  auto decoder = std::make_unique<TAviDecoder>();
  decoder->demuxer = demuxer_.get();
  decoder->codec = avcodec_alloc_context3(codec);
  decoder->packet = av_packet_alloc();
  decoder->frame = av_frame_alloc();
  if (!decoder->codec || !decoder->packet || !decoder->frame) return nullptr;
  if (avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0) return nullptr;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
  decoder->intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
  decoder->maxPixels = std::min(maxPixels, kAviMaxFramePixels);
  decoder->codec->max_pixels = decoder->maxPixels;
  decoder->codec->thread_count = 0;
  if (avcodec_open2(decoder->codec, codec, nullptr) < 0) return nullptr;
  return std::unique_ptr<TAviFrameReader>(new TAviFrameReader(std::move(decoder)));
}

const BITMAPINFOHEADER* TAviFrameReader::GetFrame(Integer position) {
  TAviDecoder& decoder = *decoder_;
  ended_ = false;
  if (position < 0 || !decoder.Seek(position)) {
    ended_ = position >= 0 && decoder.ended;
    decoder.Rewind();
    return nullptr;
  }
  return reinterpret_cast<const BITMAPINFOHEADER*>(decoder.bitmap.data());
}

Integer TAviFrameReader::FrameSize() const { return static_cast<Integer>(decoder_->bitmap.size()); }
