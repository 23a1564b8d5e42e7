// How an image appears on a canvas: the still first frame, the composed
// bitmap (the first frame at the image's size, and the target of buffered
// painting), and the bookkeeping that launches and halts painters.
#include <memory>

#include "gif/GIFColorMap.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "gif/GIFSubImage.h"
#include "platform/classes/Application.h"

namespace {

// How long the wait for a painter's first frame waits for one of its calls
// before it looks at its condition again.
constexpr Cardinal kServeSliceMs = 20;

// Clears a flag when the scope ends, however it ends.
struct FlagScope {
  bool& flag;
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
};

// Copies bitmap into the rectangle: stretched, or with afTile repeated at
// the image's size from the top-left corner, column by column, while the
// next copy starts inside the rectangle.
void DrawComposite(TGIFImage& image, TCanvas& canvas, const TRect& rect, TBitmap& bitmap) {
  if ((image.DrawFlags & afTile) == 0) {
    canvas.StretchDraw(rect, &bitmap);
    return;
  }
  const Integer width = image.GetWidth(), height = image.GetHeight();
  // A screen without area would never advance.
  if (width <= 0 || height <= 0) return;
  for (Integer x = rect.Left; x < rect.Right; x += width)
    for (Integer y = rect.Top; y < rect.Bottom; y += height)
      canvas.StretchDraw(TRect{x, y, x + width, y + height}, &bitmap);
}

// A new composed bitmap: a copy of the image palette, the image's size.
std::unique_ptr<TBitmap> NewComposite(TGIFImage& image) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPalette(CopyPalette(image.GetPalette()));
  image.CheckComposedSize(image.GetWidth(), image.GetHeight());
  bitmap->SetHeight(image.GetHeight());
  bitmap->SetWidth(image.GetWidth());
  return bitmap;
}

// Every change of the composed bitmap's pixels is a change of the image.
void WireToImage(TBitmap& bitmap, TGIFImage& image) {
  bitmap.OnChange = [&image](TPersistent* sender) { image.Changed(sender); };
}

}  // namespace

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (InDraw || Images->GetCount() == 0) return;
  FlagScope drawing(InDraw);
  const bool transparent = (DrawFlags & afTransparent) != 0;
  const bool tile = (DrawFlags & afTile) != 0;
  const bool unbuffered = (DrawFlags & afUnbuffered) != 0;

  if (Images->GetCount() == 1 || (DrawFlags & afAnimate) == 0) {
    Images->FrameAt(0)->PaintOn(canvas, rect, transparent, tile);
    return;
  }
  // A buffered painter plays, or has played, into the composed bitmap: a
  // repaint only shows it. A composed bitmap made for another reason (a
  // clipboard copy, a thumbnail) does not stop the animation.
  if (Composite != nullptr && CompositeAnimated && !unbuffered) {
    DrawComposite(*this, canvas, rect, *Composite);
    return;
  }

  TThreadList<TGIFPainter*>::TLocked locked(Painters);
  // That painter already animates there.
  if (CurrentPainter != nullptr && CurrentPainter->TargetCanvas == &canvas &&
      CurrentPainter->TargetRect == rect)
    return;
  HaltPainter();
  TCanvas* target = &canvas;
  TRect targetRect = rect;
  if (!unbuffered) {
    // The painter starts from what the canvas shows there.
    TBitmap* buffer = PrepareComposite();
    CompositeAnimated = true;
    targetRect = TRect{0, 0, buffer->Width(), buffer->Height()};
    buffer->Canvas()->CopyRect(targetRect, &canvas, rect);
    target = buffer->Canvas();
  }
  LaunchPainter(CurrentPainter, *target, DrawFlags, targetRect);
  // An unthreaded painter has played its whole animation by now and is
  // gone; a buffered one has painted into the composed bitmap, whose change
  // asks the picture to repaint, which shows it.
  TGIFPainter* painter = CurrentPainter;
  if (painter == nullptr) return;
  painter->StartRunning();
  if (unbuffered) return;
  // Buffered: show the first frame once the painter has painted it, serving
  // its calls to the main thread meanwhile. The painter empties
  // CurrentPainter (on this thread) before it is freed; a quit request ends
  // the wait.
  while (CurrentPainter == painter && !painter->HasPainted && !painter->Terminated() &&
         !CustomApplication.Terminated())
    CheckSynchronize(kServeSliceMs);
  if (TBitmap* composite = CompositeBitmap()) DrawComposite(*this, canvas, rect, *composite);
}

TBitmap* TGIFImage::CompositeBitmap() {
  if (Images->GetCount() == 0) return nullptr;
  if (Composite != nullptr) return Composite.get();
  TGIFSubImage& first = *Images->FrameAt(0);
  std::unique_ptr<TBitmap> bitmap;
  if (first.Width() == GetWidth() && first.Height() == GetHeight()) {
    // Empty when the rendering gave nothing (an aborted one).
    bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(first.RenderedBitmap());
  } else {
    // The frame at its place; the rest keeps the new bitmap's white.
    bitmap = NewComposite(*this);
    first.PaintOn(*bitmap->Canvas(), TRect{0, 0, GetWidth(), GetHeight()}, false, false);
  }
  // Wired once filled: from now on, a painter painting into it makes the
  // picture repaint.
  WireToImage(*bitmap, *this);
  Composite = std::move(bitmap);
  return Composite.get();
}

const TGIFColorMap* TGIFImage::PaletteTable() {
  if ((Composite != nullptr && Composite->Palette() != nullptr) || PaletteCache != nullptr || WantsDither())
    return nullptr;
  return GlobalColorTable().UsedEntries() > 0 ? &GlobalColorTable() : nullptr;
}

TBitmap* TGIFImage::PrepareComposite() {
  if (Composite == nullptr) {
    Composite = NewComposite(*this);
    WireToImage(*Composite, *this);
  }
  return Composite.get();
}

void TGIFImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(CompositeBitmap());
    return;
  }
  TGraphic::AssignTo(dest);
}
