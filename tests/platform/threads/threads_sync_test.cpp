/*
 * Tests the event and the locked list that threads share; neither needs the main-thread hand-off,
 * so plain std::thread workers are enough. Waits of zero length read an event's state without
 * blocking.
 */
#include <thread>
#include <vector>

#include "platform/threads/threads_support.h"

TEST(Event, ResetKinds) {
  struct Case {
    const char* what;
    bool manualReset, initial;
    // A wait that succeeds clears an auto-reset event, so one set at creation gives wrSignaled and
    // then wrTimeout, while a manual one keeps answering wrSignaled.
    std::vector<TWaitResult> waits;  // successive zero-length waits
  };
  const Case cases[] = {
      {"auto-reset, set at creation", false, true, {wrSignaled, wrTimeout}},
      {"auto-reset, clear at creation", false, false, {wrTimeout}},
      {"manual reset, set at creation", true, true, {wrSignaled, wrSignaled, wrSignaled}},
      {"manual reset, clear at creation", true, false, {wrTimeout}},
  };
  for (const auto& c : cases) {
    TEvent event(c.manualReset, c.initial);
    for (size_t i = 0; i < c.waits.size(); ++i) EXPECT_EQ(event.WaitFor(0), c.waits[i]) << c.what << " wait " << i;
    event.SetEvent();
    EXPECT_EQ(event.WaitFor(0), wrSignaled) << c.what;
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(0), wrTimeout) << c.what;
  }
}

TEST(Event, SetWakesAWaitingThread) {
  TEvent event(false, false);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result.store(event.WaitFor(5000)); });
  // May come before the waiter has begun to wait; the event stays set until a wait takes it, so
  // either order passes.
  event.SetEvent();
  waiter.join();
  EXPECT_EQ(result.load(), wrSignaled);
}

TEST(ThreadList, LockIsReentrantAndGuardsTheList) {
  TThreadList<int> list;
  {
    TList<int>& outer = list.LockList();
    TThreadList<int>::TLocked inner(list);  // the same thread takes it again
    outer.Add(-1);
    inner->Add(-2);
    // Gives back the outer hold only; inner gives back its own at the end of the block. Both must
    // be gone before the workers add, or the joins below would hang.
    list.UnlockList();
  }
  constexpr int threads = 4, adds = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < adds; ++i) list.Add(t * adds + i);
    });
  for (auto& worker : workers) worker.join();
  TThreadList<int>::TLocked locked(list);
  EXPECT_EQ(locked->Count(), 2 + threads * adds);
}

TEST(ThreadList, RemoveTakesOutTheFirstEntryOnly) {
  int a = 1, b = 2;
  TThreadList<int*> list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&a);
  // The list goes from a, b, a to b, a here, and the next call leaves just the last a.
  list.Remove(&a);
  list.Remove(&b);
  list.Remove(&b);  // no longer listed: nothing
  TThreadList<int*>::TLocked locked(list);
  ASSERT_EQ(locked->Count(), 1);
  EXPECT_EQ((*locked)[0], &a);
}
