// Writing a GIF image as AVI video: the logical screen as a viewer sees it at
// each frame, in one palette, as uncompressed key frames.
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "editor/avi/AviVideo.h"
#include "gif/ColorLookup.h"
#include "gif/DIB.h"
#include "gif/Dither.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "gif/Octree.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"

namespace {

// A frame of delay d lasts d hundredths of a second.
constexpr DWORD kHundredthsPerSecond = 100;

void Fail(const char* message) { throw Exception(message); }
// A step that the file system refused: the step, the file and the system's
// reason, as "Failed to add frame to AVI "out.avi". No space left on device".
void Fail(const char* message, const std::string& fileName, const std::string& reason) {
  if (reason.empty()) throw Exception(Format("%s \"%s\"", message, fileName));
  throw Exception(Format("%s \"%s\". %s", message, fileName, reason));
}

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

  TColor BackgroundColor() const { return background_; }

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

// The pixels, and the width of the picture, from which the octree makes the
// palette of frames with more colours than one palette holds.
constexpr Int64 kSamplePixels = Int64(1) << 21;
constexpr Integer kSampleWidth = 1024;

// The one palette of frames that have colour tables of their own, and the
// screen's background: their colours themselves when there are at most 256
// of them (exact), else the octree's 256 colours of all the pixels that the
// frames show.
std::vector<PALETTEENTRY> FramesPalette(TGIFImage& image, TColor background, bool& exact) {
  std::unordered_set<DWORD> colors;
  colors.insert(DWORD(ColorToRGB(background)) & 0xFFFFFF);
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage& frame = *image.Images->FrameAt(i);
    if (frame.IsEmptyFrame()) continue;
    const TGIFColorMap& table = frame.ActiveColorTable();
    const Byte* rgb = table.RGBEntries();
    for (Integer c = 0; c < table.UsedEntries(); ++c)
      colors.insert(DWORD(TGIFColorMap::JoinColor(rgb[3 * c], rgb[3 * c + 1], rgb[3 * c + 2])));
  }
  std::vector<PALETTEENTRY> entries;
  exact = colors.size() <= 256;
  if (exact) {
    for (DWORD color : colors) {
      Byte red, green, blue;
      TGIFColorMap::SplitColor(TColor(color), red, green, blue);
      entries.push_back(PALETTEENTRY{red, green, blue, 0});
    }
    // In a fixed order, whatever order the set keeps.
    std::sort(entries.begin(), entries.end(), [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
      return std::tie(a.peRed, a.peGreen, a.peBlue) < std::tie(b.peRed, b.peGreen, b.peBlue);
    });
    return entries;
  }
  // The octree works on a sample of the pixels that the frames show: every
  // step-th row of the frames, packed one after another into the rows of a
  // picture of its own.
  Int64 shownPixels = 0;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage& frame = *image.Images->FrameAt(i);
    if (!frame.IsEmptyFrame()) shownPixels += Int64(frame.Width()) * frame.Height();
  }
  const Integer step = Integer(std::max<Int64>(1, (shownPixels + kSamplePixels - 1) / kSamplePixels));
  std::vector<Byte> sample;  // blue, green, red
  Byte red, green, blue;
  TGIFColorMap::SplitColor(ColorToRGB(background), red, green, blue);
  sample.insert(sample.end(), {blue, green, red});
  // Row by row across the frames, so that no frame's colours come last (the
  // octree merges the colours met last first).
  Integer tallest = 0;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) tallest = std::max(tallest, image.Images->FrameAt(i)->Height());
  for (Integer y = 0; y < tallest; y += step) {
    for (Integer i = 0; i < image.Images->GetCount(); ++i) {
      TGIFSubImage& frame = *image.Images->FrameAt(i);
      const Byte* pixels = frame.ReadPixels();
      if (frame.IsEmptyFrame() || !pixels || y >= frame.Height()) continue;
      const TGIFColorMap& table = frame.ActiveColorTable();
      const Byte* rgb = table.RGBEntries();
      const Integer used = table.UsedEntries();
      const Integer transparent = (image.DrawFlags & afTransparent) && frame.TransparencyOn && frame.ControlExtension
                                      ? frame.ControlExtension->QueryTransparentIndex()
                                      : -1;
      const Integer width = frame.Width();
      const Byte* line = pixels + Int64(y) * width;
      for (Integer x = 0; x < width; ++x) {
        const Integer index = line[x];
        if (index == transparent || index >= used) continue;
        sample.insert(sample.end(), {rgb[3 * index + 2], rgb[3 * index + 1], rgb[3 * index]});
      }
    }
  }
  // The last row is filled up with the sample's first pixels.
  const Int64 samplePixels = Int64(sample.size() / 3);
  const Integer rows = Integer((samplePixels + kSampleWidth - 1) / kSampleWidth);
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(Integer(std::min<Int64>(samplePixels, kSampleWidth)), rows);
  for (Integer y = 0; y < rows; ++y) {
    auto* row = static_cast<Byte*>(picture.ScanLine(y));
    for (Integer x = 0; x < picture.Width(); ++x) {
      const Int64 at = (Int64(y) * kSampleWidth + x) % samplePixels;
      std::memcpy(row + 3 * x, &sample[size_t(3 * at)], 3);
    }
  }
  TDIBReader reader(picture, pf24bit);
  HPALETTE palette = OctreePaletteOfDIB(reader, 256, 8, false);
  entries.resize(256);
  const UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries.data()) : 0;
  if (palette) DeleteObject(palette);
  entries.resize(std::max<UINT>(count, 1));
  return entries;
}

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
  std::string reason;
  std::unique_ptr<TAviWriter> file = TAviWriter::Create(fileName, &reason);
  if (!file) Fail(avimsg::CreateFile, fileName, reason);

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
  if (!file->CreateStream(info)) Fail(avimsg::CreateStream, fileName, file->Failure());

  // The stream's palette: frame 0's, as it is rendered; for frames with
  // colours of their own, one made from all the frames' colours, to which
  // the screens are dithered unless it holds every colour exactly.
  TBitmap* first = image.Images->FrameAt(0)->RenderedBitmap();
  if (!first) Fail(avimsg::BitmapInfo);
  ScreenComposer composer(image, width, height);
  bool exact = true;
  std::vector<PALETTEENTRY> entries(256);
  if (localTables) {
    entries = FramesPalette(image, composer.BackgroundColor(), exact);
  } else {
    HPALETTE palette = first->GetPalette();
    const UINT used = palette ? GetPaletteEntries(palette, 0, 256, entries.data()) : 0;
    if (used == 0) Fail(avimsg::BitmapInfo);
    entries.resize(used);
  }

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
  if (!file->SetFormat(0, header.data(), Integer(header.size()))) Fail(avimsg::SetFormat, fileName, file->Failure());

  PaletteIndex index(entries);
  std::unique_ptr<TFastColorLookup> lookup;
  if (!exact) lookup = std::make_unique<TFastColorLookup>(entries);
  std::vector<Byte> pixels(size_t(imageSize), 0);
  for (Integer i = 0; i < count; ++i) {
    if (beforeFrame) beforeFrame();
    if (image.Images->FrameAt(i)->IsEmptyFrame()) continue;
    TBitmap& screen = composer.Show(i);
    if (lookup) {
      // Error diffusion over the whole screen, rows from the top.
      std::unique_ptr<TDitherEngine> dither = CreateDitherEngine(dtFloydSteinberg, width, *lookup);
      for (Integer y = 0; y < height; ++y) {
        dither->MapRow(static_cast<const Byte*>(screen.ScanLine(y)), pixels.data() + (height - 1 - y) * stride);
        dither->AdvanceRow();
      }
    } else {
      for (Integer y = 0; y < height; ++y) {
        const auto* row = static_cast<const Byte*>(screen.ScanLine(y));
        Byte* out = pixels.data() + (height - 1 - y) * stride;
        for (Integer x = 0; x < width; ++x) out[x] = index(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      }
    }
    composer.Dispose();
    if (!file->Write(i, pixels.data(), Integer(imageSize), AVIIF_KEYFRAME))
      Fail(avimsg::AddFrame, fileName, file->Failure());
  }
  try {
    file->Close();
  } catch (const Exception&) {
    Fail(avimsg::AddFrame, fileName, file->Failure());
  }
}
