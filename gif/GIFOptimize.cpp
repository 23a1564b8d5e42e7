// Frame optimisation (TGIFImage::Streamline) and the frame operations it
// uses. Every step keeps what the animation shows, frame by frame, and how
// long each picture stays.
#include "gif/GIFOptimize.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/classes/WorkerPool.h"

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

// Takes the extension out of its list and frees it.
void DeleteExtension(TGIFExtensionList& list, const TGIFExtension* extension) {
  for (Integer k = 0; k < list.GetCount(); ++k)
    if (list.GetExtension(k) == extension) {
      list.Delete(k);
      return;
    }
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

// Counts the bytes written to it and keeps none.
class TByteCounter final : public TStream {
public:
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void*, Integer count) override {
    bytes_ += count;
    return count;
  }
  Int64 Seek(Int64, TSeekOrigin) override { return bytes_; }
  Int64 Bytes() const { return bytes_; }

private:
  Int64 bytes_ = 0;
};

// The bytes each frame takes in the image's stream, as the image's coder
// writes it (extensions, descriptor, local colours and image data), coded
// side by side on the workers; -1 for a frame that cannot be coded.
std::vector<Int64> StreamSizes(const std::vector<TGIFSubImage*>& frames) {
  std::vector<Int64> sizes(frames.size(), -1);
  // Frames without colours of their own are coded at the image's depth,
  // the same for all of them: asked once.
  const Integer imageBits = frames.empty() ? 8 : frames.front()->Image()->BitsPerPixel();
  TWorkerPool::Shared().ForEachInOrder(
      Integer(frames.size()),
      [&](Integer i) {
        TByteCounter coded;
        try {
          frames[size_t(i)]->CodeImageData(coded, imageBits);
          sizes[size_t(i)] = coded.Bytes();
        } catch (...) {
        }
      },
      [&](Integer i) {
        if (sizes[size_t(i)] < 0) return;
        TByteCounter rest;
        try {
          frames[size_t(i)]->SaveCodedToStream(rest, {}, nullptr);
          sizes[size_t(i)] += rest.Bytes();
        } catch (...) {
          sizes[size_t(i)] = -1;
        }
      });
  return sizes;
}

Int64 TotalOf(const std::vector<Int64>& sizes) {
  Int64 total = 0;
  for (Int64 size : sizes) total += std::max<Int64>(size, 0);
  return total;
}

// The bytes of a colour table in the stream.
Int64 TableBytes(const TGIFColorMap& table) {
  return table.UsedEntries() > 0 ? Int64(3) << table.GetBitDepth() : 0;
}

// The bytes of the frames in the stream with the image's global colours.
Int64 StreamBytes(TGIFImage& image, const std::vector<TGIFSubImage*>& frames) {
  return TotalOf(StreamSizes(frames)) + TableBytes(image.GlobalColorTable());
}

// Blanking and cropping exist to make the stream smaller, yet on a picture
// of fine noise, transparent pixels strewn among the others code worse, and
// a colour added for transparency can need a wider table. This keeps every
// frame's picture as it stands before those steps, with its size in the
// stream; afterwards a frame that they made larger gets its picture back.
// On the same screen, a frame shows the same with either picture and
// leaves the same screen behind, so every frame, whichever of its pictures
// it keeps, still shows what it showed.
class TSizeGuard {
public:
  // Blanking changes any frame but the first, cropping only a transparent
  // one.
  TSizeGuard(TGIFImage& image, bool blanking) : image_(image), codeBits_(image.BitsPerPixel()) {
    global_.CopyColors(image_.GlobalColorTable());
    const std::vector<TGIFSubImage*> frames = Frames();
    std::vector<TGIFSubImage*> changing;
    for (size_t i = 0; i < frames.size(); ++i)
      if (!frames[i]->IsEmptyFrame() && ((blanking && i > 0) || frames[i]->TransparencyOn))
        changing.push_back(frames[i]);
    const std::vector<Int64> sizes = StreamSizes(changing);
    for (TGIFSubImage* frame : frames) {
      index_[frame] = kept_.size();
      kept_.push_back({frame->KeepPicture(), -1});
    }
    for (size_t i = 0; i < changing.size(); ++i) KeptOf(*changing[i]).size = sizes[i];
  }

  void KeepSmallerFrames() {
    std::vector<TGIFSubImage*> changed;
    for (TGIFSubImage* frame : Frames())
      if (!frame->PictureIs(KeptOf(*frame).picture)) changed.push_back(frame);
    const std::vector<Int64> sizes = StreamSizes(changed);
    for (size_t i = 0; i < changed.size(); ++i) {
      const Kept& kept = KeptOf(*changed[i]);
      if (kept.size >= 0 && (sizes[i] < 0 || sizes[i] > kept.size)) changed[i]->RestorePicture(kept.picture);
    }
    if (!GlobalColorsAddedInUse()) RestoreGlobalColors();
    ChooseCodeSize();
  }

private:
  struct Kept {
    TKeptPicture picture;
    Int64 size;
  };

  std::vector<TGIFSubImage*> Frames() const {
    std::vector<TGIFSubImage*> frames;
    for (Integer i = 0; i < image_.Images->GetCount(); ++i) frames.push_back(image_.Images->FrameAt(i));
    return frames;
  }
  Kept& KeptOf(const TGIFSubImage& frame) { return kept_[index_.at(&frame)]; }
  bool UsesGlobalColors(const TGIFSubImage& frame) const { return frame.LocalTable->UsedEntries() == 0; }
  bool GlobalColorsAdded() { return image_.GlobalColorTable().UsedEntries() > global_.UsedEntries(); }
  void RestoreGlobalColors() {
    if (GlobalColorsAdded()) image_.GlobalColorTable().CopyColors(global_);
  }

  // A frame that keeps its new picture shows or is transparent in a colour
  // added to the global table since.
  bool GlobalColorsAddedInUse() {
    if (!GlobalColorsAdded()) return false;
    const Integer first = global_.UsedEntries();
    for (TGIFSubImage* frame : Frames()) {
      if (!UsesGlobalColors(*frame) || frame->PictureIs(KeptOf(*frame).picture)) continue;
      if (frame->TransparencyOn && frame->ControlExtension &&
          frame->ControlExtension->QueryTransparentIndex() >= first)
        return true;
      const Byte* pixels = frame->ReadPixels();
      if (pixels && std::any_of(pixels, pixels + frame->PixelBufferSize, [first](Byte p) { return p >= first; }))
        return true;
    }
    return false;
  }

  // The frames of the global colours are coded as wide as the widest table
  // of the image. When a new picture's table has grown wider than every
  // table was, the whole stream is weighed with those pictures and with
  // the kept ones, and the smaller stays.
  void ChooseCodeSize() {
    if (image_.BitsPerPixel() <= codeBits_) return;
    const std::vector<TGIFSubImage*> frames = Frames();
    if (std::none_of(frames.begin(), frames.end(), [this](TGIFSubImage* f) { return UsesGlobalColors(*f); }))
      return;
    const bool globalWider = image_.GlobalColorTable().GetBitDepth() > codeBits_;
    std::vector<TGIFSubImage*> wider;
    for (TGIFSubImage* frame : frames)
      if (frame->TableBitDepth() > codeBits_ || (globalWider && UsesGlobalColors(*frame)))
        if (!frame->PictureIs(KeptOf(*frame).picture)) wider.push_back(frame);
    const Int64 now = StreamBytes(image_, frames);
    std::vector<TKeptPicture> pictures;
    for (TGIFSubImage* frame : wider) pictures.push_back(frame->KeepPicture());
    TGIFLocalColorMap global(nullptr);
    global.CopyColors(image_.GlobalColorTable());
    for (TGIFSubImage* frame : wider) frame->RestorePicture(KeptOf(*frame).picture);
    if (globalWider) RestoreGlobalColors();
    const Int64 narrower = StreamBytes(image_, frames);
    if (narrower <= now) return;
    image_.GlobalColorTable().CopyColors(global);
    for (size_t i = 0; i < wider.size(); ++i) wider[i]->RestorePicture(pictures[i]);
  }

  TGIFImage& image_;
  const Integer codeBits_;
  TGIFLocalColorMap global_{nullptr};
  std::vector<Kept> kept_;
  std::unordered_map<const TGIFSubImage*, size_t> index_;
};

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
    std::optional<TSizeGuard> guard;
    if (options_ & (sfBlankUnchanged | sfCropTransparent)) guard.emplace(image_, (options_ & sfBlankUnchanged) != 0);
    if (options_ & sfBlankUnchanged)
      BlankFrames();
    else
      Step(frames_);
    if (options_ & sfCropTransparent)
      CropFrames();
    else
      Step(frames_);
    if (guard) guard->KeepSmallerFrames();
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

  // Sorting renumbers colours, and a frame of the global colours can then
  // use indices beyond the code size it was read with, so that it is coded
  // again and may grow. When the sorted frames and tables take more bytes
  // than before, the tables and pictures are put back as they were, with
  // the data they were read with.
  void SortTables() {
    std::vector<TGIFSubImage*> frames;
    for (Integer i = 0; i < Count(); ++i) frames.push_back(&Frame(i));
    const Int64 before = StreamBytes(image_, frames);
    std::vector<TKeptPicture> pictures;
    for (TGIFSubImage* frame : frames) pictures.push_back(frame->KeepPicture());
    TGIFLocalColorMap global(nullptr);
    global.CopyColors(image_.GlobalColorTable());
    if (image_.GlobalColorTable().UsedEntries() > 0) image_.GlobalColorTable().SortByUse();
    for (TGIFSubImage* frame : frames) {
      Step();
      if (frame->LocalTable->UsedEntries() > 0) {
        frame->LocalTable->SortByUse();
        Report();
      }
    }
    if (StreamBytes(image_, frames) <= before) return;
    image_.GlobalColorTable().CopyColors(global);
    for (size_t i = 0; i < frames.size(); ++i) frames[i]->RestorePicture(pictures[i]);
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
            !control->QueryUserInput() && (control->QueryDisposal() < dmBackground || single))
          DeleteExtension(list, control);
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
  ReadData.reset();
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
  // The pixels are taken for writing at the first change only: a frame
  // that stays as it was keeps the image data it was read with. Each pixel
  // is read before it is written, so reading stays with the pixels as they
  // were.
  const Byte* pixels = ReadPixels();
  Byte* changed = nullptr;
  for (Integer y = overlap.Top; y < overlap.Bottom; ++y) {
    const size_t row = size_t(y - Top()) * size_t(Width());
    const Byte* previousRow =
        previous->ReadPixels() + size_t(y - previous->Top()) * size_t(previous->Width());
    for (Integer x = overlap.Left; x < overlap.Right; ++x) {
      const size_t at = row + size_t(x - Left());
      const Byte p = pixels[at];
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
      if (changed == nullptr) changed = Pixels();
      changed[at] = blank;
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

TKeptPicture TGIFSubImage::KeepPicture() const {
  TKeptPicture kept;
  kept.Descriptor = Descriptor;
  kept.Pixels = PixelBuffer;
  kept.ReadData = ReadData;
  kept.PixelBufferSize = PixelBufferSize;
  kept.Colors = std::make_unique<TGIFLocalColorMap>(nullptr);
  kept.Colors->CopyColors(*LocalTable);
  kept.HadControlExtension = ControlExtension != nullptr;
  kept.Transparent = ControlExtension && ControlExtension->QueryTransparentFlag();
  kept.TransparentIndex = ControlExtension ? ControlExtension->QueryTransparentIndex() : 0;
  return kept;
}

bool TGIFSubImage::PictureIs(const TKeptPicture& kept) const {
  const TGIFColorMap& colors = *kept.Colors;
  const bool sameColors = colors.UsedEntries() == LocalTable->UsedEntries() &&
                          colors.SortedByUse() == LocalTable->SortedByUse() &&
                          (colors.UsedEntries() == 0 ||
                           std::memcmp(colors.RGBEntries(), LocalTable->RGBEntries(),
                                       size_t(colors.UsedEntries()) * 3) == 0);
  const bool sameTransparency =
      kept.HadControlExtension == (ControlExtension != nullptr) &&
      (!ControlExtension || (kept.Transparent == ControlExtension->QueryTransparentFlag() &&
                             kept.TransparentIndex == ControlExtension->QueryTransparentIndex()));
  return kept.Descriptor.Left == Descriptor.Left && kept.Descriptor.Top == Descriptor.Top &&
         kept.Descriptor.Width == Descriptor.Width && kept.Descriptor.Height == Descriptor.Height &&
         kept.Pixels == PixelBuffer && kept.PixelBufferSize == PixelBufferSize && sameColors &&
         sameTransparency;
}

void TGIFSubImage::RestorePicture(const TKeptPicture& kept) {
  Descriptor = kept.Descriptor;
  PixelBuffer = kept.Pixels;
  ReadData = kept.ReadData;
  PixelBufferSize = kept.PixelBufferSize;
  LocalTable->CopyColors(*kept.Colors);
  if (kept.HadControlExtension) {
    TGIFGraphicControlExtension& control = EnsureControlExtension(*this);
    control.StoreTransparentFlag(kept.Transparent);
    control.TransparentIndexByte = kept.TransparentIndex;
  } else if (TGIFGraphicControlExtension* control = ControlExtension) {
    if (control->QueryDelay() == 0 && !control->QueryUserInput() && control->QueryDisposal() == dmNone)
      DeleteExtension(*ExtensionList, control);
    else
      control->StoreTransparentFlag(false);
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
