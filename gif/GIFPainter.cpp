#include "gif/GIFPainter.h"

#include <algorithm>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "platform/classes/Application.h"
#include "platform/classes/Clock.h"

namespace {

bool Has(TAnimationFlags flags, TAnimationFlags flag) { return (flags & flag) != 0; }

TRect WholeArea(TBitmap& bitmap) { return TRect{0, 0, bitmap.GetWidth(), bitmap.GetHeight()}; }

bool IsEmpty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

TRect Intersection(const TRect& a, const TRect& b) {
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  return IsEmpty(r) ? TRect{} : r;
}

// The smallest rectangle that holds both.
TRect Union(const TRect& a, const TRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

TRect Moved(const TRect& r, Integer dx, Integer dy) {
  return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// What the frame's extensions tell the painter, found in one pass: the
// disposal method of its last graphic control extension, and its first
// looping extension (none: nullptr).
struct TFrameControls {
  Byte disposal = 1;
  TGIFAppExtNSLoop* loop = nullptr;
};

TFrameControls ControlsOf(TGIFSubImage& frame) {
  TFrameControls controls;
  TGIFExtensionList& extensions = *frame.ExtensionList;
  // Most frames have their graphic control extension alone.
  if (extensions.GetCount() == 1 && extensions.GetItem(0) == frame.ControlExtension) {
    controls.disposal = frame.ControlExtension->QueryDisposal();
    return controls;
  }
  for (Integer i = 0; i < extensions.GetCount(); ++i) {
    TGIFExtension* extension = extensions.GetExtension(i);
    // Only an application extension can loop; the label tells it cheaply.
    switch (extension->ExtensionLabel()) {
      case elGraphicControl:
        if (auto* control = ExtensionAs<TGIFGraphicControlExtension>(extension))
          controls.disposal = control->QueryDisposal();
        break;
      case elApplication:
        if (controls.loop == nullptr) controls.loop = ExtensionAs<TGIFAppExtNSLoop>(extension);
        break;
      default:
        break;
    }
  }
  return controls;
}

Byte DisposalOf(TGIFSubImage& frame) { return ControlsOf(frame).disposal; }

}  // namespace

TGIFPainter::TGIFPainter(TGIFImage* image, TCanvas* canvas, const TRect& rect, TAnimationFlags flags)
    : SourceImage(image),
      TargetCanvas(canvas),
      TargetRect(rect),
      DrawFlags(flags),
      SpeedPercent(image->SpeedPercent) {
  SetFreeOnTerminate(true);
  OnTerminate = [this](TPersistent*) { Finish(); };

  const Integer frames = image->Images->GetCount();
  if (Has(flags, afThreaded) && Has(flags, afAnimate) && frames > 1 && SpeedPercent.load() >= 0)
    WakeEvent = std::make_unique<TEvent>(false, false);

  bool restoresBackground = Has(flags, afClearFirst);
  bool restoresPrevious = false;
  for (Integer i = 0; i < frames; ++i) {
    if (TGIFGraphicControlExtension* control = image->Images->FrameAt(i)->ControlExtension) {
      const Byte disposal = control->QueryDisposal();
      restoresBackground = restoresBackground || disposal == 2;
      restoresPrevious = restoresPrevious || disposal == 3;
    }
  }
  const TColor background = BackgroundColor();
  if (restoresBackground && Has(flags, afTransparent)) BackgroundBuffer = NewBuffer(background, true);
  if (restoresBackground || restoresPrevious) {
    FrameBuffer = NewBuffer(background, true);
    PreviousBuffer = NewBuffer(background, false);
  }
}

TGIFPainter::TGIFPainter(TGIFImage* image, TCanvas* canvas, const TRect& rect, TAnimationFlags flags,
                         TGIFPainter** reference)
    : TGIFPainter(image, canvas, rect, flags) {
  OwnerReference = reference;
  if (reference != nullptr) *reference = this;
}

TGIFPainter::~TGIFPainter() {
  // A threaded painter goes on its own thread, after Finish has run on the
  // main thread (or after it was cut off from the image): it touches nothing
  // of the image here.
  if (!Threaded()) {
    try {
      Finish();
    } catch (...) {
    }
  }
}

TColor TGIFPainter::BackgroundColor() {
  if (SourceImage->BackdropColor != clNone) return ColorToRGB(SourceImage->BackdropColor);
  if (SourceImage->GlobalColorTable().UsedEntries() > 0) return SourceImage->BackgroundColor();
  return clWindow;
}

std::unique_ptr<TBitmap> TGIFPainter::NewBuffer(TColor color, bool fill) {
  SourceImage->CheckComposedSize(TargetRect.Right - TargetRect.Left, TargetRect.Bottom - TargetRect.Top);
  auto buffer = std::make_unique<TBitmap>();
  // A device bitmap of 24 or 32 bits holds the same colours as a 32-bit DIB
  // section, which frames can be drawn into straight from their indices.
  if (ScreenBitsPerPixel() >= 24) buffer->SetPixelFormat(pf32bit);
  buffer->SetHeight(TargetRect.Bottom - TargetRect.Top);
  buffer->SetWidth(TargetRect.Right - TargetRect.Left);
  TCanvas& canvas = *buffer->Canvas();
  canvas.SetCopyMode(cmSrcCopy);
  canvas.Brush()->SetColor(color);
  canvas.Brush()->SetStyle(bsSolid);
  if (fill) canvas.CopyRect(WholeArea(*buffer), TargetCanvas, TargetRect);
  return buffer;
}

// ---------------------------------------------------------------------------
// Control from the main thread
// ---------------------------------------------------------------------------

void TGIFPainter::StartRunning() {
  if (Threaded()) Resume();
}

void TGIFPainter::StopRunning() {
  Terminate();
  if (!Threaded()) return;
  if (WakeEvent) WakeEvent->SetEvent();
  SetPriority(tpNormal);
  if (Suspended()) Resume();
}

void TGIFPainter::ChangeSpeed(Integer percent) {
  percent = std::clamp(percent, 0, 1000);
  if (percent == SpeedPercent.load()) return;
  SpeedPercent.store(percent);
  if (WakeEvent)
    WakeEvent->SetEvent();
  else
    RestartRequested.store(true);
}

void TGIFPainter::CutOff() {
  Abandoned.store(true);
  if (OwnerReference != nullptr && *OwnerReference == this) *OwnerReference = nullptr;
  SourceImage = nullptr;
  StopRunning();
  Abandon();  // the painter may be gone from here on
}

void TGIFPainter::Finish() {
  if (Ended) return;
  Ended = true;
  if (SourceImage != nullptr) {
    TThreadList<TGIFPainter*>::TLocked painters(SourceImage->Painters);
    if (OwnerReference != nullptr && *OwnerReference == this) *OwnerReference = nullptr;
    const Integer index = painters->IndexOf(this);
    if (index >= 0) painters->Delete(index);
  }
  SourceImage = nullptr;
  FrameBuffer.reset();
  PreviousBuffer.reset();
  BackgroundBuffer.reset();
}

// ---------------------------------------------------------------------------
// The loop
// ---------------------------------------------------------------------------

template <class Step>
void TGIFPainter::RunOnMainThread(const Step& step) {
  if (Terminated()) return;
  if (!Threaded()) {
    step();
    return;
  }
  Synchronize([this, &step] {
    // Queued before a stop: the target or the image may be gone by now.
    if (Terminated() || Abandoned.load()) return;
    InHandOff = true;
    try {
      step();
    } catch (...) {
      InHandOff = false;
      throw;
    }
    InHandOff = false;
  });
}

void TGIFPainter::FireEvent(const TNotifyEvent& event) {
  if (event) RunOnMainThread([this, &event] { event(this); });
}

void TGIFPainter::Execute() {
  try {
    Loop();
  } catch (...) {
    Terminate();
    KeptException = std::current_exception();
  }
}

void TGIFPainter::Loop() {
  if (Has(DrawFlags, afCheckTarget)) RunOnMainThread([this] { TargetDC = TargetCanvas->Handle(); });
  const bool endless = Has(DrawFlags, afLoopEndless);
  RestartRequested.store(true);
  while (RestartRequested.load() && !Terminated()) {
    ActiveFrame = 0;
    FireEvent(OnAnimationStart);
    HasPainted.store(false);
    RestartRequested.store(false);
    LoopsLeft = 1;
    RestartFrame = 0;
    LoopSeen = false;
    Integer delay = Threaded() ? 0 : 1;
    PreviousDisposal = 1;
    ComposedLast = false;
    if (FrameBuffer) Unshown = WholeArea(*FrameBuffer);
    T0 = timeGetTime();
    PlannedWait = 0;

    while ((LoopsLeft != 0 || endless) && !Terminated() && !RestartRequested.load()) {
      ActiveFrame = RestartFrame;
      if (HasPainted.load()) FireEvent(OnLoopRestart);
      while (!Terminated() && !RestartRequested.load()) {
        bool ready = false;
        RunOnMainThread([this, &ready, delay] { ready = PrepareFrame(delay > 0); });
        if (!ready || Terminated()) break;
        WaitBeforeFrame(delay);
        if (Terminated()) break;
        FireEvent(OnBeforeFrame);
        if (Terminated()) break;
        RunOnMainThread([this, &delay] { delay = ShowFrame(); });
        if (Terminated()) break;
        const Integer noted = ActiveFrame;
        FireEvent(OnAfterFrame);
        if (Terminated()) break;
        if (ActiveFrame == noted) ++ActiveFrame;
        if (!Has(DrawFlags, afAnimate)) break;
      }
      if (LoopsLeft > 0) --LoopsLeft;
      if (!Has(DrawFlags, afAnimate) || !Has(DrawFlags, afLoop)) break;
    }
  }
  ActiveFrame = -1;
  FireEvent(OnAnimationEnd);
}

bool TGIFPainter::PrepareFrame(bool render) {
  if (ActiveFrame < 0 || ActiveFrame >= SourceImage->Images->GetCount()) return false;
  TGIFSubImage* frame = SourceImage->Images->FrameAt(ActiveFrame);
  if (frame->IsEmptyFrame()) return false;
  if (!render) return true;
  // The bitmap is made for a paint step that will draw it: not for one that
  // draws the frame from its indices, nor for one that draws nothing.
  const TSurface surface = FrameBuffer ? BufferedSurface(DisposalOf(*frame), PreviousDisposal)
                                       : TSurface{TargetCanvas, TargetRect};
  if (surface.canvas == nullptr) return true;
  // On the target where the frame before went straight from its indices, a
  // frame that can is taken to go so too without a look at the target: had
  // the target changed, the paint step renders the frame then.
  if (ComposedLast && frame->DrawsFromIndices()) return true;
  if (!frame->ComposesOn(*surface.canvas, surface.area, Has(DrawFlags, afTile))) frame->RenderedBitmap();
  return true;
}

void TGIFPainter::WaitBeforeFrame(Integer delay) {
  if (delay <= 0) {
    Sleep(0);
    return;
  }
  const Cardinal now = timeGetTime();
  const Integer speed = SpeedPercent.load();
  Integer wait;
  if (speed > 0) {
    // Half of what the previous frame took beyond its planned wait comes
    // off this wait.
    const Integer overhead = static_cast<Integer>(now - T0 - static_cast<Cardinal>(PlannedWait)) / 2;
    wait = delay * DelayUnitMs - overhead;
    if (speed != 100) wait = MulDiv(wait, 100, speed);
    PlannedWait = wait;
  } else {
    wait = Threaded() ? static_cast<Integer>(INFINITE) : MaximumFrameDelay * DelayUnitMs;
  }
  T0 = now;
  if (!Threaded() || !WakeEvent) {
    WaitUnthreaded(wait);
    return;
  }
  if (wait > 0 || speed == 0) {
    if (WakeEvent->WaitFor(speed == 0 ? INFINITE : static_cast<Cardinal>(wait)) != wrTimeout) {
      PlannedWait = 0;
      T0 = timeGetTime();
    }
  }
}

void TGIFPainter::WaitUnthreaded(Integer wait) {
  wait = std::max(wait, 1);
  Cardinal start = timeGetTime();
  while (wait > 0 && !Terminated() && !RestartRequested.load()) {
    Sleep(static_cast<Cardinal>(std::min(wait, 100)));
    const Cardinal now = timeGetTime();
    wait -= static_cast<Integer>(now - start);
    start = now;
    if (Terminated() || RestartRequested.load()) break;
    // The quit request stays made, so the program's loop still sees it.
    if (CustomApplication.Terminated())
      Terminate();
    else
      CustomApplication.ProcessMessages();
  }
}

Integer TGIFPainter::ShowFrame() {
  TGIFSubImage* frame = SourceImage->Images->FrameAt(ActiveFrame);
  const TFrameControls controls = ControlsOf(*frame);
  if (controls.loop != nullptr && !LoopSeen) {
    LoopSeen = true;
    LoopsLeft = controls.loop->LoopCount;
    if ((LoopsLeft == 0 || Has(DrawFlags, afLoopEndless)) && Threaded()) LoopsLeft = -1;
    RestartFrame = ActiveFrame;
  }
  CurrentDisposal = controls.disposal;

  if (FrameBuffer)
    PaintBuffered();
  else
    PaintDirect();
  PreviousDisposal = CurrentDisposal;

  Integer delay = DefaultFrameDelay;
  if (frame->ControlExtension != nullptr && frame->ControlExtension->QueryDelay() != 0) {
    delay = std::max<Integer>(frame->ControlExtension->QueryDelay(), MinimumFrameDelay);
    if (!Threaded()) delay = std::min(delay, MaximumFrameDelay);
  }
  return delay;
}

// ---------------------------------------------------------------------------
// Paint steps (main thread)
// ---------------------------------------------------------------------------

void TGIFPainter::DrawFrameOn(TCanvas& canvas, const TRect& rect) {
  SourceImage->Images->FrameAt(ActiveFrame)
      ->PaintOn(canvas, rect, Has(DrawFlags, afTransparent), Has(DrawFlags, afTile));
}

void TGIFPainter::MarkPainted() {
  // Stored once: a store to an atomic that other threads read is a locked
  // instruction on some processors, and frames are shown many times a second.
  if (!HasPainted.load(std::memory_order_relaxed)) HasPainted.store(true);
}

void TGIFPainter::PaintDirect() {
  DrawFrameOn(*TargetCanvas, TargetRect);
  // A frame drawn through its bitmap has one now.
  ComposedLast = SourceImage->Images->FrameAt(ActiveFrame)->DrawsFromIndices();
  MarkPainted();
}

TGIFPainter::TSurface TGIFPainter::BufferedSurface(Byte d, Byte p) {
  if (d <= 2) return TSurface{FrameBuffer->Canvas(), WholeArea(*FrameBuffer), false, d == 2};
  if (d == 3 && p <= 1) return TSurface{TargetCanvas, TargetRect, false, false};
  if (d == 3 && p <= 3) return TSurface{PreviousBuffer->Canvas(), WholeArea(*PreviousBuffer), true, false};
  return TSurface{};
}

void TGIFPainter::PaintBuffered() {
  if (Has(DrawFlags, afCheckTarget) && GetObjectType(TargetDC) != OBJ_DC) {
    Terminate();
    return;
  }
  const auto [surface, area, saveFirst, restore] = BufferedSurface(CurrentDisposal, PreviousDisposal);
  if (surface != nullptr) {
    // What the frame changes of a buffer, in the buffers' own coordinates.
    const TRect whole = WholeArea(*FrameBuffer);
    const TRect drawn = Has(DrawFlags, afTile)
                            ? whole
                            : Intersection(SourceImage->Images->FrameAt(ActiveFrame)->ScaledBounds(whole), whole);
    HDC dc = surface->Handle();
    HPALETTE palette = SourceImage->Images->FrameAt(ActiveFrame)->CurrentPalette();
    HPALETTE old = palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette != nullptr) RealizePalette(dc);
    try {
      if (Has(DrawFlags, afClearFirst) && ActiveFrame == 0) RestoreBackground();
      // Only the part of the picture that the target does not show yet goes
      // over: the previous buffer takes it from the frame buffer, and the
      // target from the surface.
      const TRect changed = Union(Unshown, drawn);
      Unshown = changed;
      if (saveFirst) PreviousBuffer->Canvas()->CopyRect(changed, FrameBuffer->Canvas(), changed);
      DrawFrameOn(*surface, area);
      if (surface != TargetCanvas) {
        TargetCanvas->SetCopyMode(cmSrcCopy);
        TargetCanvas->CopyRect(Moved(changed, TargetRect.Left, TargetRect.Top), surface, changed);
        // The target shows the frame buffer now, but for a frame drawn on
        // the previous buffer.
        Unshown = surface == FrameBuffer->Canvas() ? TRect{} : drawn;
      }
      if (restore) RestoreBackground();
    } catch (...) {
      if (palette != nullptr) SelectPalette(dc, old, FALSE);
      throw;
    }
    if (palette != nullptr) SelectPalette(dc, old, FALSE);
  }
  MarkPainted();
}

// The frame's area in the frame buffer back to what was there before the
// animation (transparent painting) or to the background colour. The buffer
// holds the target rectangle from its own origin, wherever that rectangle
// lies on the target.
void TGIFPainter::RestoreBackground() {
  TGIFSubImage& frame = *SourceImage->Images->FrameAt(ActiveFrame);
  TCanvas& buffer = *FrameBuffer->Canvas();
  const TRect area = WholeArea(*FrameBuffer);
  const Integer screenWidth = SourceImage->GetWidth();
  const Integer screenHeight = SourceImage->GetHeight();
  const bool transparent = Has(DrawFlags, afTransparent) && BackgroundBuffer;
  const bool tile = Has(DrawFlags, afTile);

  auto restore = [&](const TRect& r) {
    Unshown = Union(Unshown, Intersection(r, area));
    if (transparent)
      buffer.CopyRect(r, BackgroundBuffer->Canvas(), r);
    else
      buffer.FillRect(r);
  };
  if (tile && (transparent || (frame.Width() != screenWidth && frame.Height() != screenHeight))) {
    // A screen of width or height 0 gives one tile.
    const Integer stepX = screenWidth > 0 ? screenWidth : area.Right;
    const Integer stepY = screenHeight > 0 ? screenHeight : area.Bottom;
    for (Integer x = frame.Left(); x < area.Right; x += stepX)
      for (Integer y = frame.Top(); y < area.Bottom; y += stepY)
        restore(TRect{x, y, x + frame.Width(), y + frame.Height()});
    return;
  }
  restore(frame.ScaledBounds(area));
}
