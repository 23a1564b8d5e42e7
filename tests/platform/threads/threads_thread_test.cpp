/*
 * Follows a thread from its suspended creation to its end: starting, stopping on request, the end
 * handler, freeing and priority. A body runs on its own thread, while OnTerminate is handed to the
 * main thread, so a test must serve the queue through WaitFor or ServeUntil for a thread with a
 * handler to finish. Threads made to free themselves must not be touched through their pointer
 * once they may have ended; those tests watch the freed flag instead.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/threads/threads_support.h"

using ThreadLife = ThreadTest;

TEST_F(ThreadLife, SuspendedThreadRunsOnlyOnceResumed) {
  TTestThread thread([](TTestThread&) {});
  EXPECT_TRUE(thread.Suspended());
  EXPECT_FALSE(thread.ran.load());
  EXPECT_FALSE(thread.Finished());
  thread.Resume();
  thread.Resume();  // a second start does nothing
  thread.WaitFor();
  EXPECT_TRUE(thread.ran.load());
  EXPECT_TRUE(thread.Finished());
  EXPECT_FALSE(thread.Suspended());
}

TEST_F(ThreadLife, ThreadNeverStartedNeverRuns) {
  std::atomic<bool> freed{false};
  std::atomic<bool> ran{false};
  {
    TTestThread thread([&](TTestThread&) { ran.store(true); }, &freed);
    thread.WaitFor();  // nothing to wait for
  }
  EXPECT_TRUE(freed.load());
  EXPECT_FALSE(ran.load());
}

TEST_F(ThreadLife, ThreadTerminatedBeforeItStartsSkipsExecuteButStillEnds) {
  std::atomic<bool> ended{false};
  TTestThread thread([](TTestThread&) {});
  thread.OnTerminate = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &thread);
    EXPECT_TRUE(InMainThread());
    ended.store(true);
  };
  // Terminate comes before Resume, so the thread starts with its stop request already set: the
  // body is skipped, yet the end handler still runs.
  thread.Terminate();
  thread.Resume();
  thread.WaitFor();
  EXPECT_FALSE(thread.ran.load());
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(ended.load());
}

TEST_F(ThreadLife, TerminateEndsACooperativeLoop) {
  TEvent wake(false, false);
  std::atomic<int> rounds{0};
  TTestThread thread([&](TTestThread& self) {
    while (!self.Terminated()) {
      wake.WaitFor(INFINITE);
      ++rounds;
    }
  });
  thread.Resume();
  wake.SetEvent();
  ASSERT_TRUE(ServeUntil([&] { return rounds.load() >= 1; }));
  EXPECT_FALSE(thread.Finished());
  // The request must be set before the event. The other way round, the thread could wake, find
  // Terminated() still false and go back into its endless wait, and WaitFor would never return.
  thread.Terminate();
  wake.SetEvent();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
}

TEST_F(ThreadLife, FreeingARunningThreadStopsItAndWaits) {
  std::atomic<bool> freed{false};
  std::atomic<bool> leftLoop{false};
  auto thread = std::make_unique<TTestThread>(
      [&](TTestThread& self) {
        while (!self.Terminated()) Sleep(1);
        leftLoop.store(true);
      },
      &freed);
  thread->Resume();
  // Waits until Execute has begun. A thread terminated before that skips its body, and leftLoop
  // would stay false.
  ASSERT_TRUE(ServeUntil([&] { return thread->ran.load(); }));
  thread.reset();
  EXPECT_TRUE(leftLoop.load());
  EXPECT_TRUE(freed.load());
}

// What a thread's end runs where, and that nothing it raises leaves it.
TEST_F(ThreadLife, EndHandlerRunsOnTheMainThreadAndFailuresStayInTheThread) {
  struct Case {
    const char* what;
    bool executeRaises, handlerRaises;
  };
  const Case cases[] = {
      {"clean end", false, false},
      {"Execute raises", true, false},
      {"OnTerminate raises", false, true},
      {"both raise", true, true},
  };
  for (const auto& c : cases) {
    std::atomic<bool> freed{false};
    std::atomic<bool> handlerOnMain{false};
    std::exception_ptr kept;
    TTestThread* thread = NewFreeingThread(
        [&](TTestThread& self) {
          if (c.executeRaises) throw EConvertError("bad frame");
        },
        &freed);
    thread->OnTerminate = [&, thread](TPersistent* sender) {
      handlerOnMain.store(InMainThread() && sender == thread);
      // Taken while the thread object still exists. The exception_ptr keeps the exception alive
      // after the thread has freed itself, so it can be rethrown below.
      kept = thread->FatalException();
      // The handler runs inside ServeUntil on the main thread; if this exception got out, it would
      // end the test there.
      if (c.handlerRaises) throw EListError("List index out of bounds (3)");
    };
    thread->Resume();
    ASSERT_TRUE(ServeUntil([&] { return freed.load(); })) << c.what;
    EXPECT_TRUE(handlerOnMain.load()) << c.what;
    if (c.executeRaises) {
      ASSERT_TRUE(kept) << c.what;
      try {
        std::rethrow_exception(kept);
      } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "bad frame");
      } catch (...) {
        ADD_FAILURE() << c.what << ": the kept failure changed class";
      }
    } else {
      EXPECT_FALSE(kept) << c.what;
    }
  }
}

TEST_F(ThreadLife, ThreadThatFreesItselfIsFreedOnItsOwnThread) {
  std::atomic<bool> freed{false};
  std::thread::id ranOn, mainId = std::this_thread::get_id();
  std::atomic<bool> destroyedElsewhere{false};
  struct Probe : TTestThread {
    using TTestThread::TTestThread;
    std::atomic<bool>* elsewhere = nullptr;
    // A derived destructor runs before those of its bases, so this result is stored before
    // TFreedSignal sets freed, and the test can read it as soon as freed is true.
    ~Probe() override { elsewhere->store(!InMainThread()); }
  };
  auto probe = std::make_unique<Probe>([&](TTestThread&) { ranOn = std::this_thread::get_id(); }, &freed);
  probe->elsewhere = &destroyedElsewhere;
  probe->SetFreeOnTerminate(true);
  // The thread may be gone as soon as it is resumed, so elsewhere and the free flag are set
  // beforehand and the pointer is not kept.
  probe.release()->Resume();
  ASSERT_TRUE(ServeUntil([&] { return freed.load(); }));
  EXPECT_TRUE(destroyedElsewhere.load());
  EXPECT_NE(ranOn, mainId);
}

TEST_F(ThreadLife, PriorityReachesTheRunningThread) {
  errno = 0;
  // The values expected below are absolute nice values, and a process without privileges can
  // normally raise its nice value but not lower it again.
  if (getpriority(PRIO_PROCESS, 0) > 0) GTEST_SKIP() << "the tests already run at a lowered priority";
  TEvent lowered(false, false);
  // -100 lies outside the nice range of -20 to 19, so it can only mean "not read yet".
  std::atomic<int> before{-100}, after{-100};
  TTestThread thread([&](TTestThread&) {
    // On Linux a thread id given here yields the nice value of that one thread, not of the whole
    // process.
    before.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
    lowered.WaitFor(5000);
    after.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
  });
  thread.SetPriority(tpLower);
  thread.Resume();
  ASSERT_TRUE(ServeUntil([&] { return before.load() != -100; }));
  thread.SetPriority(tpIdle);
  EXPECT_EQ(thread.Priority(), tpIdle);
  // Set only after the second SetPriority, so the thread's second reading sees 19 (tpIdle) and not
  // 5 (tpLower).
  lowered.SetEvent();
  thread.WaitFor();
  EXPECT_EQ(before.load(), 5);
  EXPECT_EQ(after.load(), 19);
}

TEST_F(ThreadLife, MisuseRaisesEThread) {
  std::atomic<int> raised{0};
  TTestThread thread([&](TTestThread& self) {
    try {
      // A thread that waited for itself would never return, so this raises, as does serving the
      // queue off the main thread below; the two make up the expected count.
      self.WaitFor();
    } catch (const EThread&) {
      ++raised;
    }
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      ++raised;
    }
  });
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(raised.load(), 2);
}
