// The image's painters: starting them, stopping them and waiting for them.
#include <memory>

#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "platform/classes/Application.h"

namespace {

using TLockedPainters = TThreadList<TGIFPainter*>::TLocked;

// How long a waiting main thread waits for a painter's call or its end
// before it looks at its condition and the quit request again.
constexpr Cardinal kServeSliceMs = 20;

// Runs the calls that painters have handed to the main thread until none is
// waiting, then waits a moment for the next call or a thread's end. False
// when the quit request has been made.
bool ServePainterCalls() {
  while (CheckSynchronize(0))
    if (CustomApplication.Terminated()) return false;
  if (CustomApplication.Terminated()) return false;
  CheckSynchronize(kServeSliceMs);
  return !CustomApplication.Terminated();
}

// A threaded painter that waits for one of its calls running further down
// the stack cannot end while this thread waits for it.
bool CanBeAwaited(const TGIFPainter& painter) { return painter.Threaded() && !painter.InCall(); }

}  // namespace

TGIFPainter* TGIFImage::LaunchPainter(TGIFPainter*& reference, TCanvas& canvas, TAnimationFlags flags,
                                      const TRect& rect) {
  if (GetEmpty() || rect.Left >= rect.Right || rect.Top >= rect.Bottom) {
    reference = nullptr;
    return nullptr;
  }
  if (Images->GetCount() == 1) flags &= static_cast<TAnimationFlags>(~(afThreaded | afAnimate));

  PaintersLaunched.store(true, std::memory_order_relaxed);
  auto painter = std::make_unique<TGIFPainter>(this, &canvas, rect, flags, &reference);
  Painters.Add(painter.get());
  painter->OnAnimationStart = OnAnimationStart;
  painter->OnBeforeFrame = OnBeforeFrame;
  painter->OnAfterFrame = OnAfterFrame;
  painter->OnLoopRestart = OnLoopRestart;
  painter->OnAnimationEnd = OnAnimationEnd;

  if ((flags & afThreaded) != 0) {
    painter->SetPriority(static_cast<TThreadPriority>(PainterPriority));
    return painter.release();  // frees itself when its thread ends
  }
  painter->Execute();
  const std::exception_ptr failure = painter->KeptException;
  painter.reset();  // leaves the list and empties the reference
  if (failure) std::rethrow_exception(failure);
  return nullptr;
}

void TGIFImage::HaltPainter() {
  for (;;) {
    {
      TLockedPainters painters(Painters);
      if (CurrentPainter == nullptr) break;
      CurrentPainter->StopRunning();
      // An unthreaded painter ends when control returns to its loop.
      if (!CanBeAwaited(*CurrentPainter)) break;
    }
    if (!ServePainterCalls()) return;
  }
  ReleaseComposite();
}

void TGIFImage::StopDrawing() {
  TLockedPainters painters(Painters);
  for (Integer i = 0; i < painters->Count(); ++i) (*painters)[i]->StopRunning();
}

void TGIFImage::HaltAllPainters() {
  struct TRelease {
    TGIFImage* image;
    ~TRelease() {
      try {
        image->ReleaseComposite();
      } catch (...) {
      }
    }
  } release{this};
  // An image that has never had a painter has none to stop.
  if (!PaintersLaunched.load(std::memory_order_relaxed)) return;

  for (;;) {
    Integer awaited = 0;
    {
      TLockedPainters painters(Painters);
      for (Integer i = painters->Count() - 1; i >= 0; --i) {
        TGIFPainter* painter = (*painters)[i];
        painter->StopRunning();
        if (CanBeAwaited(*painter)) ++awaited;
      }
      if (awaited == 0) {
        // Threaded painters in a call further down the stack would come
        // back to an image that may be gone: they let go of it now.
        KillThreadedPainters();
        return;
      }
    }
    if (!ServePainterCalls()) {
      KillThreadedPainters();
      return;
    }
  }
}

void TGIFImage::KillThreadedPainters() {
  TLockedPainters painters(Painters);
  for (Integer i = painters->Count() - 1; i >= 0; --i) {
    TGIFPainter* painter = (*painters)[i];
    if (!painter->Threaded()) continue;
    painters->Delete(i);
    if (CurrentPainter == painter) CurrentPainter = nullptr;
    painter->CutOff();
  }
}
