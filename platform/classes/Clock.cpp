#include "platform/classes/Clock.h"

#include <chrono>
#include <thread>

namespace {

class TSystemClock : public TClock {
public:
  Cardinal Now() override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<Cardinal>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }

  void Sleep(Cardinal milliseconds) override {
    if (milliseconds == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                 const std::function<bool()>& ready, Cardinal timeout) override {
    if (timeout == INFINITE) {
      signal.wait(lock, ready);
      return true;
    }
    return signal.wait_for(lock, std::chrono::milliseconds(timeout), ready);
  }
};

TSystemClock systemClock;
std::atomic<TClock*> currentClock{&systemClock};

}  // namespace

TClock& SystemClock() { return systemClock; }

TClock& CurrentClock() { return *currentClock.load(); }

TClock* SetCurrentClock(TClock* clock) { return currentClock.exchange(clock ? clock : &systemClock); }

Cardinal timeGetTime() { return CurrentClock().Now(); }

void Sleep(Cardinal milliseconds) { CurrentClock().Sleep(milliseconds); }

// ---------------------------------------------------------------------------
// TFakeClock
// ---------------------------------------------------------------------------
TFakeClock::TFakeClock(Cardinal start, TFakeClockMode mode) : mode_(mode), time_(start) {}

Cardinal TFakeClock::Now() { return static_cast<Cardinal>(Time()); }

void TFakeClock::Sleep(Cardinal milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (mode_ == TFakeClockMode::WaitsAdvance) {
    Advance(milliseconds);
    return;
  }
  const std::uint64_t end = Time() + milliseconds;
  std::unique_lock<std::mutex> lock(mutex_);
  ++sleepers_;
  advanced_.wait(lock, [&] { return Time() >= end; });
  --sleepers_;
}

bool TFakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                           const std::function<bool()>& ready, Cardinal timeout) {
  if (timeout == INFINITE) {
    signal.wait(lock, ready);
    return true;
  }
  if (ready() || timeout == 0) return ready();
  if (mode_ == TFakeClockMode::WaitsAdvance) {
    Advance(timeout);
    return ready();
  }
  // The waiter sleeps on the caller's signal, which Advance cannot reach,
  // so it looks at the time again every millisecond.
  const std::uint64_t end = Time() + timeout;
  ++sleepers_;
  while (!ready() && Time() < end) signal.wait_for(lock, std::chrono::milliseconds(1));
  --sleepers_;
  return ready();
}

void TFakeClock::Advance(Cardinal milliseconds) {
  time_ += milliseconds;
  // A sleeper counts itself under the mutex before it looks at the time: a
  // count of 0 read after the time moved means every later sleeper sees
  // the new time, and there is nobody to wake.
  if (sleepers_.load() == 0) return;
  { std::lock_guard<std::mutex> lock(mutex_); }
  advanced_.notify_all();
}
