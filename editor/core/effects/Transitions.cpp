#include "editor/core/effects/Transitions.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "editor/core/PictureKeepingEdits.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Random.h"

TFallDirection ReversedDirection(TFallDirection direction) {
  switch (direction) {
    case fdUpToDown: return fdDownToUp;
    case fdDownToUp: return fdUpToDown;
    case fdLeftToRight: return fdRightToLeft;
    case fdRightToLeft: return fdLeftToRight;
  }
  return direction;
}

namespace {
// The strip of length k along the edge that a direction starts from.
TRect EdgeStrip(TFallDirection direction, Integer width, Integer height, Integer k) {
  switch (direction) {
    case fdUpToDown: return Rect(0, 0, width, k);
    case fdDownToUp: return Rect(0, height - k, width, height);
    case fdLeftToRight: return Rect(0, 0, k, height);
    case fdRightToLeft: return Rect(width - k, 0, width, height);
  }
  return TRect{};
}
}  // namespace

TCopyStep FallWallCopy(TFallDirection direction, bool unfold, bool scale, Integer width,
                       Integer height, Integer strip) {
  const TRect dest = EdgeStrip(direction, width, height, strip);
  if (scale) return {Rect(0, 0, width, height), dest};
  if (unfold) return {dest, dest};
  return {EdgeStrip(ReversedDirection(direction), width, height, strip), dest};
}

TRect MoveApartBand(bool vertical, bool increase, Integer width, Integer height, Integer t) {
  const Integer length = vertical ? height : width;
  const Integer a = increase ? (length - t) / 2 : t / 2;
  const Integer b = increase ? a + t : length - a;
  return vertical ? Rect(0, a, width, b) : Rect(a, 0, b, height);
}

std::vector<TRect> LineStripes(bool vertical, Integer lines, Integer width, Integer height, Integer p,
                               Integer q) {
  std::vector<TRect> stripes;
  const double size = double(vertical ? width : height) / lines;
  const Integer shift = p * ((vertical ? height : width) / q);
  for (Integer j = 0; j < lines; ++j) {
    const Integer from = Integer(Round(j * size)), to = Integer(Round((j + 1) * size));
    const bool even = j % 2 == 0;
    if (vertical)
      stripes.push_back(even ? Rect(from, 0, to, height - shift) : Rect(from, shift, to, height));
    else
      stripes.push_back(even ? Rect(shift, from, width, to) : Rect(0, from, width - shift, to));
  }
  return stripes;
}

Int64 RainDropCount(Integer p, Integer width, Integer height) {
  return Int64(p + 1) * ((Int64(width) * height) / 2) + 1;
}

namespace {
// The picture in the colours of a frame, each pixel the nearest of them.
void TakeColorsOf(TBitmap& picture, TGIFSubImage& source) {
  TBitmap mapped;
  mapped.SetPixelFormat(pf8bit);
  mapped.SetPalette(CopyPalette(source.CurrentPalette()));
  mapped.SetSize(picture.GetWidth(), picture.GetHeight());
  mapped.Canvas()->Draw(0, 0, &picture);
  picture.Assign(&mapped);
}

// The picture in exactly its colours, for the store: in the frame's table
// with the colours it gained appended (so that a frame that shows none but
// its own colours keeps its table, and one sharing the global table keeps
// sharing it), else in the colours it shows alone. A picture of more than
// 256 colours stays in true colour for the store to reduce.
void ExactColors(TGIFSubImage& frame, TBitmap& picture) {
  TGIFColorMap& table = frame.ActiveColorTable();
  std::vector<TColor> own, gained;
  std::set<TColor> known;
  for (Integer i = 0; i < table.UsedEntries(); ++i) {
    const Byte* rgb = table.RGBEntries() + 3 * i;
    own.push_back(TGIFColorMap::JoinColor(rgb[0], rgb[1], rgb[2]));
    known.insert(own.back());
  }
  std::vector<TColor> shown;
  std::set<TColor> seen;
  for (Integer y = 0; y < picture.GetHeight(); ++y) {
    const Byte* row = static_cast<const Byte*>(picture.ScanLine(y));
    for (Integer x = 0; x < picture.GetWidth(); ++x) {
      const TColor color = TGIFColorMap::JoinColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      if (!seen.insert(color).second) continue;
      if (seen.size() > 256) return;
      shown.push_back(color);
      if (!known.count(color)) gained.push_back(color);
    }
  }
  std::vector<TColor> colors = own;
  colors.insert(colors.end(), gained.begin(), gained.end());
  if (colors.size() > 256) colors = shown;
  MAXLOGPALETTE entries{0x300, static_cast<WORD>(colors.size()), {}};
  for (size_t i = 0; i < colors.size(); ++i)
    entries.palPalEntry[i] = {Byte(colors[i]), Byte(colors[i] >> 8), Byte(colors[i] >> 16), 0};
  TBitmap mapped;
  mapped.SetPixelFormat(pf8bit);
  mapped.SetPalette(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&entries)));
  mapped.SetSize(picture.GetWidth(), picture.GetHeight());
  mapped.Canvas()->Draw(0, 0, &picture);
  picture.Assign(&mapped);
}

// What the frames of a run show, composed on the logical screen: the
// effects draw on these, so that they work from the pictures an optimised
// file shows and not from the changes its frames carry.
class TRunPictures {
public:
  TRunPictures(TGIFImage& image, const TTransitionRun& run) {
    first_ = std::min(run.First, run.SizeFrame);
    Integer last = std::max(run.Last, run.SizeFrame);
    if (run.CopySource >= 0) first_ = std::min(first_, run.CopySource), last = std::max(last, run.CopySource);
    first_ = std::max<Integer>(first_, 0);
    last = std::min(last, image.Images->Count() - 1);
    if (first_ <= last) pictures_ = ShownPictures(image, first_, last);
  }
  // The picture of frame index; none outside the run.
  TBitmap* At(Integer index) const {
    const Integer at = index - first_;
    return at >= 0 && at < Integer(pictures_.size()) ? pictures_[size_t(at)].get() : nullptr;
  }
  // W and H of the run (0 by 0 without a picture).
  TSize Size() const {
    return pictures_.empty() ? TSize{} : TSize{pictures_.front()->GetWidth(), pictures_.front()->GetHeight()};
  }

private:
  Integer first_ = 0;
  std::vector<std::unique_ptr<TBitmap>> pictures_;
};

// Draws one rewritten frame's picture: the bitmap, its position in the run.
using TDrawing = std::function<void(TBitmap& frame, Integer position)>;

// The common run: for each rewritten frame the palette, the copy, the
// drawing and the store, in this order.
void RunFrames(TGIFImage& image, const TTransitionRun& run, const TRunPictures& pictures,
               const TStoreFrameCallback& store, const TDrawing& drawing, const TFrameProgress& progress = {}) {
  for (Integer d = run.First; d < run.Last; ++d) {
    if (progress) progress(d);
    TBitmap* picture = pictures.At(d);
    if (!picture || image.Images->FrameAt(d)->IsEmptyFrame()) continue;
    if (run.UsePalette) TakeColorsOf(*picture, *image.Images->FrameAt(run.Last));
    // The effects draw in true colour: in the frame's own colours a frame
    // with a small table of its own could not show what comes in.
    picture->SetPixelFormat(pf24bit);
    if (run.CopySource >= 0 && (run.CopyOnFirst || d != run.First)) {
      if (TBitmap* source = pictures.At(run.CopySource)) picture->Canvas()->Draw(0, 0, source);
    }
    drawing(*picture, d - run.First);
    ExactColors(*image.Images->FrameAt(d), *picture);
    store(d, *picture);
  }
}

void Copy(TBitmap& target, TBitmap* source, const TCopyStep& step) {
  if (!source) return;
  if (step.Dest.Width() <= 0 || step.Dest.Height() <= 0) return;
  target.Canvas()->CopyRect(step.Dest, source->Canvas(), step.Source);
}
}  // namespace

void RunFallWall(TGIFImage& image, const TTransitionRun& run, const TFallWallOptions& options,
                 const TStoreFrameCallback& store) {
  image.HaltAllPainters();
  const TRunPictures pictures(image, run);
  const TSize size = pictures.Size();
  const bool alongHeight = options.Direction == fdUpToDown || options.Direction == fdDownToUp;
  const Integer step = (alongHeight ? size.cy : size.cx) / run.Divisor;
  RunFrames(image, run, pictures, store, [&](TBitmap& frame, Integer p) {
    Copy(frame, pictures.At(run.Last),
         FallWallCopy(options.Direction, options.Unfold, options.Scale, size.cx, size.cy, p * step));
  });
}

void RunRain(TGIFImage& image, const TTransitionRun& run, const TStoreFrameCallback& store,
             const TFrameProgress& progress) {
  image.HaltAllPainters();
  const TRunPictures pictures(image, run);
  const TSize size = pictures.Size();
  Randomize();
  RunFrames(
      image, run, pictures, store,
      [&](TBitmap& frame, Integer p) {
        TBitmap* source = pictures.At(run.Last);
        if (!source || size.cx <= 0 || size.cy <= 0) return;
        TCanvas& from = *source->Canvas();
        TCanvas& to = *frame.Canvas();
        for (Int64 n = RainDropCount(p, size.cx, size.cy); n > 0; --n) {
          const Integer x = Random(size.cx);
          const Integer y = Random(size.cy);
          to.SetPixels(x, y, from.Pixels(x, y));
        }
      },
      progress);
}

void RunMoveApart(TGIFImage& image, const TTransitionRun& run, const TMoveApartOptions& options,
                  const TStoreFrameCallback& store) {
  image.HaltAllPainters();
  const TRunPictures pictures(image, run);
  const TSize size = pictures.Size();
  const Integer step = (options.Vertical ? size.cy : size.cx) / run.Divisor;
  RunFrames(image, run, pictures, store, [&](TBitmap& frame, Integer p) {
    const TRect band = MoveApartBand(options.Vertical, options.Increase, size.cx, size.cy, p * step);
    Copy(frame, pictures.At(run.Last),
         {options.Scale ? Rect(0, 0, size.cx, size.cy) : band, band});
  });
}

void RunLines(TGIFImage& image, const TTransitionRun& run, const TLinesOptions& options,
              const TStoreFrameCallback& store) {
  image.HaltAllPainters();
  const TRunPictures pictures(image, run);
  const TSize size = pictures.Size();
  RunFrames(image, run, pictures, store, [&](TBitmap& frame, Integer p) {
    for (const TRect& stripe :
         LineStripes(options.Vertical, options.Lines, size.cx, size.cy, p, run.Divisor))
      Copy(frame, pictures.At(run.First), {stripe, stripe});
  });
}

void DrawTransparentText(TBitmap& bitmap, TFont& font, Integer x, Integer y,
                         const std::string& text) {
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->Assign(&font);
  canvas.TextOut(x, y, text);
  canvas.Brush()->SetStyle(bsSolid);
}

std::string CheckEffectRun(Integer firstFrame, Integer count, Integer frameCount, bool dividesByCount) {
  const Int64 last = Int64(firstFrame) - 1 + count - 1;
  if (firstFrame < 1 || count < 1 || last > Int64(frameCount) - 1) return kRangeMessage;
  if (dividesByCount && count < 2) return kStepMessage;
  return {};
}
