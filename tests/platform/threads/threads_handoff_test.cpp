/*
 * Tests how a thread has a function run on the main thread: Synchronize queues the call and
 * blocks, and the main thread runs it from CheckSynchronize, ServeUntil, ProcessMessages or a
 * thread's WaitFor. The test body is that main thread, so a queued call makes no progress until
 * the body enters one of these. The tests of abandoned threads and of ProcessMessages use this:
 * they wait for the wake hook, which tells them a call is queued but not yet run. Threads share
 * the test's locals by reference, so a test must see its threads finished or freed before those
 * locals go.
 */
#include <thread>
#include <vector>

#include "platform/threads/threads_support.h"

using Handoff = ThreadTest;

TEST_F(Handoff, SynchronizeRunsOnTheMainThreadAndCarriesFailuresBack) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* caught;  // what the handing thread sees
  };
  const Case cases[] = {
      {"no failure", [] {}, "none"},
      {"list error", [] { throw EListError("List index out of bounds (3)"); }, "EListError: List index out of bounds (3)"},
      {"silent abort", [] { Abort(); }, "EAbort"},
      {"other exception", [] { throw std::runtime_error("disk"); }, "runtime_error: disk"},
  };
  for (const auto& c : cases) {
    std::atomic<bool> ranOnMain{false};
    std::string caught;
    TTestThread thread([&](TTestThread& self) {
      try {
        self.Synchronize([&] {
          ranOnMain.store(InMainThread());
          c.raise();
        });
        // Reached only when Synchronize returned normally, so "none" also proves that nothing was
        // thrown. In the handlers below, the prefix records which one matched, so the comparison
        // checks the exception's class as well as its text.
        caught = "none";
      } catch (const EListError& e) {
        caught = std::string("EListError: ") + e.what();
      } catch (const EAbort&) {
        caught = "EAbort";
      } catch (const std::runtime_error& e) {
        caught = std::string("runtime_error: ") + e.what();
      }
    });
    thread.Resume();
    // WaitFor serves the queue while it waits. A plain join here would hang, as the thread stays
    // blocked in Synchronize until the main thread has run its call.
    thread.WaitFor();
    EXPECT_TRUE(ranOnMain.load()) << c.what;
    EXPECT_EQ(caught, c.caught) << c.what;
  }
}

TEST_F(Handoff, SynchronizeOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  TThread::Synchronize(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
  // False means that nothing was queued: the call ran inside Synchronize itself.
  EXPECT_FALSE(CheckSynchronize());
}

// Calls of several threads run on the main thread one by one, each once and
// in each thread's order; the counter needs no lock of its own.
TEST_F(Handoff, CallsOfManyThreadsRunEachOnceInOrder) {
  constexpr int threads = 4, calls = 50;
  int counter = 0;
  std::vector<std::vector<int>> seen(threads);
  std::vector<std::unique_ptr<TTestThread>> workers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it while earlier workers are
    // already running.
    workers.push_back(std::make_unique<TTestThread>([&, t](TTestThread& self) {
      for (int i = 0; i < calls; ++i)
        self.Synchronize([&, t, i] {
          ++counter;
          seen[t].push_back(i);
        });
    }));
    workers.back()->Resume();
  }
  ASSERT_TRUE(ServeUntil([&] { return counter == threads * calls; }));
  // The 200th call (4 * 50) may have run before its thread has left Synchronize, so the threads
  // are still waited for.
  for (auto& worker : workers) worker->WaitFor();
  for (int t = 0; t < threads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(calls));
    for (int i = 0; i < calls; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

// A handed-over call that waits for another thread keeps serving the queue,
// and reaches that thread's call even though it was queued behind it.
TEST_F(Handoff, NestedWaitServesCallsQueuedWhileItRuns) {
  TEvent firstRunning(true, false);
  std::atomic<bool> secondRan{false};
  bool firstSawSecond = false;
  TTestThread first([&](TTestThread& self) {
    self.Synchronize([&] {
      firstRunning.SetEvent();
      // Runs on the main thread inside first's call, so the queue is served from within a call
      // that is itself being served.
      firstSawSecond = ServeUntil([&] { return secondRan.load(); });
    });
  });
  TTestThread second([&](TTestThread& self) {
    // Holds second back until first's call is running, which guarantees that its own call is
    // queued behind it.
    firstRunning.WaitFor(5000);
    self.Synchronize([&] { secondRan.store(true); });
  });
  first.Resume();
  second.Resume();
  first.WaitFor();
  second.WaitFor();
  EXPECT_TRUE(firstSawSecond);
}

TEST_F(Handoff, AbandonedThreadIsCutOffAndEnds) {
  TEvent queued(false, false);
  // The hook runs on the handing thread once its call is queued, so the test can abandon the
  // thread at exactly that point without serving it.
  CustomApplication.SetWakeMainThreadHook([&] { queued.SetEvent(); });
  std::atomic<bool> freed{false}, pendingRan{false}, laterRan{false}, ended{false}, returned{false};
  TTestThread* thread = NewFreeingThread(
      [&](TTestThread& self) {
        self.Synchronize([&] { pendingRan.store(true); });
        self.Synchronize([&] { laterRan.store(true); });
        returned.store(self.Terminated());
      },
      &freed);
  thread->OnTerminate = [&](TPersistent*) { ended.store(true); };
  thread->Resume();
  ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
  // Abandon returns only after the thread has ended and freed itself, as the check of freed right
  // below shows, so the pointer is dead from here on. Both Synchronize calls came back without
  // running their functions, and the body still reached its last line with Terminated() true.
  thread->Abandon();  // the main thread has not served anything
  EXPECT_TRUE(freed.load());
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(pendingRan.load());
  EXPECT_FALSE(laterRan.load());
  // The call that was cut off is not left in the queue, where it would refer to a thread that is
  // gone.
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_FALSE(ended.load());
}

// Abandoned from inside its own handed-over call: the call completes, the
// thread is handed nothing more and ends once the call has returned.
TEST_F(Handoff, ThreadAbandonedDuringItsOwnCallEndsAfterIt) {
  std::atomic<bool> freed{false}, laterRan{false}, ended{false};
  bool callCompleted = false;
  TTestThread* thread = NewFreeingThread(
      [&](TTestThread& self) {
        self.Synchronize([&] {
          // The thread is blocked on this very call, so Abandon cannot wait for its end here. That
          // is why the test serves the queue until freed is set.
          self.Abandon();
          callCompleted = true;
        });
        // a call handed without naming the thread is still this thread's
        TThread::Synchronize(nullptr, [&] { laterRan.store(true); });
      },
      &freed);
  thread->OnTerminate = [&](TPersistent*) { ended.store(true); };
  thread->Resume();
  ASSERT_TRUE(ServeUntil([&] { return freed.load(); }));
  EXPECT_TRUE(callCompleted);
  EXPECT_FALSE(laterRan.load());
  EXPECT_FALSE(ended.load());
}

TEST_F(Handoff, AbandonedSuspendedThreadNeverRuns) {
  std::atomic<bool> freed{false};
  std::atomic<bool> ran{false};
  TTestThread* freeing = NewFreeingThread([&](TTestThread&) { ran.store(true); }, &freed);
  freeing->Abandon();  // started so that it ends and frees itself
  EXPECT_TRUE(freed.load());

  // This thread does not free itself, so Abandon leaves it suspended instead of starting it.
  TTestThread kept([&](TTestThread&) { ran.store(true); });
  kept.Abandon();
  EXPECT_TRUE(kept.Suspended());
  EXPECT_FALSE(ran.load());
}

TEST_F(Handoff, ProcessMessagesServesTheQueueUnlessAHookIsSet) {
  for (const bool hooked : {false, true}) {
    int hookCalls = 0;
    if (hooked) CustomApplication.SetProcessMessagesHook([&] { ++hookCalls; });
    TEvent queued(false, false);
    CustomApplication.SetWakeMainThreadHook([&] { queued.SetEvent(); });
    std::atomic<bool> ran{false};
    TTestThread thread([&](TTestThread& self) { self.Synchronize([&] { ran.store(true); }); });
    thread.Resume();
    // Without this wait ProcessMessages could run before the call is queued, and the unhooked
    // round would fail by chance.
    ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
    CustomApplication.ProcessMessages();
    EXPECT_EQ(ran.load(), !hooked) << "hooked " << hooked;
    EXPECT_EQ(hookCalls, hooked ? 1 : 0);
    thread.WaitFor();  // serves what the hook left
    EXPECT_TRUE(ran.load());
    // The hook refers to hookCalls, which ends with this round, so it must be removed first.
    CustomApplication.SetProcessMessagesHook(nullptr);
  }
}

TEST_F(Handoff, WakeHookIsCalledFromTheHandingThreadForEveryCall) {
  std::atomic<int> wakes{0};
  // Starts true and is cleared by any wake on the main thread, so one wrong wake out of the three
  // is enough to fail.
  std::atomic<bool> wokenElsewhere{true};
  CustomApplication.SetWakeMainThreadHook([&] {
    ++wakes;
    if (InMainThread()) wokenElsewhere.store(false);
  });
  TTestThread thread([&](TTestThread& self) {
    for (int i = 0; i < 3; ++i) self.Synchronize([] {});
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(wakes.load(), 3);
  EXPECT_TRUE(wokenElsewhere.load());
}

TEST_F(Handoff, QuitRequestStaysUntilReset) {
  EXPECT_FALSE(CustomApplication.Terminated());
  CustomApplication.Terminate();
  CustomApplication.ProcessMessages();
  EXPECT_TRUE(CustomApplication.Terminated());
  CustomApplication.ResetTerminated();
  EXPECT_FALSE(CustomApplication.Terminated());
}
