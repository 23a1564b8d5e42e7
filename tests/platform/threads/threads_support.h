// Helpers of the thread tests: a bounded wait that serves the hand-off, and
// a thread whose Execute is a function.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "platform/classes/Application.h"
#include "platform/classes/Threads.h"

// Serves the main-thread hand-off until done() answers true or `limitMs` of
// real time have passed; answers done().
inline bool ServeUntil(const std::function<bool()>& done, int limitMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    CheckSynchronize(10);
  }
  return true;
}

// Sets a flag when destroyed; as the first base of a thread it goes last,
// once the whole thread object is gone.
struct TFreedSignal {
  std::atomic<bool>* freed;
  ~TFreedSignal() {
    if (freed) freed->store(true);
  }
};

class TTestThread : private TFreedSignal, public TThread {
public:
  using TBody = std::function<void(TTestThread& self)>;
  // `freed`, when given, is set when the object has been destroyed.
  explicit TTestThread(TBody body, std::atomic<bool>* freed = nullptr)
      : TFreedSignal{freed}, body_(std::move(body)) {}
  ~TTestThread() override {
    if (CurrentThread() != this) {
      Terminate();
      WaitFor();
    }
  }

  std::atomic<bool> ran{false};

protected:
  void Execute() override {
    ran.store(true);
    body_(*this);
  }

private:
  TBody body_;
};

// Makes a suspended thread that frees itself when it ends; it belongs to
// itself from here on.
inline TTestThread* NewFreeingThread(TTestThread::TBody body, std::atomic<bool>* freed) {
  auto thread = std::make_unique<TTestThread>(std::move(body), freed);
  thread->SetFreeOnTerminate(true);
  return thread.release();
}

// Leaves the application object as a test found it.
class ThreadTest : public ::testing::Test {
protected:
  void TearDown() override {
    CustomApplication.SetProcessMessagesHook(nullptr);
    CustomApplication.SetWakeMainThreadHook(nullptr);
    CustomApplication.ResetTerminated();
    while (CheckSynchronize()) {
    }
  }
};
