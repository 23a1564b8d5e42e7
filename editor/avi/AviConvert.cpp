// Converting AVI video into a GIF image, frame by frame.
#include <cstring>

#include "editor/avi/AviVideo.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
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
  TMemoryStream memory;
  TBitmap bitmap;
  // The positions start .. start + length - 1, as far as positions reach.
  const Int64 first = info.dwStart;
  const Int64 last = std::min<Int64>(first + Int64(info.dwLength), Int64(INT32_MAX)) - 1;
  if (last < first) Fail(avimsg::NoFrames);
  if (events.Begin) events.Begin(Integer(std::min<Int64>(first, INT32_MAX)), Integer(last + 1));
  Int64 pixels = 0;
  for (Int64 p = first; p <= last; ++p) {
    const auto position = Integer(p);
    if (events.BeforeFrame) events.BeforeFrame(position);
    const BITMAPINFOHEADER* frame = frames->GetFrame(position);
    if (!frame) Fail(avimsg::Decompress);
    // Every size of the frame checked against its bytes before they are copied.
    const Int64 size = frames->FrameSize();
    const Int64 table = ColorTableBytes(*frame);
    if (size < 40 || frame->biSize != 40 || table < 0 || 40 + table + Int64(frame->biSizeImage) > size)
      Fail(avimsg::Decompress);
    const Int64 framePixels = Int64(frame->biWidth) * std::abs(Int64(frame->biHeight));
    if (framePixels > MaxLoadedPixels() - pixels)
      RaiseGIFError(Format("%s (its frames hold more than %d pixels)", gifmsg::ImageTooLarge, MaxLoadedPixels()));
    pixels += framePixels;

    const Int64 packed = 40 + table + frame->biSizeImage;
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfSize = DWORD(sizeof fileHeader + packed);
    fileHeader.bfOffBits = DWORD(sizeof fileHeader + 40 + table);
    memory.Clear();
    memory.SetSize(Int64(sizeof fileHeader) + packed);
    Byte* bytes = memory.Memory();
    std::memcpy(bytes, &fileHeader, sizeof fileHeader);
    std::memcpy(bytes + sizeof fileHeader, frame, size_t(packed));
    UseStreamPalette(format, *frame, bytes + sizeof fileHeader + 40);
    memory.SetPosition(0);
    bitmap.LoadFromStream(memory);

    const Integer index = image->AppendFrame(&bitmap);
    TGIFSubImage* added = image->Images->FrameAt(index);
    if (index == 0) {
      auto loop = std::make_unique<TGIFAppExtNSLoop>(added);
      loop->LoopCount = 0;
      added->ExtensionList->Add(std::move(loop));
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(added);
    control->StoreDelay(delay);
    added->ExtensionList->Add(std::move(control));
    if (events.Converted) events.Converted(bitmap);
  }
  return image;
}
