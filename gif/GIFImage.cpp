#include "gif/GIFImage.h"

#include <algorithm>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFPainter.h"
#include "gif/GIFStreams.h"
#include "gif/Octree.h"
#include "platform/classes/WorkerPool.h"
#include "platform/rtl/Memory.h"

namespace {

// part x 100 / whole, rounded to nearest with halves away from zero (as
// the system's multiply-divide rounds), in 64 bits and within 0..100.
Byte PercentOf(Int64 part, Int64 whole) {
  if (whole <= 0) return 0;
  return static_cast<Byte>(std::clamp<Int64>((part * 200 + whole) / (2 * whole), 0, 100));
}

// Reads bytes until one is not 0; false at the end of the stream.
bool NextBlockByte(TStream& stream, Byte& byte) {
  do {
    if (stream.Read(&byte, 1) != 1) return false;
  } while (byte == 0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGIFImageList
// ---------------------------------------------------------------------------

void TGIFImageList::SaveToStream(TStream& stream) {
  TGIFImage* image = Image();
  Integer count = GetCount();
  // The depth of the frames without local colours is the same for all.
  const Integer imageBits = image->BitsPerPixel();
  TWorkerPool& pool = TWorkerPool::Shared();
  const auto saveHere = [&] {
    for (Integer i = 0; i < count; ++i) {
      FrameAt(i)->SaveToStream(stream, imageBits);
      image->NotifyProgress(this, psRunning, PercentOf(i + 1, count), false, gifmsg::Saving);
    }
  };
  if (count < 2 || pool.Workers() < 2) return saveHere();
  // Frames go to the workers in runs, so that handing a part over costs
  // little beside its coding: a run ends once it holds kPartPixels pixels,
  // or its share of frames.
  constexpr Int64 kPartPixels = 65536;
  const Integer shareOfFrames = std::max<Integer>(1, count / Integer(pool.Workers() * 4));
  std::vector<Integer> firsts;  // the first frame of each run, then count
  Int64 runPixels = kPartPixels, allPixels = 0;
  for (Integer i = 0; i < count; ++i) {
    if (runPixels >= kPartPixels || i - firsts.back() >= shareOfFrames) {
      firsts.push_back(i);
      runPixels = 0;
    }
    const Int64 pixels = Int64(FrameAt(i)->Width()) * FrameAt(i)->Height();
    runPixels += pixels + 1;
    allPixels += pixels;
  }
  firsts.push_back(count);
  // Frames of a few pixels each are coded faster here than their bytes are
  // handed over from a worker: on average 256 pixels make a frame worth it.
  if (allPixels < Int64(count) * 256) return saveHere();
  // The frames' image data is coded on the workers, each frame into bytes
  // of its own; this thread writes the frames in file order as their data
  // becomes ready, and reports the progress.
  struct Coded {
    std::vector<Byte> bytes;
    std::exception_ptr failure;
  };
  std::vector<Coded> coded(static_cast<size_t>(count));
  pool.ForEachInOrder(
      Integer(firsts.size()) - 1,
      [&](Integer run) {
        for (Integer i = firsts[size_t(run)]; i < firsts[size_t(run) + 1]; ++i) {
          TMemoryStream buffer;
          try {
            FrameAt(i)->CodeImageData(buffer, imageBits);
          } catch (...) {
            coded[size_t(i)].failure = std::current_exception();
          }
          coded[size_t(i)].bytes = buffer.TakeBytes();
        }
      },
      [&](Integer run) {
        for (Integer i = firsts[size_t(run)]; i < firsts[size_t(run) + 1]; ++i) {
          Coded done = std::move(coded[size_t(i)]);
          FrameAt(i)->SaveCodedToStream(stream, done.bytes, done.failure);
          image->NotifyProgress(this, psRunning, PercentOf(i + 1, count), false, gifmsg::Saving);
        }
      });
}

void TGIFImageList::LoadFromStream(TStream& stream, TPersistent* /*owner*/) {
  const bool sideBySide = TWorkerPool::Shared().Workers() >= 2;
  // The frames read on this thread take their pixels from shared areas.
  TBlockPacker packer;
  TBlockPacker::TScope packing(packer);
  bool plain = false;  // the next frame is read the plain way
  Byte byte = 0;
  if (!NextBlockByte(stream, byte)) return;
  while (byte != bsTrailer) {
    stream.Seek(-1, soCurrent);
    if (byte != bsExtensionIntroducer && byte != bsImageSeparator) {
      ReportWarning(gsWarning, gifmsg::UnknownBlock);
      return;
    }
    if (sideBySide && !plain) {
      plain = LoadSideBySide(stream);
    } else {
      LoadFrame(stream);
      plain = false;
    }
    if (!NextBlockByte(stream, byte)) return;
  }
  stream.Seek(-1, soCurrent);
}

void TGIFImageList::LoadFrame(TStream& stream) {
  auto frame = std::make_unique<TGIFSubImage>(Image());
  frame->LoadFromStream(stream);
  AppendLoaded(std::move(frame), stream.Position(), stream.Size());
}

void TGIFImageList::AppendLoaded(std::unique_ptr<TGIFSubImage> frame, Int64 position, Int64 size) {
  TGIFSubImage* raw = frame.get();
  Add(std::move(frame));
  TGIFImage* image = Image();
  if (!image->OnProgress) return;
  try {
    image->NotifyProgress(this, psRunning, PercentOf(position, size), RenderWhileLoading, gifmsg::Loading);
  } catch (...) {
    // The frame leaves the list again and is freed.
    std::unique_ptr<TGIFSubImage> failed(raw);
    Remove(raw);
    throw;
  }
}

bool TGIFImageList::LoadSideBySide(TStream& stream) {
  TGIFImage* image = Image();
  // A frame read ahead: its image data undecoded, whether decoding it on a
  // worker warned or failed, and where the stream stood behind it.
  struct Ahead {
    std::unique_ptr<TGIFSubImage> frame;
    std::vector<Byte> coded;
    bool hasData = false;
    bool troubled = false;
    Int64 position = 0;
  };
  std::vector<Ahead> ahead;
  // Frames are read ahead while they read without a warning and without
  // failing; the first one that does not is left for the plain way, which
  // reports as it reads. A frame whose decoding on a worker warns or fails
  // is decoded again on this thread when its turn comes, with the warnings
  // going to the handler as they come.
  bool plain = false;
  const Int64 size = stream.Size();
  for (;;) {
    const Int64 start = stream.Position();
    const TGIFImage::TLoadedPixels loaded = image->LoadedPixels;
    Ahead next;
    next.frame = std::make_unique<TGIFSubImage>(image);
    bool clean = false;
    image->HeldWarnings = 0;
    try {
      next.hasData = next.frame->ReadUndecoded(stream, next.coded);
      clean = image->HeldWarnings == 0;
    } catch (...) {
    }
    image->HeldWarnings = -1;
    if (!clean) {
      next.frame->Unplace();
      image->LoadedPixels = loaded;
      stream.SetPosition(start);
      plain = true;
      break;
    }
    next.position = stream.Position();
    ahead.push_back(std::move(next));
    Byte byte = 0;
    const bool more = NextBlockByte(stream, byte) &&
                      (byte == bsExtensionIntroducer || byte == bsImageSeparator);
    if (!more) {
      stream.SetPosition(ahead.back().position);
      break;
    }
    stream.Seek(-1, soCurrent);
  }
  const Integer count = Integer(ahead.size());
  Integer turn = -1;  // the frame being appended
  try {
    TWorkerPool::Shared().ForEachInOrder(
        count,
        [&](Integer i) {
          Ahead& frame = ahead[size_t(i)];
          if (!frame.hasData) return;
          try {
            frame.frame->DecodeUndecoded(frame.coded, [&](Byte, const std::string&) { frame.troubled = true; });
          } catch (...) {
            frame.troubled = true;
          }
          if (!frame.troubled) std::vector<Byte>().swap(frame.coded);
        },
        [&](Integer i) {
          turn = i;
          Ahead& frame = ahead[size_t(i)];
          TGIFSubImage* raw = frame.frame.get();
          if (frame.troubled) {
            try {
              raw->DecodeUndecoded(frame.coded, [raw](Byte severity, const std::string& message) {
                raw->ReportWarning(severity, message);
              });
            } catch (...) {
              raw->Unplace();
              throw;
            }
          }
          if (frame.hasData && RenderWhileLoading) raw->RenderedBitmap();
          AppendLoaded(std::move(frame.frame), frame.position, size);
        });
  } catch (...) {
    // The frames after the failing one are as if never read.
    for (Integer i = turn + 1; i < count; ++i) ahead[size_t(i)].frame->Unplace();
    throw;
  }
  return plain;
}

// ---------------------------------------------------------------------------
// TGIFImage
// ---------------------------------------------------------------------------

TGIFImage::TGIFImage()
    : Images(std::make_unique<TGIFImageList>(this)),
      Header(std::make_unique<TGIFHeader>(this)),
      DrawFlags(DefaultDrawFlags),
      ReductionMethod(DefaultReductionMethod),
      ReductionBits(DefaultReductionBits),
      DitherKind(DefaultDitherKind),
      CodeKind(DefaultCodeKind),
      PainterPriority(DefaultPainterPriority),
      SpeedPercent(DefaultSpeedPercent),
      BackdropColor(clNone) {
  Reset();
}

TGIFImage::~TGIFImage() {
  // Freeing frames can grow the screen, which reports warnings and changes;
  // their receivers may be going away with the image, so they hear nothing
  // more. Nothing may raise out of a destructor either.
  OnWarningMessage = nullptr;
  OnProgress = nullptr;
  OnChange = nullptr;
  Freeing = true;
  try {
    Reset();
  } catch (...) {
  }
  Images.reset();
  Header.reset();
  if (PaletteCache != nullptr) DeleteObject(PaletteCache);
}

void TGIFImage::Reset() {
  HaltAllPainters();
  ReleaseComposite();
  Images->Clear();
  // The background index and the aspect byte stay.
  Header->GlobalTable->Reset();
  Header->SetScreenWidth(0);
  Header->SetScreenHeight(0);
  Header->PackFlags();
  SetPalette(nullptr);
}

void TGIFImage::NotifyProgress(TPersistent* sender, TProgressStage stage, Byte percent,
                               bool redrawNow, const std::string& message) {
  Progress(sender, stage, percent, redrawNow, TRect{0, 0, 0, 0}, message);
}

void TGIFImage::WithProgress(const std::string& text, bool redrawAtEnd,
                             const std::function<void()>& operation) {
  NotifyProgress(this, psStarting, 0, false, text);
  try {
    operation();
  } catch (...) {
    NotifyProgress(this, psEnding, 0, redrawAtEnd, text);
    throw;
  }
  NotifyProgress(this, psEnding, 100, redrawAtEnd, text);
}

void TGIFImage::WriteData(TStream& stream) {
  if (StreamlineOnFormWrite) Streamline(0x1F, rdTrueColor, dtNearest, 8);
  TGraphic::WriteData(stream);
}

void TGIFImage::SaveToStream(TStream& stream) {
  WithProgress(gifmsg::Saving, true, [&] {
    Header->SaveToStream(stream);
    Images->SaveToStream(stream);
    TGIFTrailer(this).SaveToStream(stream);
  });
}

void TGIFImage::ReserveLoadedPixels(Int64 pixels, Int64 unfilled) {
  if (LoadedPixels.Pixels < 0) return;
  const Int64 budget = MaxLoadedPixels();
  if (pixels > budget - LoadedPixels.Pixels)
    RaiseGIFError(Format("%s (its frames hold more than %d pixels)", gifmsg::ImageTooLarge, budget));
  const Int64 unfilledBudget = MaxUnfilledPixels();
  if (unfilled > unfilledBudget - LoadedPixels.Unfilled)
    RaiseGIFError(Format("%s (its frames declare more than %d pixels that their data cannot fill)",
                         gifmsg::ImageTooLarge, unfilledBudget));
  LoadedPixels.Pixels += pixels;
  LoadedPixels.Unfilled += unfilled;
}

void TGIFImage::CheckComposedSize(Int64 width, Int64 height) {
  Int64 framePixels = 0;
  for (Integer i = 0; i < Images->GetCount(); ++i) {
    const TGIFSubImage& frame = *Images->FrameAt(i);
    framePixels += Int64(frame.Width()) * frame.Height();
  }
  const Int64 pixels = std::max<Int64>(width, 0) * std::max<Int64>(height, 0);
  if (pixels > MaxLoadedPixels() - framePixels)
    RaiseGIFError(Format("%s (a composed picture of %d x %d and its frames hold more than %d pixels)",
                         gifmsg::ImageTooLarge, width, height, MaxLoadedPixels()));
  if (pixels - framePixels > MaxUnfilledPixels())
    RaiseGIFError(Format("%s (a composed picture of %d x %d holds more than %d pixels beyond its frames' %d)",
                         gifmsg::ImageTooLarge, width, height, MaxUnfilledPixels(), framePixels));
}

void TGIFImage::LoadFromStream(TStream& stream) {
  WithProgress(gifmsg::Loading, true, [&] {
    Reset();
    struct Counting {
      TLoadedPixels& loaded;
      explicit Counting(TLoadedPixels& l) : loaded(l) { loaded = {0, 0}; }
      ~Counting() { loaded = {}; }
    } counting(LoadedPixels);
    Int64 start = stream.Position();
    EndedEarly = false;
    try {
      Header->LoadFromStream(stream);
      Images->LoadFromStream(stream, this);
      // The frame list stops at the trailer, at a byte that starts no block,
      // or where the data ends.
      EndedEarly = stream.Position() >= stream.Size();
      TGIFTrailer(this).LoadFromStream(stream);
      // A file that holds no picture at all is damaged or not an image.
      bool hasPicture = false;
      for (Integer i = 0; i < Images->Count() && !hasPicture; ++i)
        hasPicture = !Images->FrameAt(i)->IsEmptyFrame();
      if (!hasPicture) ReportWarning(this, gsWarning, gifmsg::EmptyImage);
    } catch (const GIFException& e) {
      // What was read completely stays.
      EndedEarly = e.Message() == gifmsg::PrematureEOF;
      stream.SetPosition(start);
      throw;
    } catch (...) {
      stream.SetPosition(start);
      throw;
    }
  });
}

void TGIFImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Reset();
    return;
  }
  if (auto* image = dynamic_cast<TGIFImage*>(source)) {
    CopyFrom(*image);
    return;
  }
  Reset();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(source);
  } catch (const EConvertError&) {
    frame.reset();
    TGraphic::Assign(source);
    return;
  }
  AppendFrame(frame.release());
}

void TGIFImage::CopyFrom(TGIFImage& source) {
  Reset();
  // The copy reports through the source's handlers and keeps none of them,
  // however it ends.
  OnProgress = source.OnProgress;
  OnWarningMessage = source.OnWarningMessage;
  struct DropHandlers {
    TGIFImage& image;
    ~DropHandlers() {
      image.OnWarningMessage = nullptr;
      image.OnProgress = nullptr;
    }
  } drop{*this};
  WithProgress(gifmsg::Copying, false, [&] {
    Header->Assign(source.Header.get());
    PainterPriority = source.PainterPriority;
    BackdropColor = source.BackdropColor;
    DrawFlags = source.DrawFlags;
    ReductionMethod = source.ReductionMethod;
    DitherKind = source.DitherKind;
    Integer count = source.Images->GetCount();
    const std::string copying = gifmsg::Copying;
    // With no handler to run between the frames nothing can draw the copy
    // meanwhile, so there is no composed bitmap or painter to let go of
    // after each frame: Reset let go of them.
    const bool unheard = !OnChange && !OnProgress && !OnWarningMessage;
    Images->Reserve(count);
    for (Integer i = 0; i < count; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(this, *source.Images->FrameAt(i));
      if (unheard) {
        // Changed only marks the copy modified: nobody hears it, nor a
        // progress report.
        Images->Add(std::move(frame));
        Changed(this);
        continue;
      }
      AppendFrame(std::move(frame));
      NotifyProgress(this, psRunning, PercentOf(i + 1, count), false, copying);
    }
  });
}

Integer TGIFImage::AppendFrame(TPersistent* source) {
  TGIFSubImage* frame = dynamic_cast<TGIFSubImage*>(source);
  std::unique_ptr<TGIFSubImage> owned;
  if (frame != nullptr) {
    owned.reset(frame);
  } else if (dynamic_cast<TGraphic*>(source) != nullptr) {
    owned = std::make_unique<TGIFSubImage>(this);
    owned->Assign(source);
  } else {
    RaiseGIFError(gifmsg::UnsupportedObject);
  }
  return AppendFrame(std::move(owned));
}

Integer TGIFImage::AppendFrame(std::unique_ptr<TGIFSubImage> frame) {
  Integer index = Images->Add(std::move(frame));
  ReleaseComposite();
  Changed(this);
  return index;
}

bool TGIFImage::Equals(TGraphic* graphic) { return graphic == this; }

bool TGIFImage::GetEmpty() { return Images->GetCount() == 0; }

Integer TGIFImage::GetWidth() { return Header->ScreenWidth(); }

Integer TGIFImage::GetHeight() { return Header->ScreenHeight(); }

void TGIFImage::SetWidth(Integer value) { ResizeScreen(value, true); }

void TGIFImage::SetHeight(Integer value) { ResizeScreen(value, false); }

void TGIFImage::ResizeScreen(Integer value, bool width) {
  for (Integer i = 0; i < Images->GetCount(); ++i) {
    TRect edges = Images->FrameAt(i)->FrameRect();
    if ((width ? edges.Right : edges.Bottom) > value)
      RaiseGIFError(width ? gifmsg::WidthTooSmall : gifmsg::HeightTooSmall);
  }
  if (value == (width ? GetWidth() : GetHeight())) return;
  if (width)
    Header->SetScreenWidth(static_cast<Word>(value));
  else
    Header->SetScreenHeight(static_cast<Word>(value));
  ReleaseComposite();
  Changed(this);
}

TGIFColorMap& TGIFImage::GlobalColorTable() { return *Header->GlobalTable; }

TGIFFormatVersion TGIFImage::RequiredVersion() {
  TGIFFormatVersion version = fvUnknown;
  for (Integer i = 0; i < Images->GetCount(); ++i) {
    version = std::max(version, Images->FrameAt(i)->RequiredVersion());
    if (version >= fv89a) break;
  }
  return version;
}

Integer TGIFImage::ColorResolution() {
  Integer result = GlobalColorTable().GetBitDepth() - 1;
  for (Integer i = 0; i < Images->GetCount(); ++i)
    result = std::max(result, Images->FrameAt(i)->TableBitDepth() - 1);
  return result;
}

Integer TGIFImage::BitsPerPixel() {
  Integer result = GlobalColorTable().GetBitDepth();
  for (Integer i = 0; i < Images->GetCount(); ++i)
    result = std::max(result, Images->FrameAt(i)->TableBitDepth());
  return result;
}

TColor TGIFImage::BackgroundColor() { return Header->GetBackgroundColor(); }

void TGIFImage::ChangeDrawFlags(TAnimationFlags flags) {
  if (flags == DrawFlags) return;
  DrawFlags = flags;
  DropCachedRendering();
  Changed(this);
}

void TGIFImage::ChangeAnimationSpeed(Integer percent) {
  percent = std::clamp(percent, 0, 1000);
  if (percent == SpeedPercent) return;
  SpeedPercent = percent;
  TThreadList<TGIFPainter*>::TLocked painters(Painters);
  if (CurrentPainter != nullptr) CurrentPainter->ChangeSpeed(percent);
}

void TGIFImage::ChangeReductionBits(Integer bits) {
  if (bits < 3 || bits > 8) RaiseGIFError(gifmsg::BadBitsPerPixel);
  ReductionBits = bits;
}

void TGIFImage::DropCachedRendering() {
  ReleaseComposite();
  SetPalette(nullptr);
  for (Integer i = 0; i < Images->GetCount(); ++i) {
    TGIFSubImage* frame = Images->FrameAt(i);
    frame->DropBitmap();
    frame->ReplacePalette(nullptr);
  }
  if (GlobalColorTable().UsedEntries() == 0 && Images->GetCount() == 1) {
    TGIFSubImage* frame = Images->FrameAt(0);
    GlobalColorTable().Assign(frame->LocalTable.get());
    frame->LocalTable->Reset();
  }
}

void TGIFImage::ReleaseComposite() {
  if (PaintersLaunched.load(std::memory_order_relaxed)) {
    TThreadList<TGIFPainter*>::TLocked painters(Painters);
    if (CurrentPainter != nullptr) CurrentPainter->StopRunning();
  }
  Composite.reset();
  CompositeAnimated = false;
}

bool TGIFImage::WantsDither() const {
  return (DrawFlags & afDither) != 0 &&
         ((DrawFlags & afDitherOnPaletteDisplay) == 0 || DitherOnPaletteDisplay);
}

HPALETTE TGIFImage::GetPalette() {
  if (InGetPalette) RaiseGIFError(gifmsg::NoColorTable);
  InGetPalette = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{InGetPalette};
  if (Composite != nullptr && Composite->Palette() != nullptr) return Composite->Palette();
  if (PaletteCache != nullptr) return PaletteCache;
  if (WantsDither()) {
    PaletteCache = MakeWebSafePalette();
    return PaletteCache;
  }
  if (GlobalColorTable().UsedEntries() > 0) {
    PaletteCache = GlobalColorTable().BuildPalette();
    return PaletteCache;
  }
  if (Images->GetCount() > 0) return Images->FrameAt(0)->CurrentPalette();
  return nullptr;
}

void TGIFImage::SetPalette(HPALETTE value) {
  if (value == PaletteCache) return;
  if (PaletteCache != nullptr) DeleteObject(PaletteCache);
  PaletteCache = value;
  if (Composite != nullptr && Composite->Palette() != value) {
    ReleaseComposite();
    PaletteModified = true;
    Changed(this);
  }
}

void TGIFImage::ReportWarning(TPersistent* sender, Byte severity, const std::string& message) {
  if (HeldWarnings >= 0) {
    ++HeldWarnings;
    return;
  }
  if (OnWarningMessage) OnWarningMessage(sender, severity, message);
}
