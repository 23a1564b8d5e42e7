// The unthreaded painter's timing, passes and events on a fake clock
// (the timing and loop-count tables of both kinds: painter/).
#include <gtest/gtest.h>

#include "gif/painter_support.h"
#include "platform/classes/Application.h"

using namespace paintertest;

// At normal speed a hundredth lasts 12 ms here. The first frame comes at 1000 + 12 = 1012, and a
// delay of 10 puts 10 x 12 = 120 ms between frames, which gives 1132 and 1252.
TEST(PainterTiming, FirstFrameAfterOneHundredth) {
  TFakeClock clock(1000);
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = 10}, {.delay = 10}, {.delay = 10}});
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, *canvas->Canvas(), afAnimate);
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{1012, 1132, 1252}));
}

TEST(PainterTiming, HalfOfTheOverheadComesOffTheNextWait) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{.delay = 10}, {.delay = 10}, {.delay = 10}});
  Recorder recorder;
  // Attach has to come before the assignment below, which replaces its OnAfterFrame handler; in
  // the other order Attach would wipe out the slow handler.
  recorder.Attach(*image);
  // Every painted frame takes 40 ms of handler time.
  image->OnAfterFrame = [&](TPersistent* sender) {
    recorder.Note("after")(sender);
    // The event is noted before the clock moves, so its entry carries the time without these 40
    // ms.
    clock.Advance(40);
  };
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, *canvas->Canvas(), afAnimate);
  // 12, then 40 + (120 - 20) later, twice.
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{12, 152, 292}));
}

// A frame of no size cuts the pass short: frame 1 is not painted and frame 2 behind it is not
// reached. Loop count 2 gives two passes here, and each paints frame 0 alone.
TEST(PainterPasses, EmptyFrameEndsEachPass) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(2, 1, {{.loop = 2}, {}, {}});
  image->Images->FrameAt(1)->SetPlacement(0, 0, 0, 0);
  Recorder recorder;
  recorder.Attach(*image);
  auto canvas = MakeCanvas(2, 1, clWhite);
  Play(*image, *canvas->Canvas(), afAnimate | afLoop);
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 0}));
}

// A handler that writes ActiveFrame names the frame to paint next: after frame 1 it sets 0, and
// painting goes on at 0, not at 1. The entry is noted before the write, so it still says 1.
TEST(PainterPasses, AfterFrameHandlerChoosesTheNextFrame) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  image->OnAfterFrame = [&](TPersistent* sender) {
    recorder.Note("after")(sender);
    auto* painter = static_cast<TGIFPainter*>(sender);
    // The comparison with exactly 2 rewinds once; with >= 2 the painter would be sent back to
    // frame 0 after every further frame and the run would not end.
    if (recorder.Count("after") == 2) painter->ActiveFrame = 0;
  };
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, *canvas->Canvas(), afAnimate);
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1, 0, 1, 2}));
  ASSERT_FALSE(recorder.entries.empty());
  EXPECT_EQ(recorder.entries.front().event, "start");
  EXPECT_EQ(recorder.entries.front().frame, 0);
  EXPECT_EQ(recorder.entries.back().event, "end");
  // ActiveFrame is already -1 when the end event is sent, so a handler must not use it as an index
  // there.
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
  // The hook is called again and again, so the flag lets the speed change through once. Frame 0 is
  // shown at 12, which makes 512 the point 500 ms into the wait.
  CustomApplication.SetProcessMessagesHook([&] {
    if (!changed && recorder.Count("after") == 1 && clock.Now() >= 512) {
      changed = true;
      image->ChangeAnimationSpeed(200);
    }
  });
  image->LaunchPainter(image->CurrentPainter, *canvas->Canvas(), afAnimate, TRect{0, 0, 1, 1});
  // The hook holds references to locals of this test and CustomApplication outlives them, so it is
  // taken out before the test can return.
  CustomApplication.SetProcessMessagesHook(nullptr);
  ASSERT_TRUE(changed);
  // The pending frame 1 is shown at once, then the run starts over at the
  // new speed: 6 ms for the first hundredth, 600 ms for frame 0's delay.
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1, 0, 1}));
  EXPECT_EQ(recorder.Count("start"), 2);
  EXPECT_EQ(recorder.Shown(), (std::vector<Cardinal>{12, 512, 518, 1118}));
  EXPECT_EQ(image->CurrentPainter, nullptr);
}

// Played endlessly, this animation would keep Play from returning if the painter ignored the quit
// request. It stops before the first frame and sends no end event.
TEST(PainterStop, QuitRequestEndsAnUnthreadedAnimation) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(1, 1, {{}, {}});
  Recorder recorder;
  recorder.Attach(*image);
  CustomApplication.Terminate();
  auto canvas = MakeCanvas(1, 1, clWhite);
  Play(*image, *canvas->Canvas(), afAnimate | afLoop | afLoopEndless);
  EXPECT_TRUE(CustomApplication.Terminated());  // still seen by the program's loop
  // The request is program-wide state and would end the animations of later tests. The check above
  // is an EXPECT, so its failure does not return past this line.
  CustomApplication.ResetTerminated();
  EXPECT_TRUE(recorder.Painted().empty());
  EXPECT_EQ(recorder.Count("end"), 0);
  TThreadList<TGIFPainter*>::TLocked painters(image->Painters);
  EXPECT_EQ(painters->Count(), 0);
}

// An unthreaded run happens inside LaunchPainter, so a handler's exception leaves through that
// call. The caller's painter variable stays null and the image's list keeps no entry for the
// failed painter.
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
    // Reports a swallowed exception, which would otherwise just skip the catch block.
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "broken frame");
  }
  EXPECT_EQ(painter, nullptr);
  EXPECT_EQ(recorder.Count("end"), 0);
  TThreadList<TGIFPainter*>::TLocked painters(image->Painters);
  EXPECT_EQ(painters->Count(), 0);
}
