// Writing a GIF image as AVI video: the logical screen as a viewer sees it at
// each frame, in one palette, as uncompressed key frames.
#include <cstring>
#include <unordered_map>

#include "editor/avi/AviVideo.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"

namespace {

// A frame of delay d lasts d hundredths of a second.
constexpr DWORD kHundredthsPerSecond = 100;

void Fail(const char* message) { throw Exception(message); }

// Colours to palette indices: the entry of the same colour, else the nearest
// (sum of squared differences, lowest index on ties).
class PaletteIndex {
public:
  explicit PaletteIndex(std::vector<PALETTEENTRY> entries) : entries_(std::move(entries)) {}

  Byte operator()(Byte red, Byte green, Byte blue) {
    const DWORD key = red | (DWORD(green) << 8) | (DWORD(blue) << 16);
    if (key == lastKey_) return lastIndex_;
    auto found = known_.find(key);
    if (found == known_.end()) found = known_.emplace(key, Nearest(red, green, blue)).first;
    lastKey_ = key;
    lastIndex_ = found->second;
    return lastIndex_;
  }

private:
  Byte Nearest(Byte red, Byte green, Byte blue) const {
    Integer best = 0;
    Int64 bestDistance = INT64_MAX;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Int64 r = Int64(entries_[i].peRed) - red, g = Int64(entries_[i].peGreen) - green,
                  b = Int64(entries_[i].peBlue) - blue;
      const Int64 distance = r * r + g * g + b * b;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = Integer(i);
      }
    }
    return Byte(best);
  }

  std::vector<PALETTEENTRY> entries_;
  std::unordered_map<DWORD, Byte> known_;
  DWORD lastKey_ = 0xFFFFFFFF;
  Byte lastIndex_ = 0;
};

// The logical screen as the painter builds it up frame by frame: each frame
// drawn at its place through its transparency, then disposed of.
class ScreenComposer {
public:
  ScreenComposer(TGIFImage& image, Integer width, Integer height)
      : image_(image), area_{0, 0, width, height}, transparent_((image.DrawFlags & afTransparent) != 0) {
    screen_.SetPixelFormat(pf24bit);
    screen_.SetSize(width, height);
    background_ = Background();
    Erase(area_);
  }

  // The screen with frame i on it, as a viewer sees it while the frame shows.
  TBitmap& Show(Integer i) {
    TGIFSubImage& frame = *image_.Images->FrameAt(i);
    disposal_ = frame.ControlExtension ? frame.ControlExtension->QueryDisposal() : Byte(dmNone);
    if (disposal_ == dmPrevious) saved_.Assign(&screen_);
    frame.PaintOn(*screen_.Canvas(), area_, transparent_, false);
    place_ = frame.ScaledBounds(area_);
    return screen_;
  }

  // What the frame shown last leaves for the next one.
  void Dispose() {
    if (disposal_ == dmBackground) Erase(place_);
    if (disposal_ == dmPrevious) screen_.Assign(&saved_);
  }

private:
  // The colour behind the frames, as the painter takes it.
  TColor Background() {
    if (image_.BackdropColor != clNone) return ColorToRGB(image_.BackdropColor);
    if (image_.GlobalColorTable().UsedEntries() > 0) return image_.BackgroundColor();
    return ColorToRGB(clWindow);
  }
  void Erase(const TRect& rect) {
    TCanvas& canvas = *screen_.Canvas();
    canvas.Brush()->SetColor(background_);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(rect);
  }

  TGIFImage& image_;
  TRect area_;
  bool transparent_;
  TBitmap screen_, saved_;
  TColor background_ = clWhite;
  Byte disposal_ = dmNone;
  TRect place_{};
};

}  // namespace

Word ChooseAviFrameDelay(TGIFImage& image, bool& localTables) {
  localTables = false;
  Word delay = 0;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* frame = image.Images->FrameAt(i);
    if (frame->LocalTable->UsedEntries() > 0) localTables = true;
    if (frame->ControlExtension) delay = frame->ControlExtension->QueryDelay();
    if (localTables && delay != 0) break;
  }
  return delay == 0 ? 1 : delay;
}

void ExportGifImageToAvi(TGIFImage& image, const std::string& fileName, const std::function<void()>& beforeFrame) {
  const Integer count = image.Images->GetCount();
  // Checked before the file is made, so nothing is left behind.
  if (count == 0) Fail(avimsg::NothingToExport);
  std::unique_ptr<TAviWriter> file = TAviWriter::Create(fileName);
  if (!file) Fail(avimsg::CreateFile);

  const Integer width = image.GetWidth(), height = image.GetHeight();
  const Int64 stride = (Int64(width) + 3) & ~Int64(3);
  if (width <= 0 || height <= 0 || Int64(width) * height > MaxImagePixels) Fail(avimsg::BitmapInfo);
  const Int64 imageSize = stride * height;

  bool localTables = false;
  const Word delay = ChooseAviFrameDelay(image, localTables);
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = delay;
  info.dwRate = kHundredthsPerSecond;
  info.dwSuggestedBufferSize = DWORD(imageSize);
  info.rcRight = width;
  info.rcBottom = height;
  // Frames with their own colours are all rendered dithered to the
  // 216-colour palette, which they then share.
  if (localTables) image.ChangeDrawFlags((image.DrawFlags | afDither) & ~afDitherOnPaletteDisplay);
  if (!file->CreateStream(info)) Fail(avimsg::CreateStream);

  // The stream's palette: frame 0's, as it is rendered.
  TBitmap* first = image.Images->FrameAt(0)->RenderedBitmap();
  HPALETTE palette = first ? first->GetPalette() : nullptr;
  std::vector<PALETTEENTRY> entries(256);
  const UINT used = palette ? GetPaletteEntries(palette, 0, 256, entries.data()) : 0;
  if (used == 0) Fail(avimsg::BitmapInfo);
  entries.resize(used);

  std::vector<Byte> header(40 + 256 * 4, 0);
  BITMAPINFOHEADER bitmapInfo{};
  bitmapInfo.biSize = 40;
  bitmapInfo.biWidth = width;
  bitmapInfo.biHeight = height;
  bitmapInfo.biPlanes = 1;
  bitmapInfo.biBitCount = 8;
  bitmapInfo.biSizeImage = DWORD(imageSize);
  bitmapInfo.biClrUsed = 256;
  std::memcpy(header.data(), &bitmapInfo, 40);
  for (size_t i = 0; i < entries.size(); ++i) {
    header[40 + 4 * i] = entries[i].peBlue;
    header[40 + 4 * i + 1] = entries[i].peGreen;
    header[40 + 4 * i + 2] = entries[i].peRed;
  }
  if (!file->SetFormat(0, header.data(), Integer(header.size()))) Fail(avimsg::SetFormat);

  PaletteIndex index(entries);
  ScreenComposer composer(image, width, height);
  std::vector<Byte> pixels(size_t(imageSize), 0);
  for (Integer i = 0; i < count; ++i) {
    if (beforeFrame) beforeFrame();
    if (image.Images->FrameAt(i)->IsEmptyFrame()) continue;
    TBitmap& screen = composer.Show(i);
    for (Integer y = 0; y < height; ++y) {
      const auto* row = static_cast<const Byte*>(screen.ScanLine(y));
      Byte* out = pixels.data() + (height - 1 - y) * stride;
      for (Integer x = 0; x < width; ++x) out[x] = index(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    composer.Dispose();
    if (!file->Write(i, pixels.data(), Integer(imageSize), AVIIF_KEYFRAME)) Fail(avimsg::AddFrame);
  }
  file->Close();
}
