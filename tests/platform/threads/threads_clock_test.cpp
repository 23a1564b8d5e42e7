/*
 * Checks the time count, Sleep and event waits on the system clock and on a fake one, which is
 * current while a TClockScope holds it. In its default mode the fake clock moves on by itself when
 * something waits. In TestAdvances mode a waiting thread stays blocked until the test advances the
 * time, so those tests first wait for the thread to be counted as a sleeper.
 */
#include <thread>

#include "platform/threads/threads_support.h"

TEST(SystemClock, CountsMillisecondsAndSleeps) {
  ASSERT_EQ(&CurrentClock(), &SystemClock());
  const Cardinal start = timeGetTime();
  Sleep(0);
  Sleep(2);
  const Cardinal passed = timeGetTime() - start;
  // The bounds are loose on purpose: a count in whole milliseconds may show less than the 2 slept,
  // and a busy machine may take far longer.
  EXPECT_GE(passed, 1u);
  EXPECT_LT(passed, 1000u);
}

TEST(FakeClock, WaitsAdvanceTheTimeInsteadOfWaiting) {
  TFakeClock clock(1000);
  TClockScope scope(clock);
  TEvent event(false, false);
  struct Step {
    const char* what;
    std::function<bool()> run;  // answers whether the wait was satisfied
    bool satisfied;
    Cardinal advance;
  };
  // The steps share one event and one clock, so their order matters. A satisfied wait costs no
  // time and resets the event; one that runs out moves the clock by its full length.
  const Step steps[] = {
      {"sleep 120", [] { Sleep(120); return true; }, true, 120},
      {"sleep 0 only yields", [] { Sleep(0); return true; }, true, 0},
      {"timed wait on an unset event", [&] { return event.WaitFor(36) == wrSignaled; }, false, 36},
      {"zero wait on an unset event", [&] { return event.WaitFor(0) == wrSignaled; }, false, 0},
      {"timed wait on a set event", [&] { event.SetEvent(); return event.WaitFor(12000) == wrSignaled; }, true, 0},
      {"the wait reset the event", [&] { return event.WaitFor(10) == wrSignaled; }, false, 10},
      {"unlimited wait on a set event", [&] { event.SetEvent(); return event.WaitFor(INFINITE) == wrSignaled; }, true, 0},
  };
  for (const auto& step : steps) {
    const Cardinal before = timeGetTime();
    EXPECT_EQ(step.run(), step.satisfied) << step.what;
    EXPECT_EQ(timeGetTime() - before, step.advance) << step.what;
  }
  // Only the sleep and the two waits that ran out count: 1000 + 120 + 36 + 10 = 1166.
  EXPECT_EQ(timeGetTime(), 1000u + 120 + 36 + 10);
}

TEST(FakeClock, TimeWrapsAroundLikeTheSystemCount) {
  TFakeClock clock(0xFFFFFF00u);
  TClockScope scope(clock);
  const Cardinal start = timeGetTime();
  // 0xFFFFFF00 + 0x200 passes 32 bits and leaves 0x100; the unsigned difference from the start is
  // still 0x200.
  Sleep(0x200);
  EXPECT_EQ(timeGetTime(), 0x100u);
  EXPECT_EQ(timeGetTime() - start, 0x200u);
}

TEST(FakeClock, ScopeRestoresThePreviousClock) {
  TFakeClock outer(5), inner(7);
  {
    TClockScope a(outer);
    {
      TClockScope b(inner);
      EXPECT_EQ(timeGetTime(), 7u);
    }
    EXPECT_EQ(timeGetTime(), 5u);
  }
  EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(FakeClock, TestAdvancesReleasesASleeperOnlyAtItsEnd) {
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  std::atomic<Cardinal> wokeAt{0};
  std::thread sleeper([&] {
    Sleep(100);
    wokeAt.store(timeGetTime());
  });
  // Time advanced before the sleep begins would not count towards it: the sleeper would then wait
  // for a later time, and the join below would never return.
  ASSERT_TRUE(ServeUntil([&] { return clock.Sleepers() == 1; }));
  clock.Advance(60);
  EXPECT_EQ(clock.Sleepers(), 1);  // 40 ms still to go
  clock.Advance(40);
  sleeper.join();
  EXPECT_EQ(wokeAt.load(), 100u);
  EXPECT_EQ(clock.Sleepers(), 0);
}

TEST(FakeClock, TestAdvancesEndsATimedWaitBySignalOrByTime) {
  struct Case {
    const char* what;
    bool setEvent;  // else the test advances past the wait's end
    TWaitResult want;
    Cardinal endsAt;
  };
  const Case cases[] = {
      {"the event is set during the wait", true, wrSignaled, 0},
      {"the time runs out", false, wrTimeout, 500},
  };
  for (const auto& c : cases) {
    TFakeClock clock(0, TFakeClockMode::TestAdvances);
    TClockScope scope(clock);
    TEvent event(false, false);
    std::atomic<int> result{-1};
    std::atomic<Cardinal> endedAt{0};
    std::thread waiter([&] {
      result.store(event.WaitFor(500));
      endedAt.store(timeGetTime());
    });
    ASSERT_TRUE(ServeUntil([&] { return clock.Sleepers() == 1; })) << c.what;
    if (c.setEvent) {
      // The time is not advanced here, so the wait must end at 0.
      event.SetEvent();
    } else {
      // One millisecond short of the 500 the wait must still hold; the next one ends it.
      clock.Advance(499);
      EXPECT_EQ(clock.Sleepers(), 1) << c.what;
      clock.Advance(1);
    }
    waiter.join();
    EXPECT_EQ(result.load(), c.want) << c.what;
    EXPECT_EQ(endedAt.load(), c.endsAt) << c.what;
  }
}
