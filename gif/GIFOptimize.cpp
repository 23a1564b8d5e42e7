// Frame optimisation (TGIFImage::Streamline) and the frame operations it
// uses. Every step keeps what the animation shows, frame by frame, and how
// long each picture stays.
#include "gif/GIFOptimize.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

bool ContainsByte(const Byte* buffer, Byte value, Integer count) {
  return count > 0 && buffer != nullptr && std::memchr(buffer, value, size_t(count)) != nullptr;
}

TPainterHold::TPainterHold(TGIFImage& image) : image_(image) {
  image_.HaltAllPainters();
  image_.Painters.LockList();
}

TPainterHold::~TPainterHold() { image_.Painters.UnlockList(); }

TFrameCacheDrop::~TFrameCacheDrop() {
  try {
    image_.ReleaseComposite();
    for (Integer i = 0; i < image_.Images->GetCount(); ++i) {
      TGIFSubImage* frame = image_.Images->FrameAt(i);
      frame->DropBitmap();
      frame->DropMask();
      frame->ReplacePalette(nullptr);
    }
  } catch (...) {
  }
}

namespace {

const TColor Black = TColor(0);

Byte DisposalOf(const TGIFSubImage& frame) {
  return frame.ControlExtension ? frame.ControlExtension->QueryDisposal() : Byte(dmNone);
}

Word DelayOf(const TGIFSubImage& frame) {
  return frame.ControlExtension ? frame.ControlExtension->QueryDelay() : 0;
}

// The frame's graphic control extension, made and appended when it has none.
TGIFGraphicControlExtension& EnsureControlExtension(TGIFSubImage& frame) {
  if (frame.ControlExtension == nullptr)
    frame.ExtensionList->Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
  return *frame.ControlExtension;
}

// How long a painter shows a frame of this delay, in hundredths: one of
// its own thread, and one in the drawing call, which waits at most the
// longest delay.
Integer ShownDelay(Integer delay) {
  return delay == 0 ? DefaultFrameDelay : std::max(delay, MinimumFrameDelay);
}
Integer ShownDelayInCall(Integer delay) { return std::min(ShownDelay(delay), MaximumFrameDelay); }

// Two frames shown one after the other for the delays a and b stay as
// long as one frame of delay a + b, for either kind of painter.
bool DelaysAdd(Integer a, Integer b) {
  return a + b <= 0xFFFF && ShownDelay(a) + ShownDelay(b) == ShownDelay(a + b) &&
         ShownDelayInCall(a) + ShownDelayInCall(b) == ShownDelayInCall(a + b);
}

bool HasLoopExtension(const TGIFSubImage& frame) {
  const TGIFExtensionList& list = *frame.ExtensionList;
  for (Integer k = 0; k < list.GetCount(); ++k)
    if (dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(k))) return true;
  return false;
}

// The looping extension that a painter follows (the first one), and the
// index of its frame, where every pass after the first begins.
TGIFAppExtNSLoop* FirstLoopExtension(TGIFImage& image, Integer& frameIndex) {
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    const TGIFExtensionList& list = *image.Images->FrameAt(i)->ExtensionList;
    for (Integer k = 0; k < list.GetCount(); ++k)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(k))) {
        frameIndex = i;
        return loop;
      }
  }
  frameIndex = -1;
  return nullptr;
}

TRect Intersection(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
             std::min(a.Bottom, b.Bottom)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return TRect{};
  return r;
}

bool IsEmptyRect(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// The smallest rectangle, in the frame's own coordinates, that holds a
// pixel other than index; false when there is none.
bool OpaqueBounds(const TGIFSubImage& frame, Byte index, TRect& box) {
  const Integer width = frame.Width(), height = frame.Height();
  Integer left = width, right = -1, top = -1, bottom = -1;
  for (Integer y = 0; y < height; ++y) {
    const Byte* row = frame.Pixels() + size_t(y) * size_t(width);
    Integer x = 0;
    while (x < width && row[x] == index) ++x;
    if (x == width) continue;
    Integer last = width - 1;
    while (row[last] == index) --last;
    left = std::min(left, x);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return false;
  box = TRect{left, top, right + 1, bottom + 1};
  return true;
}

// The phases of Streamline, which always run in this order: sorting,
// cleaning up transparency and disposal, blanking, cropping, removing
// extensions. The step counter advances by each phase's share (one or two
// steps per frame) whether the phase runs or not, so that it reaches
// exactly the total.
class TStreamliner {
public:
  TStreamliner(TGIFImage& image, TStreamlineFlags options, TReductionMethod method)
      : image_(image), options_(options), method_(method), frames_(Count()), total_(6 * frames_) {}

  void Run() {
    if (options_ & sfSortColorTables)
      SortTables();
    else
      Step(frames_);
    if (options_ & sfCleanup)
      CleanUpTransparencyAndDisposal();
    else
      Step(2 * frames_);
    if (options_ & sfBlankUnchanged)
      BlankFrames();
    else
      Step(frames_);
    if (options_ & sfCropTransparent)
      CropFrames();
    else
      Step(frames_);
    if (options_ & sfCleanup) {
      RemoveNeedlessBlocks();
    } else {
      Step(frames_);
      if ((options_ & sfReduceColors) && method_ == rdCustom)
        RaiseGIFError(gifmsg::InvalidReductionMethod);
    }
    Report();
  }

private:
  Integer Count() const { return image_.Images->GetCount(); }
  TGIFSubImage& Frame(Integer i) { return *image_.Images->FrameAt(i); }
  void Step(Integer steps = 1) { counter_ += steps; }
  void Report() {
    image_.NotifyProgress(&image_, psRunning, Byte(std::clamp(MulDiv(counter_, 100, total_), 0, 100)),
                          false, gifmsg::Optimizing);
  }

  void SortTables() {
    if (image_.GlobalColorTable().UsedEntries() > 0) image_.GlobalColorTable().SortByUse();
    for (Integer i = 0; i < Count(); ++i) {
      Step();
      TGIFSubImage& frame = Frame(i);
      if (frame.LocalTable->UsedEntries() > 0) {
        frame.LocalTable->SortByUse();
        Report();
      }
    }
  }

  void CleanUpTransparencyAndDisposal() {
    // Transparency that no pixel uses.
    for (Integer i = 0; i < Count(); ++i) {
      Step();
      TGIFSubImage& frame = Frame(i);
      TGIFGraphicControlExtension* control = frame.ControlExtension;
      if (frame.TransparencyOn && control &&
          !ContainsByte(frame.ReadPixels(), control->QueryTransparentIndex(), frame.PixelBufferSize)) {
        control->StoreTransparentFlag(false);
        Report();
      }
    }
    // Restoring an area that the next frame paints over entirely shows
    // nothing; the next frame must cover the whole frame, not lie inside it,
    // and must not bring back afterwards what was there before it.
    for (Integer i = 0; i + 1 < Count(); ++i) {
      Step();
      TGIFSubImage& frame = Frame(i);
      TGIFSubImage& next = Frame(i + 1);
      const Byte disposal = DisposalOf(frame);
      if ((disposal != dmBackground && disposal != dmPrevious) || next.TransparencyOn ||
          DisposalOf(next) > dmBackground)
        continue;
      const TRect overlap = Intersection(frame.FrameRect(), next.FrameRect());
      if (IsEmptyRect(overlap)) continue;
      if (overlap == frame.FrameRect()) frame.ControlExtension->StoreDisposal(dmNone);
      Report();
    }
    Step();
  }

  void BlankFrames() {
    // Later passes begin at the frame of the looping extension, after the
    // last frame: from there on, a frame before it is no longer underneath.
    Integer restart = -1;
    FirstLoopExtension(image_, restart);
    // From the last frame backwards, so that every frame is compared with
    // frames that are not blanked yet.
    for (Integer i = Count() - 1; i >= 1; --i) {
      Step();
      Integer j = i - 1;
      while (j > 0 && DisposalOf(Frame(j)) == dmPrevious) --j;
      if (restart >= 0 && i >= restart && j < restart) continue;
      Frame(i).BlankUnchanged(&Frame(j));
      Report();
    }
    Step();
  }

  // Takes a frame out of the image and frees it. Its place goes first, so
  // that a frame beyond the logical screen does not grow the screen as it
  // leaves.
  void RemoveFrame(Integer i) {
    TGIFSubImage& frame = Frame(i);
    frame.ReleasePixels();
    frame.Descriptor.Left = frame.Descriptor.Top = 0;
    frame.Descriptor.Width = frame.Descriptor.Height = 0;
    image_.Images->Delete(i);
  }

  // A transparent frame that shows nothing may go when the frame before it
  // can take its time and nothing else changes: that frame stays in place
  // (no disposal), this one clears nothing afterwards and starts no pass.
  bool CanRemove(Integer i) {
    if (i == 0) return false;
    TGIFSubImage& frame = Frame(i);
    TGIFSubImage& before = Frame(i - 1);
    if (DisposalOf(frame) == dmBackground || HasLoopExtension(frame)) return false;
    if (DisposalOf(before) > dmNoDisposal) return false;
    return DelaysAdd(DelayOf(before), DelayOf(frame));
  }

  void CropFrames() {
    for (Integer i = Count() - 1; i >= 0; --i) {
      Step();
      TGIFSubImage& frame = Frame(i);
      if (frame.IsEmptyFrame() || !frame.TransparencyOn || !frame.ControlExtension) continue;
      TRect box;
      if (OpaqueBounds(frame, frame.ControlExtension->QueryTransparentIndex(), box)) {
        // A frame whose area is restored to the background afterwards keeps
        // its size: the whole area is cleared.
        if (DisposalOf(frame) != dmBackground) frame.TrimTransparentBorder();
      } else if (CanRemove(i)) {
        TGIFSubImage& before = Frame(i - 1);
        EnsureControlExtension(before).StoreDelay(Word(DelayOf(before) + DelayOf(frame)));
        RemoveFrame(i);
      }
      Report();
    }
  }

  void RemoveNeedlessBlocks() {
    const Integer count = Count();
    const bool single = count == 1;
    Integer loopFrame = -1;
    TGIFAppExtNSLoop* firstLoop = FirstLoopExtension(image_, loopFrame);
    Step(frames_ - count);
    for (Integer i = count - 1; i >= 0; --i) {
      Step();
      TGIFSubImage& frame = Frame(i);
      TGIFExtensionList& list = *frame.ExtensionList;
      for (Integer k = list.GetCount() - 1; k >= 0; --k) {
        TGIFExtension* extension = list.GetExtension(k);
        bool needless = dynamic_cast<TGIFCommentExtension*>(extension) ||
                        dynamic_cast<TGIFTextExtension*>(extension) ||
                        dynamic_cast<TGIFUnknownAppExtension*>(extension);
        // The looping extension that painters follow stays on a many-frame
        // image, wherever it is.
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension))
          needless = single || (i != 0 && loop != firstLoop);
        if (needless) list.Delete(k);
      }
      if (TGIFGraphicControlExtension* control = frame.ControlExtension) {
        if ((control->QueryDelay() == 0 || single) && !control->QueryTransparentFlag() &&
            !control->QueryUserInput() && (control->QueryDisposal() < dmBackground || single)) {
          for (Integer k = 0; k < list.GetCount(); ++k)
            if (list.GetExtension(k) == control) {
              list.Delete(k);
              break;
            }
        }
      }
      if (frame.IsEmptyFrame() && list.GetCount() == 0) RemoveFrame(i);
    }
  }

  TGIFImage& image_;
  TStreamlineFlags options_;
  TReductionMethod method_;
  Integer frames_;
  Integer total_;
  Integer counter_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TGIFImage
// ---------------------------------------------------------------------------

void TGIFImage::Streamline(TStreamlineFlags options, TReductionMethod method, TDitherKind, Integer) {
  if (Images->GetCount() == 0) return;
  TPainterHold hold(*this);
  WithProgress(gifmsg::Optimizing, false, [&] {
    // Pixels, tables and transparency change, also when the optimisation
    // stops half-way.
    TFrameCacheDrop drop(*this);
    TStreamliner(*this, options, method).Run();
  });
}

// ---------------------------------------------------------------------------
// TGIFSubImage
// ---------------------------------------------------------------------------

void TGIFSubImage::TrimTransparentBorder() {
  if (IsEmptyFrame() || !TransparencyOn || ControlExtension == nullptr) return;
  TRect box;
  if (!OpaqueBounds(*this, ControlExtension->QueryTransparentIndex(), box)) {
    Reset();
    return;
  }
  const Integer width = box.Right - box.Left, height = box.Bottom - box.Top;
  if (width == Width() && height == Height()) return;
  auto pixels = UnsetPixels(size_t(width) * size_t(height));
  for (Integer y = 0; y < height; ++y)
    std::memcpy(pixels.get() + size_t(y) * size_t(width),
                ReadPixels() + size_t(box.Top + y) * size_t(Width()) + size_t(box.Left),
                size_t(width));
  PixelBuffer = std::move(pixels);
  PixelBufferSize = width * height;
  Descriptor.Left = Word(Descriptor.Left + box.Left);
  Descriptor.Top = Word(Descriptor.Top + box.Top);
  Descriptor.Width = Word(width);
  Descriptor.Height = Word(height);
  DropBitmap();
  DropMask();
}

void TGIFSubImage::BlankUnchanged(TGIFSubImage* previous) {
  if (IsEmptyFrame() || previous == nullptr || previous->IsEmptyFrame()) return;
  // Only a frame that stays in place shows its pixels under this one.
  if (DisposalOf(*previous) > dmNoDisposal) return;
  const TRect overlap = Intersection(FrameRect(), previous->FrameRect());
  if (IsEmptyRect(overlap)) return;
  bool known = TransparencyOn && ControlExtension != nullptr;
  Byte blank = known ? ControlExtension->QueryTransparentIndex() : 0;
  // A transparent index beyond the colours that no pixel shows (a sorted
  // table loses unused colours) cannot be written into pixels.
  if (known && blank >= ActiveColorTable().UsedEntries() &&
      !ContainsByte(ReadPixels(), blank, PixelBufferSize))
    known = false;
  if (!known && !HasRoomForColor()) return;
  // In a damaged frame the index a new colour would take may already be a
  // pixel value: such a frame gets no blank index of its own.
  if (!known && ContainsByte(ReadPixels(), ActiveColorTable().UsedEntries(), PixelBufferSize)) return;
  bool obtained = false;

  const bool previousTransparent = previous->TransparencyOn && previous->ControlExtension;
  const Byte previousIndex = previousTransparent ? previous->ControlExtension->QueryTransparentIndex() : 0;
  TGIFColorMap& table = ActiveColorTable();
  TGIFColorMap& previousTable = previous->ActiveColorTable();
  const bool sameTable = &table == &previousTable;
  for (Integer y = overlap.Top; y < overlap.Bottom; ++y) {
    Byte* row = Pixels() + size_t(y - Top()) * size_t(Width());
    const Byte* previousRow =
        previous->ReadPixels() + size_t(y - previous->Top()) * size_t(previous->Width());
    for (Integer x = overlap.Left; x < overlap.Right; ++x) {
      Byte& p = row[x - Left()];
      const Byte q = previousRow[x - previous->Left()];
      if ((known && p == blank) || (previousTransparent && q == previousIndex)) continue;
      bool same = p == q;
      if (!sameTable)
        same = p < table.UsedEntries() && q < previousTable.UsedEntries() &&
               std::memcmp(table.RGBEntries() + 3 * p, previousTable.RGBEntries() + 3 * q, 3) == 0;
      if (!same) continue;
      if (!known) {
        blank = Byte(ObtainTransparentIndex());
        known = obtained = true;
      }
      p = blank;
    }
  }
  if (obtained) {
    TGIFGraphicControlExtension& control = EnsureControlExtension(*this);
    control.StoreTransparentFlag(true);
    control.StoreTransparentIndex(blank);
  }
  DropBitmap();
  DropMask();
}

bool TGIFSubImage::HasRoomForColor() {
  const Integer colors = ActiveColorTable().UsedEntries();
  return colors > 0 && colors < 256;
}

Integer TGIFSubImage::ObtainTransparentIndex() {
  if (LocalTable->UsedEntries() > 0) return LocalTable->AppendColor(Black);
  // Another frame of the global colours may lend its transparent index,
  // unless this frame shows that colour.
  TGIFColorMap& global = Image()->GlobalColorTable();
  TGIFImageList& frames = *Image()->Images;
  for (Integer i = 0; i < frames.GetCount(); ++i) {
    TGIFSubImage* other = frames.FrameAt(i);
    if (other == this || !other->TransparencyOn || other->ControlExtension == nullptr ||
        other->LocalTable->UsedEntries() > 0)
      continue;
    const Byte index = other->ControlExtension->QueryTransparentIndex();
    if (index < global.UsedEntries() && !ContainsByte(ReadPixels(), index, PixelBufferSize)) return index;
  }
  return global.AppendColor(Black);
}
