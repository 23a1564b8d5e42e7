// The animation painter: plays a GIF image on a canvas in a rectangle with
// the frames' delays and disposal methods, either as a thread of its own
// (afThreaded) or inside the drawing call that starts it.
//
// Everything that touches the image or a canvas runs on the main thread: a
// threaded painter's own thread only keeps the time and waits, and hands
// every other step (the look at the next frame, its rendering, the walk over
// its extensions, the paint step, the events) to the main thread as a
// synchronous call. So the image, its frame caches and palettes, and the
// progress, warning and change notifications that rendering raises are used
// by one thread only.
#pragma once

#include <atomic>
#include <exception>
#include <memory>

#include "gif/GIFImage.h"
#include "platform/classes/Threads.h"
#include "platform/graphics/Graphics.h"

class TGIFPainter : public TThread {
public:
  // Made suspended; it frees itself when it ends. Only the image's
  // LaunchPainter makes painters.
  TGIFPainter(TGIFImage* image, TCanvas* canvas, const TRect& rect, TAnimationFlags flags);
  // The same, and `reference` (may be none) names this painter until it ends.
  TGIFPainter(TGIFImage* image, TCanvas* canvas, const TRect& rect, TAnimationFlags flags,
              TGIFPainter** reference);
  ~TGIFPainter() override;

  // Threaded: lets the thread run. Unthreaded: nothing.
  void StartRunning();
  // Sets the terminated flag; a threaded painter is woken from its wait and
  // started when it is still suspended.
  void StopRunning();
  // 0..1000 %. A threaded painter shows its pending frame at once and goes
  // on at the new speed; an unthreaded one starts over at its first frame.
  void ChangeSpeed(Integer percent);

  // The animation loop: on the painter's thread, or on the caller's for an
  // unthreaded painter, which afterwards raises again the failure that ended
  // its loop (if any) and must then be freed by the caller.
  void Execute() override;

  // Cuts a threaded painter off from the image for good: its pending and
  // later hand-offs return at once and it never touches the image or the
  // target again. Main thread, after the caller has taken it out of the
  // image's list; the painter may be gone when this returns.
  void CutOff();
  // A handed-over step of this painter is running on the main thread.
  bool InCall() const { return InHandOff; }

  bool Threaded() const { return (DrawFlags & afThreaded) != 0; }
  Integer Speed() const { return SpeedPercent.load(); }

  TGIFImage* SourceImage;
  TCanvas* TargetCanvas;
  const TRect TargetRect;
  const TAnimationFlags DrawFlags;
  // Index of the frame being shown; -1 before the first and after the end.
  // An OnAfterFrame handler may set it: the painter then goes on from there.
  Integer ActiveFrame = -1;
  // A frame has been painted since the animation (re)started; read by a
  // main thread that waits for the first frame.
  std::atomic<bool> HasPainted{false};
  // The failure that ended the loop, kept with the painter.
  std::exception_ptr KeptException;

  TNotifyEvent OnAnimationStart, OnBeforeFrame, OnAfterFrame, OnLoopRestart, OnAnimationEnd;

private:
  // Runs `step` on the main thread (threaded) or here; nothing once the
  // painter is terminated, neither when queued nor when the main thread
  // comes to run it.
  template <class Step>
  void RunOnMainThread(const Step& step);
  void FireEvent(const TNotifyEvent& event);
  void Loop();
  // The wait before a frame of delay `delay` ms (0: none).
  void WaitBeforeFrame(Integer delay);
  void WaitUnthreaded(Integer wait);
  // Main thread: the frame at ActiveFrame exists and is not empty; with
  // `render`, its bitmap is made now so that the paint step only draws it.
  bool PrepareFrame(bool render);
  // Main thread: walks the frame's extensions, paints it, and answers its
  // delay in hundredths of a second.
  Integer ShowFrame();
  // Where a frame is drawn through the frame buffer, by the disposal of
  // this frame (d) and of the one before (p), and what happens around it;
  // no canvas when nothing is drawn.
  struct TSurface {
    TCanvas* canvas = nullptr;
    TRect area{};
    bool saveFirst = false;
    bool restore = false;
  };
  TSurface BufferedSurface(Byte d, Byte p);
  // Notes that the target shows a frame.
  void MarkPainted();
  void PaintDirect();
  void PaintBuffered();
  void RestoreBackground();
  void DrawFrameOn(TCanvas& canvas, const TRect& rect);
  // Main thread: takes the painter out of the image's bookkeeping.
  void Finish();
  std::unique_ptr<TBitmap> NewBuffer(TColor color, bool fill);
  TColor BackgroundColor();

  std::atomic<Integer> SpeedPercent;
  std::atomic<bool> RestartRequested{false};
  std::atomic<bool> Abandoned{false};
  Byte CurrentDisposal = 1;
  Byte PreviousDisposal = 1;
  std::unique_ptr<TBitmap> FrameBuffer;
  std::unique_ptr<TBitmap> PreviousBuffer;
  std::unique_ptr<TBitmap> BackgroundBuffer;
  // The part of FrameBuffer (in its coordinates) that the target may not
  // show as the buffer holds it: what changed since the last copy, and
  // where a frame was drawn on the target itself.
  TRect Unshown;
  // The last frame shown went on the target itself (there is no frame
  // buffer) straight from its indices.
  bool ComposedLast = false;
  HDC TargetDC = nullptr;
  TGIFPainter** OwnerReference = nullptr;
  std::unique_ptr<TEvent> WakeEvent;
  bool Ended = false;
  bool InHandOff = false;

  // Loop state.
  Integer LoopsLeft = 1;
  Integer RestartFrame = 0;
  bool LoopSeen = false;
  Cardinal T0 = 0;
  Integer PlannedWait = 0;
};
