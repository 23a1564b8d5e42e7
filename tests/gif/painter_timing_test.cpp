// The unthreaded painter's timing, passes and events on a fake clock.
#include <gtest/gtest.h>

#include "gif/painter_support.h"
#include "platform/classes/Application.h"

using namespace paintertest;

namespace {

// Plays the image inside the call, as a drawing call does without afThreaded.
void Play(TGIFImage& image, TAnimationFlags flags, TCanvas& canvas) {
  TGIFPainter* painter = nullptr;
  EXPECT_EQ(image.LaunchPainter(painter, canvas, flags, TRect{0, 0, image.GetWidth(), image.GetHeight()}),
            nullptr);
  EXPECT_EQ(painter, nullptr);
}

// The gap between showing frame 0 (of the given delay) and frame 1.
Cardinal Gap(Integer delay, Integer speed) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = delay}, {}});
  image->ChangeAnimationSpeed(speed);
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, afAnimate, *canvas->Canvas());
  const auto shown = recorder.Shown();
  EXPECT_EQ(shown.size(), 2u);
  return shown.size() == 2 ? shown[1] - shown[0] : 0;
}

}  // namespace

TEST(PainterTiming, DelaysAndSpeedsUnthreaded) {
  struct Case {
    Integer delay, speed;
    Cardinal gap;
  };
  // 12 ms per hundredth at 100 %; 0 or none means 10, below 3 means 3, and
  // an unthreaded painter waits at most 1000; speed 0 waits 12 s.
  const Case cases[] = {
      {0, 100, 120},   {-1, 100, 120},  {1, 100, 36},     {2, 100, 36},     {10, 100, 120},
      {1500, 100, 12000}, {10, 50, 240}, {10, 200, 60},   {1, 200, 18},     {1500, 200, 6000},
      {10, 0, 12000},  {1500, 0, 12000}, {0, 50, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay) + " speed " + std::to_string(c.speed));
    EXPECT_EQ(Gap(c.delay, c.speed), c.gap);
  }
}

TEST(PainterTiming, FirstFrameAfterOneHundredth) {
  TFakeClock clock(1000);
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = 10}, {.delay = 10}, {.delay = 10}});
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, afAnimate, *canvas->Canvas());
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{1012, 1132, 1252}));
}

TEST(PainterTiming, HalfOfTheOverheadComesOffTheNextWait) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = 10}, {.delay = 10}, {.delay = 10}});
  Recorder recorder;
  recorder.Attach(*image);
  // Every painted frame takes 40 ms of handler time.
  image->OnAfterFrame = [&](TPersistent* sender) {
    recorder.Note("after")(sender);
    clock.Advance(40);
  };
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, afAnimate, *canvas->Canvas());
  // 12, then 40 + (120 - 20) later, twice.
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{12, 152, 292}));
}

TEST(PainterPasses, LoopCountsUnthreaded) {
  struct Case {
    const char* name;
    Integer loop;  // on frame 2 of 5; -1 none
    TAnimationFlags flags;
    std::vector<Integer> painted;
  };
  const std::vector<Integer> once{0, 1, 2, 3, 4};
  const std::vector<Integer> threePasses{0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4};
  // Endless passes are cut after 14 frames.
  const std::vector<Integer> endless{0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4};
  const Case cases[] = {
      {"no looping extension", -1, afAnimate | afLoop, once},
      {"count 0 plays once unthreaded", 0, afAnimate | afLoop, once},
      {"count 3", 3, afAnimate | afLoop, threePasses},
      {"count 3 without afLoop", 3, afAnimate, once},
      {"count 3 endless", 3, afAnimate | afLoop | afLoopEndless, endless},
      {"count 0 endless", 0, afAnimate | afLoop | afLoopEndless, endless},
      {"not animated", 3, afLoop, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeClock clock;
    TClockScope scope(clock);
    auto image = MakeAnimation(1, 1, {{}, {}, {.loop = c.loop}, {}, {}});
    Recorder recorder;
    recorder.Attach(*image);
    image->OnAfterFrame = [&](TPersistent* sender) {
      recorder.Note("after")(sender);
      if (recorder.Count("after") == 14) static_cast<TGIFPainter*>(sender)->StopRunning();
    };
    auto canvas = MakeCanvas(1, 1, clWhite);
    Play(*image, c.flags, *canvas->Canvas());
    EXPECT_EQ(recorder.Painted(), c.painted);
    const bool stopped = c.painted.size() == 14;
    // A stopped painter fires no end; every pass after the first is announced.
    EXPECT_EQ(recorder.Count("end"), stopped ? 0 : 1);
    EXPECT_EQ(recorder.Count("loop"), c.painted == threePasses ? 2 : stopped ? 3 : 0);
  }
}

TEST(PainterPasses, EmptyFrameEndsEachPass) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(2, 1, {{.loop = 2}, {}, {}});
  image->Images->FrameAt(1)->SetPlacement(0, 0, 0, 0);
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(2, 1, clWhite);
  Play(*image, afAnimate | afLoop, *canvas->Canvas());
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 0}));
}

TEST(PainterPasses, AfterFrameHandlerChoosesTheNextFrame) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  image->OnAfterFrame = [&](TPersistent* sender) {
    recorder.Note("after")(sender);
    auto* painter = static_cast<TGIFPainter*>(sender);
    if (recorder.Count("after") == 2) painter->ActiveFrame = 0;
  };
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, afAnimate, *canvas->Canvas());
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1, 0, 1, 2}));
  ASSERT_FALSE(recorder.entries.empty());
  EXPECT_EQ(recorder.entries.front().event, "start");
  EXPECT_EQ(recorder.entries.front().frame, 0);
  EXPECT_EQ(recorder.entries.back().event, "end");
  EXPECT_EQ(recorder.entries.back().frame, -1);
}

TEST(PainterSpeed, ChangeDuringAnUnthreadedWaitStartsOver) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = 100}, {.delay = 100}});
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  // The message pump runs between the slices of a wait; 500 ms into the
  // wait before frame 1 the user doubles the speed.
  bool changed = false;
  CustomApplication.SetProcessMessagesHook([&] {
    if (!changed && recorder.Count("after") == 1 && clock.Now() >= 512) {
      changed = true;
      image->ChangeAnimationSpeed(200);
    }
  });
  image->LaunchPainter(image->CurrentPainter, *canvas->Canvas(), afAnimate, TRect{0, 0, 1, 1});
  CustomApplication.SetProcessMessagesHook(nullptr);
  ASSERT_TRUE(changed);
  // The pending frame 1 is shown at once, then the run starts over at the
  // new speed: 6 ms for the first hundredth, 600 ms for frame 0's delay.
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1, 0, 1}));
  EXPECT_EQ(recorder.Count("start"), 2);
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{12, 512, 518, 1118}));
  EXPECT_EQ(image->CurrentPainter, nullptr);
}

TEST(PainterStop, QuitRequestEndsAnUnthreadedAnimation) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  CustomApplication.Terminate();
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, afAnimate | afLoop | afLoopEndless, *canvas->Canvas());
  EXPECT_TRUE(CustomApplication.Terminated());  // still seen by the program's loop
  CustomApplication.ResetTerminated();
  EXPECT_TRUE(recorder.Painted().empty());
  EXPECT_EQ(recorder.Count("end"), 0);
  TThreadList<TGIFPainter*>::TLocked painters(image->Painters);
  EXPECT_EQ(painters->Count(), 0);
}

TEST(PainterFailure, RaisedAgainIntoTheDrawingCall) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  image->OnBeforeFrame = [](TPersistent*) { throw EInvalidGraphic("broken frame"); };
  auto canvas = MakeCanvas(1, 1, clWhite);
  TGIFPainter* painter = nullptr;
  try {
    image->LaunchPainter(painter, *canvas->Canvas(), afAnimate, TRect{0, 0, 1, 1});
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "broken frame");
  }
  EXPECT_EQ(painter, nullptr);
  EXPECT_EQ(recorder.Count("end"), 0);
  TThreadList<TGIFPainter*>::TLocked painters(image->Painters);
  EXPECT_EQ(painters->Count(), 0);
}
