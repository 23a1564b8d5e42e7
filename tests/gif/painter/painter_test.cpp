// Both kinds of painter on a fake clock: the timing and loop-count tables;
// then the threaded painter's speed changes during a wait, stopping and
// cutting off, and playback while the main thread changes the image. Everything the painter does to the image
// must happen on the main thread (this binary also runs under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gif/painter_support.h"
#include "platform/classes/Application.h"

using namespace paintertest;

namespace {

// Serves the painter's calls until `done` answers true.
template <class F>
void ServeUntil(F done) {
  while (!done()) CheckSynchronize(1);
}

Integer PainterCount(TGIFImage& image) {
  TThreadList<TGIFPainter*>::TLocked painters(image.Painters);
  return painters->Count();
}

}  // namespace

TEST(PainterTiming, DelaysAndSpeeds) {
  struct Case {
    Integer delay, speed;
    Cardinal unthreaded, threaded;  // the gap between frame 0 and frame 1
  };
  // 12 ms per hundredth at 100 %; a delay of 0, or none, means 10; below 3
  // means 3; only an unthreaded painter cuts delays to 1000 and waits 12 s
  // at speed 0 (a threaded one then waits for a speed change, below).
  const Case cases[] = {
      {0, 100, 120, 120},         {-1, 100, 120, 120},      {1, 100, 36, 36},   {2, 100, 36, 36},
      {10, 100, 120, 120},        {1500, 100, 12000, 18000}, {10, 50, 240, 240}, {2, 50, 72, 72},
      {10, 200, 60, 60},          {1500, 200, 6000, 9000},  {10, 0, 12000, 0},  {1500, 0, 12000, 0},
  };
  for (const bool threaded : {false, true}) {
    for (const Case& c : cases) {
      if (threaded && c.speed == 0) continue;
      SCOPED_TRACE(std::string(threaded ? "threaded" : "unthreaded") + " delay " + std::to_string(c.delay) +
                   " speed " + std::to_string(c.speed));
      TFakeClock clock(5000);
      TClockScope scope(clock);
      auto image = MakeAnimation(1, 1, {{.delay = c.delay}, {}});
      image->ChangeAnimationSpeed(c.speed);
      Recorder recorder;
      recorder.Attach(*image);
      auto canvas = MakeCanvas(1, 1, clWhite);
      Play(*image, *canvas->Canvas(), afAnimate | (threaded ? afThreaded : 0));
      // A threaded painter shows its first frame at once, an unthreaded one
      // after one hundredth.
      const Cardinal first = threaded ? 5000 : 5000 + static_cast<Cardinal>(c.speed == 0 ? 12000 : 1200 / c.speed);
      EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{first, first + (threaded ? c.threaded : c.unthreaded)}));
      EXPECT_EQ(recorder.Count("end"), 1);
      EXPECT_EQ(PainterCount(*image), 0);
    }
  }
}

TEST(PainterPasses, LoopCounts) {
  struct Case {
    const char* name;
    Integer loop;  // on frame 2 of 5; -1 none
    TAnimationFlags flags;
    std::vector<Integer> unthreaded, threaded;  // the frames painted
  };
  const std::vector<Integer> once{0, 1, 2, 3, 4};
  const std::vector<Integer> threePasses{0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4};
  const std::vector<Integer> endless{0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4};  // cut after 14
  const Case cases[] = {
      {"no looping extension", -1, afAnimate | afLoop, once, once},
      {"count 0", 0, afAnimate | afLoop, once, endless},
      {"count 3", 3, afAnimate | afLoop, threePasses, threePasses},
      {"count 3 without afLoop", 3, afAnimate, once, once},
      {"count 3 endless", 3, afAnimate | afLoop | afLoopEndless, endless, endless},
      {"count 0 endless", 0, afAnimate | afLoop | afLoopEndless, endless, endless},
      {"not animated", 3, afLoop, {0}, {0}},
  };
  for (const bool threaded : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(threaded ? "threaded " : "unthreaded ") + c.name);
      TFakeClock clock;
      TClockScope scope(clock);
      auto image = MakeAnimation(1, 1, {{}, {}, {.loop = c.loop}, {}, {}});
      Recorder recorder;
      recorder.Attach(*image);
      image->OnAfterFrame = [&](TPersistent* sender) {
        EXPECT_TRUE(InMainThread());
        recorder.Note("after")(sender);
        if (recorder.Count("after") == 14) image->HaltPainter();  // from inside its own event
      };
      auto canvas = MakeCanvas(1, 1, clWhite);
      Play(*image, *canvas->Canvas(), c.flags | (threaded ? afThreaded : 0));
      const std::vector<Integer>& painted = threaded ? c.threaded : c.unthreaded;
      EXPECT_EQ(recorder.Painted(), painted);
      // A stopped painter fires no end; every pass after the first is announced.
      const bool stopped = painted.size() == 14;
      EXPECT_EQ(recorder.Count("end"), stopped ? 0 : 1);
      EXPECT_EQ(recorder.Count("loop"), painted == threePasses ? 2 : stopped ? 3 : 0);
      EXPECT_EQ(PainterCount(*image), 0);
    }
  }
}

TEST(ThreadedPainterSpeed, ChangeDuringAWaitShowsThePendingFrame) {
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = 1500}, {.delay = 10}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Start(*image, *canvas->Canvas(), afThreaded | afAnimate);
  // Frame 0 at once; then the painter waits 18 s for frame 1.
  ServeUntil([&] { return clock.Sleepers() == 1; });
  clock.Advance(1000);
  image->ChangeAnimationSpeed(200);
  // Frame 1 at once; frame 2 after frame 1's 120 ms at double speed.
  ServeUntil([&] { return clock.Sleepers() == 1 && recorder.Count("after") == 2; });
  clock.Advance(60);
  RunToEnd(*image);
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{0, 1000, 1060}));
}

TEST(ThreadedPainterSpeed, SpeedZeroHoldsTheNextFrame) {
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  image->ChangeAnimationSpeed(0);
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Start(*image, *canvas->Canvas(), afThreaded | afAnimate);
  ServeUntil([&] { return recorder.Count("after") == 1; });
  // However long it waits, frame 1 does not come.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  clock.Advance(100000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  while (CheckSynchronize(0)) {
  }
  EXPECT_EQ(recorder.Count("before"), 1);
  image->ChangeAnimationSpeed(100);
  RunToEnd(*image);
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1}));
}

TEST(ThreadedPainterStop, HaltWaitsAndFiresNoEnd) {
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Start(*image, *canvas->Canvas(), afThreaded | afAnimate | afLoop | afLoopEndless);
  ServeUntil([&] { return clock.Sleepers() == 1; });
  image->HaltPainter();
  EXPECT_EQ(image->CurrentPainter, nullptr);
  EXPECT_EQ(PainterCount(*image), 0);
  EXPECT_EQ(recorder.Count("end"), 0);
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0}));
}

TEST(ThreadedPainterStop, StepQueuedBeforeAStopNeverRuns) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  auto target = MakeCanvas(1, 1, clWhite);
  Start(*image, *target->Canvas(), afThreaded | afAnimate);
  // The painter hands its first call over and waits for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  image->ReleaseComposite();  // stops the painter without waiting
  target.reset();             // the target goes before the call is served
  RunToEnd(*image);
  EXPECT_TRUE(recorder.entries.empty());
  EXPECT_EQ(PainterCount(*image), 0);
}

TEST(ThreadedPainterStop, QuitRequestCutsPaintersOffTheImage) {
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Start(*image, *canvas->Canvas(), afThreaded | afAnimate | afLoop | afLoopEndless);
  ServeUntil([&] { return clock.Sleepers() == 1; });
  const auto seen = recorder.entries.size();
  CustomApplication.Terminate();
  image.reset();  // stops every painter; the quit request ends the wait
  EXPECT_TRUE(CustomApplication.Terminated());
  CustomApplication.ResetTerminated();
  clock.Advance(100000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  while (CheckSynchronize(0)) {
  }
  EXPECT_EQ(recorder.entries.size(), seen);
}

TEST(ThreadedPainterStop, KeptFailureStaysOnItsThread) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  image->OnAfterFrame = [](TPersistent*) { throw EInvalidGraphic("broken"); };
  auto canvas = MakeCanvas(1, 1, clWhite);
  Start(*image, *canvas->Canvas(), afThreaded | afAnimate | afLoop | afLoopEndless);
  RunToEnd(*image);
  EXPECT_EQ(recorder.Count("before"), 1);
  EXPECT_EQ(recorder.Count("end"), 0);
  EXPECT_EQ(PainterCount(*image), 0);
}

TEST(ThreadedPainterConcurrency, MainThreadChangesTheImageDuringPlayback) {
  TFakeClock clock;  // waits pass at once: the painter runs flat out
  TClockScope scope(clock);
  auto image = MakeAnimation(4, 4,
                             {{.disposal = 2, .width = 4, .height = 4, .color = 1, .transparent = 1},
                              {.disposal = 3, .left = 1, .width = 2, .height = 2, .color = 2},
                              {.disposal = 1, .left = 2, .width = 2, .height = 2, .color = 3}});
  auto source = MakeAnimation(4, 4, {{.width = 4, .height = 4}, {.left = 3, .color = 3}});
  // Without a backdrop, the background index beyond the colour table warns
  // whenever the background colour is looked up: by every painter that
  // starts, and by the frame handler below, inside the painter's hand-off.
  auto warnOnBackground = [](TGIFImage& warning) {
    warning.BackdropColor = clNone;
    warning.Header->SetBackgroundIndex(9);
  };
  warnOnBackground(*image);
  warnOnBackground(*source);
  const auto mainThread = std::this_thread::get_id();
  std::atomic<Integer> offMain{0};
  auto onMain = [&] {
    if (std::this_thread::get_id() != mainThread) ++offMain;
  };
  std::atomic<Integer> renderings{0};
  const TProgressEvent progress = [&](TPersistent*, TProgressStage stage, Byte, bool, const TRect&,
                                      const std::string& text) {
    onMain();
    if (stage == psStarting && text == "Rendering...") ++renderings;
  };
  image->OnProgress = progress;
  image->OnChange = [&](TPersistent*) { onMain(); };
  std::atomic<Integer> warnings{0}, warningsInHandOff{0};
  const TGIFWarning warning = [&](TPersistent*, Byte, const std::string&) {
    onMain();
    ++warnings;
    if (image->CurrentPainter != nullptr && image->CurrentPainter->InCall()) ++warningsInHandOff;
  };
  image->OnWarningMessage = warning;
  std::atomic<Integer> painted{0};
  // Stretched to twice the screen, every frame is drawn through its
  // rendered bitmap, whose making reports progress.
  auto canvas = MakeCanvas(8, 8, clWhite);
  for (Integer round = 0; round < 30; ++round) {
    image->OnAfterFrame = [&](TPersistent*) {
      onMain();
      ++painted;
      image->BackgroundColor();
    };
    Start(*image, *canvas->Canvas(), afThreaded | afAnimate | afLoop | afLoopEndless | afTransparent,
          TRect{0, 0, 8, 8});
    for (Integer i = 0; i < 20; ++i) {
      for (Integer k = 0; k < 5; ++k) CheckSynchronize(1);
      if (i % 5 == 0) image->ChangeAnimationSpeed(i % 2 == 0 ? 50 : 300);
      if (i == 7 || i == 14) {
        // Both stop the painter; drawing again halts it and starts anew.
        if (i == 7)
          image->DropCachedRendering();
        else
          image->ChangeDrawFlags(image->DrawFlags ^ afDither);
        image->HaltPainter();
        Start(*image, *canvas->Canvas(), afThreaded | afAnimate | afLoop | afLoopEndless);
      }
    }
    if (round % 3 == 0) {
      image->Assign(source.get());  // stops and waits for every painter first
      auto next = MakeAnimation(4, 4, {{.disposal = 2, .width = 4, .height = 4},
                                       {.disposal = 3, .left = 1, .width = 2, .height = 2, .color = 2}});
      warnOnBackground(*next);
      image->Assign(next.get());
      // An assigned image has no handlers.
      image->OnProgress = progress;
      image->OnWarningMessage = warning;
    } else {
      image->HaltPainter();
    }
    EXPECT_EQ(image->CurrentPainter, nullptr);
  }
  image->HaltAllPainters();
  EXPECT_EQ(PainterCount(*image), 0);
  EXPECT_GT(painted.load(), 0);
  EXPECT_GT(renderings.load(), 0);  // frames rendered while the painters ran
  EXPECT_GT(warnings.load(), 0);
  EXPECT_GT(warningsInHandOff.load(), 0);  // raised while a painter thread waited for its step
  EXPECT_EQ(offMain.load(), 0);
}
