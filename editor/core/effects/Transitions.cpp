#include "editor/core/effects/Transitions.h"

#include <algorithm>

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
// The frame's picture in the colours of another frame, each pixel the
// nearest of them, made the frame's own picture in the image.
void TakeColorsOf(TGIFSubImage& frame, TGIFSubImage& source) {
  TBitmap* picture = frame.RenderedBitmap();
  if (!picture) return;
  TBitmap mapped;
  mapped.SetPixelFormat(pf8bit);
  mapped.SetPalette(CopyPalette(source.CurrentPalette()));
  mapped.SetSize(picture->GetWidth(), picture->GetHeight());
  mapped.Canvas()->Draw(0, 0, picture);
  frame.ReplaceBitmap(&mapped);
}

TBitmap* FramePicture(TGIFImage& image, Integer index) {
  return image.Images->FrameAt(index)->RenderedBitmap();
}

// Draws one rewritten frame's picture: the bitmap, its position in the run.
using TDrawing = std::function<void(TBitmap& frame, Integer position)>;

// The common run: for each rewritten frame the palette, the copy, the
// drawing and the store, in this order.
void RunFrames(TGIFImage& image, const TTransitionRun& run, const TFrameStore& store,
               const TDrawing& drawing, const TFrameProgress& progress = {}) {
  for (Integer d = run.First; d < run.Last; ++d) {
    if (progress) progress(d);
    TGIFSubImage& frame = *image.Images->FrameAt(d);
    if (run.UsePalette) TakeColorsOf(frame, *image.Images->FrameAt(run.Last));
    TBitmap* picture = frame.RenderedBitmap();
    if (!picture) continue;
    if (run.CopySource >= 0 && (run.CopyOnFirst || d != run.First)) {
      if (TBitmap* source = FramePicture(image, run.CopySource)) picture->Canvas()->Draw(0, 0, source);
    }
    drawing(*picture, d - run.First);
    store(d, *picture);
  }
}

// W and H of the run, from its size frame (0 by 0 without a picture).
TSize RunSize(TGIFImage& image, const TTransitionRun& run) {
  TBitmap* picture = FramePicture(image, run.SizeFrame);
  return picture ? TSize{picture->GetWidth(), picture->GetHeight()} : TSize{};
}

void Copy(TBitmap& target, TBitmap* source, const TCopyStep& step) {
  if (!source) return;
  if (step.Dest.Width() <= 0 || step.Dest.Height() <= 0) return;
  target.Canvas()->CopyRect(step.Dest, source->Canvas(), step.Source);
}
}  // namespace

void RunFallWall(TGIFImage& image, const TTransitionRun& run, const TFallWallOptions& options,
                 const TFrameStore& store) {
  image.HaltAllPainters();
  const TSize size = RunSize(image, run);
  const bool alongHeight = options.Direction == fdUpToDown || options.Direction == fdDownToUp;
  const Integer step = (alongHeight ? size.cy : size.cx) / run.Divisor;
  RunFrames(image, run, store, [&](TBitmap& frame, Integer p) {
    Copy(frame, FramePicture(image, run.Last),
         FallWallCopy(options.Direction, options.Unfold, options.Scale, size.cx, size.cy, p * step));
  });
}

void RunRain(TGIFImage& image, const TTransitionRun& run, const TFrameStore& store,
             const TFrameProgress& progress) {
  image.HaltAllPainters();
  const TSize size = RunSize(image, run);
  Randomize();
  RunFrames(
      image, run, store,
      [&](TBitmap& frame, Integer p) {
        TBitmap* source = FramePicture(image, run.Last);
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
                  const TFrameStore& store) {
  image.HaltAllPainters();
  const TSize size = RunSize(image, run);
  const Integer step = (options.Vertical ? size.cy : size.cx) / run.Divisor;
  RunFrames(image, run, store, [&](TBitmap& frame, Integer p) {
    const TRect band = MoveApartBand(options.Vertical, options.Increase, size.cx, size.cy, p * step);
    Copy(frame, FramePicture(image, run.Last),
         {options.Scale ? Rect(0, 0, size.cx, size.cy) : band, band});
  });
}

void RunLines(TGIFImage& image, const TTransitionRun& run, const TLinesOptions& options,
              const TFrameStore& store) {
  image.HaltAllPainters();
  const TSize size = RunSize(image, run);
  RunFrames(image, run, store, [&](TBitmap& frame, Integer p) {
    for (const TRect& stripe :
         LineStripes(options.Vertical, options.Lines, size.cx, size.cy, p, run.Divisor))
      Copy(frame, FramePicture(image, run.First), {stripe, stripe});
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
