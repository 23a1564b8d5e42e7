// Converting AVI video into a GIF image, frame by frame: each frame decoded
// in stream order, reduced to its palette on the worker pool and appended
// to the image in order on the calling thread.
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "editor/avi/AviVideo.h"
#include "gif/ColorReduction.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/classes/WorkerPool.h"
#include "platform/graphics/Bitmap.h"

static_assert(kAviMaxFramePixels == MaxImagePixels, "video frames and GIF frames share one pixel budget");

Word AviFrameDelay(DWORD scale, DWORD rate) {
  if (rate == 0) return Word(scale / 100);
  const std::uint64_t product = std::uint64_t(scale) * 100;
  return Word((product + rate / 2) / rate);
}

namespace {

// The bytes of a packed bitmap's colour table: 4 per entry up to 8 bits per
// pixel (the header's count, or 2^bits when it is 0), the three masks of
// BI_BITFIELDS, none otherwise. -1 for a header whose count is impossible.
Int64 ColorTableBytes(const BITMAPINFOHEADER& info) {
  if (info.biBitCount <= 8) {
    const Int64 full = Int64(1) << info.biBitCount;
    if (info.biClrUsed > full) return -1;
    return 4 * (info.biClrUsed != 0 ? Int64(info.biClrUsed) : full);
  }
  return info.biCompression == 3 ? 12 : 0;
}

// The frame in the stream's palette: the format's colour table over the
// frame's, where both hold one and the frame's has room for it.
void UseStreamPalette(const std::vector<Byte>& format, const BITMAPINFOHEADER& frame, Byte* frameTable) {
  if (format.size() < 40 || frame.biBitCount > 8) return;
  BITMAPINFOHEADER stream;
  std::memcpy(&stream, format.data(), 40);
  if (stream.biClrUsed == 0 || stream.biClrUsed > 256) return;
  const Int64 bytes = 4 * Int64(stream.biClrUsed);
  if (40 + bytes > Int64(format.size()) || bytes > ColorTableBytes(frame)) return;
  std::memcpy(frameTable, format.data() + 40, size_t(bytes));
}

// A stream format that is a bitmap header, with a colour table that its
// bit count can have.
bool UsableFormat(const std::vector<Byte>& format) {
  if (format.size() < 40) return false;
  BITMAPINFOHEADER info;
  std::memcpy(&info, format.data(), 40);
  return info.biSize >= 40 && info.biSize <= format.size() && ColorTableBytes(info) >= 0;
}

void Fail(const char* message) { throw Exception(message); }

// Why frames beyond what one image may hold are refused.
std::string BeyondTheBudget() {
  return Format("%s (its frames hold more than %d pixels)", gifmsg::ImageTooLarge, MaxLoadedPixels());
}

// The frames that one call of the pool takes; the frames on their way at
// once are fewer (Pipeline::window).
constexpr Integer kFramesPerRound = 256;

// One frame on its way from the decoder to the image.
struct Part {
  std::unique_ptr<TBitmap> bitmap;  // the frame, reduced to at most 8 bits
  std::string failure;              // why it cannot be converted
  bool missing = false;             // the stream's data ended before it
};

// The frames between the decoder and the image. Frames are decoded in
// stream order, one at a time (a turn each), and reduced side by side; no
// frame is decoded more than `window` frames ahead of the last one
// appended, which bounds the pictures held beside the image.
class Pipeline {
public:
  Pipeline(TAviFrameReader& frames, const std::vector<Byte>& format, TGIFImage& image, Int64 first)
      : frames_(frames),
        format_(format),
        first_(first),
        method_(image.ReductionMethod),
        dither_(image.DitherKind),
        bits_(image.ReductionBits),
        window_(std::max<Integer>(2, 2 * Integer(TWorkerPool::Shared().Workers()))),
        parts_(size_t(window_)) {}

  Part& PartOf(Int64 index) { return parts_[size_t(index % window_)]; }
  // Between rounds, when no part runs.
  bool Ended() const { return ended_; }

  // On a worker: frame `index` (counted from the first position) decoded
  // in its turn and reduced. Raises nothing: what goes wrong is kept in
  // the part, and a stop lets every waiting part go.
  void Convert(Int64 index) {
    TMemoryStream packed;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return stopped_ || (turn_ == index && index - appended_ < window_); });
      if (stopped_) return;
    }
    // This part's turn: the decoder, the part (whose frame a window before
    // has joined the image) and the end are its own until the next turn.
    Part& part = PartOf(index);
    part = Part{};
    if (ended_) {
      part.missing = true;
    } else {
      try {
        part.failure = Decode(Integer(first_ + index), packed);
      } catch (const std::exception& e) {
        part.failure = e.what();
      }
      if (part.failure.empty() && packed.Size() == 0) part.missing = ended_ = true;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++turn_;
    }
    changed_.notify_all();
    if (part.missing || !part.failure.empty()) return;
    try {
      TBitmap picture;
      picture.LoadFromStream(packed);
      packed.Clear();
      const TPixelFormat pixels = picture.PixelFormat();
      if (pixels == pf1bit || pixels == pf4bit || pixels == pf8bit) {
        part.bitmap = std::make_unique<TBitmap>();
        part.bitmap->Assign(&picture);
      } else {
        part.bitmap = ReduceToPalette(picture, method_, dither_, bits_, nullptr);
      }
    } catch (const std::exception& e) {
      part.bitmap.reset();
      part.failure = e.what();
    }
  }

  // On the calling thread, after frame `index` has joined the image.
  void Appended(Int64 index) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      appended_ = index + 1;
    }
    changed_.notify_all();
  }

  // Every waiting part ends without doing anything.
  void Stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

private:
  // In its turn: the frame at the position as a bitmap file in memory; an
  // empty stream when the data has ended before it; the failure's message.
  std::string Decode(Integer position, TMemoryStream& memory) {
    const BITMAPINFOHEADER* frame = frames_.GetFrame(position);
    if (!frame) return frames_.Ended() ? "" : avimsg::Decompress;
    // Every size of the frame checked against its bytes before they are copied.
    const Int64 size = frames_.FrameSize();
    const Int64 table = ColorTableBytes(*frame);
    if (size < 40 || frame->biSize != 40 || table < 0 || 40 + table + Int64(frame->biSizeImage) > size)
      return avimsg::Decompress;
    const Int64 framePixels = Int64(frame->biWidth) * std::abs(Int64(frame->biHeight));
    if (framePixels > MaxLoadedPixels() - pixels_)
      return BeyondTheBudget();
    pixels_ += framePixels;

    const Int64 packed = 40 + table + frame->biSizeImage;
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfSize = DWORD(sizeof fileHeader + packed);
    fileHeader.bfOffBits = DWORD(sizeof fileHeader + 40 + table);
    memory.SetSize(Int64(sizeof fileHeader) + packed);
    Byte* bytes = memory.Memory();
    std::memcpy(bytes, &fileHeader, sizeof fileHeader);
    std::memcpy(bytes + sizeof fileHeader, frame, size_t(packed));
    UseStreamPalette(format_, *frame, bytes + sizeof fileHeader + 40);
    memory.SetPosition(0);
    return "";
  }

  TAviFrameReader& frames_;
  const std::vector<Byte>& format_;
  const Int64 first_;
  const TReductionMethod method_;
  const TDitherKind dither_;
  const Integer bits_;
  const Integer window_;
  std::vector<Part> parts_;
  std::mutex lock_;
  std::condition_variable changed_;
  Int64 turn_ = 0;      // the frame whose turn it is to be decoded
  Int64 appended_ = 0;  // the frames that have joined the image
  bool ended_ = false;
  bool stopped_ = false;
  Int64 pixels_ = 0;    // of the frames decoded so far
};

}  // namespace

std::unique_ptr<TGIFImage> ConvertAviToGifImage(const std::string& fileName, const TAviConversionEvents& events) {
  std::unique_ptr<TAviFile> file = TAviFile::OpenRead(fileName);
  if (!file) Fail(avimsg::OpenFile);
  TAviStream* stream = file->GetStream(streamtypeVIDEO, 0);
  if (!stream) Fail(avimsg::OpenStream);
  AVISTREAMINFOA info;
  if (!stream->Info(info)) Fail(avimsg::StreamInfo);
  const Word delay = AviFrameDelay(info.dwScale, info.dwRate);
  // An image without frames could not be written afterwards.
  if (info.dwLength == 0) Fail(avimsg::NoFrames);
  Integer formatSize = 0;
  if (!stream->ReadFormatSize(formatSize)) Fail(avimsg::FormatSize);
  std::vector<Byte> format(size_t(std::max(formatSize, 0)));
  if (!stream->ReadFormat(format.data(), formatSize)) Fail(avimsg::Format);
  format.resize(size_t(formatSize));
  if (!format.empty() && !UsableFormat(format)) Fail(avimsg::Format);
  struct Streaming {
    TAviStream& stream;
    ~Streaming() { stream.EndStreaming(); }
  } streaming{*stream};
  if (!stream->BeginStreaming()) Fail(avimsg::StartStream);
  std::unique_ptr<TAviFrameReader> frames = stream->GetFrameOpen();
  if (!frames) Fail(avimsg::StartDecompression);

  auto image = std::make_unique<TGIFImage>();
  image->ReductionMethod = rdOctreeSystem;
  image->DitherKind = dtFloydSteinberg;
  if (events.Warning) image->OnWarningMessage = events.Warning;
  // The positions start .. start + length - 1, as far as positions reach.
  const Int64 first = info.dwStart;
  const Int64 last = std::min<Int64>(first + Int64(info.dwLength), Int64(INT32_MAX)) - 1;
  if (last < first) Fail(avimsg::NoFrames);
  if (events.Begin) events.Begin(Integer(std::min<Int64>(first, INT32_MAX)), Integer(last + 1));

  const Int64 count = last - first + 1;
  // Every position becomes a frame of the format's size: a video whose
  // frames the image could not hold is refused before any is decoded. The
  // header may promise more than the data holds; the index, where there is
  // one, tells what it holds.
  if (format.size() >= 40) {
    BITMAPINFOHEADER declared;
    std::memcpy(&declared, format.data(), 40);
    const Int64 indexed = stream->IndexedSamples();
    const Int64 held = indexed > 0 ? std::min(count, indexed) : count;
    const Int64 framePixels = std::abs(Int64(declared.biWidth)) * std::abs(Int64(declared.biHeight));
    if (framePixels > 0 && held > MaxLoadedPixels() / framePixels)
      throw Exception(BeyondTheBudget());
  }
  Pipeline pipeline(*frames, format, *image, first);
  const auto append = [&](Int64 index) {
    Part& part = pipeline.PartOf(index);
    if (!part.failure.empty()) throw Exception(part.failure);
    if (part.missing) return;
    if (events.BeforeFrame) events.BeforeFrame(Integer(first + index));
    const Integer added = image->AppendFrame(part.bitmap.get());
    TGIFSubImage* frame = image->Images->FrameAt(added);
    // The frame keeps its pixels only; its picture is made again from them
    // when it is shown.
    frame->DropBitmap();
    if (added == 0) {
      auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
      loop->LoopCount = 0;
      frame->ExtensionList->Add(std::move(loop));
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    control->StoreDelay(delay);
    frame->ExtensionList->Add(std::move(control));
    if (events.Converted) events.Converted(*part.bitmap);
    part.bitmap.reset();
  };
  for (Int64 round = 0; round < count && !pipeline.Ended(); round += kFramesPerRound) {
    TWorkerPool::Shared().ForEachInOrder(
        Integer(std::min<Int64>(kFramesPerRound, count - round)), [&](Integer i) { pipeline.Convert(round + i); },
        [&](Integer i) {
          // A failure lets the frames waiting for their turn go before the
          // pool waits for them.
          try {
            append(round + i);
          } catch (...) {
            pipeline.Stop();
            throw;
          }
          pipeline.Appended(round + i);
        });
  }
  // A header may promise more frames than the data holds: those that are
  // there make the image, and the user hears of the others.
  const Integer converted = image->Images->GetCount();
  if (converted == 0) Fail(avimsg::Decompress);
  if (converted < count)
    image->ReportWarning(image.get(), gsWarning,
                         Format("%s: %d of %d", avimsg::MissingFrames, Integer(count - converted), Integer(count)));
  return image;
}
