// The system clock (timeGetTime) and Sleep, and the current clock through
// which every timed wait of the platform goes, so that a test can put a fake
// clock in place of the system's and run animations without real waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/rtl/SysUtils.h"

// A timeout without limit.
inline constexpr Cardinal INFINITE = 0xFFFFFFFF;

class TClock {
public:
  virtual ~TClock() = default;
  // Milliseconds since an arbitrary start; the count wraps around after
  // 2^32 ms, so differences are taken in Cardinal arithmetic.
  virtual Cardinal Now() = 0;
  // Sleep(0) gives up the rest of the time slice and nothing else.
  virtual void Sleep(Cardinal milliseconds) = 0;
  // Waits on `signal`, whose mutex `lock` holds, until `ready` answers true
  // or `timeout` milliseconds have passed (INFINITE: without limit). Whoever
  // makes `ready` true notifies `signal` under that mutex. Answers `ready`.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                         const std::function<bool()>& ready, Cardinal timeout) = 0;
};

// The machine's monotonic clock.
TClock& SystemClock();
// The clock that timeGetTime, Sleep and the event waits use.
TClock& CurrentClock();
// Installs `clock` (nullptr: the system clock) and answers the one it replaces.
TClock* SetCurrentClock(TClock* clock);

// Installs a clock for the lifetime of the scope.
class TClockScope {
public:
  explicit TClockScope(TClock& clock) : previous_(SetCurrentClock(&clock)) {}
  ~TClockScope() { SetCurrentClock(previous_); }
  TClockScope(const TClockScope&) = delete;
  TClockScope& operator=(const TClockScope&) = delete;

private:
  TClock* previous_;
};

// The current clock's time and sleep.
Cardinal timeGetTime();
void Sleep(Cardinal milliseconds);

// ---------------------------------------------------------------------------
// TFakeClock: time that moves only when told.
//   WaitsAdvance: a sleep or a timed wait that is not satisfied at once moves
//     the time forward by its whole length and returns without waiting.
//   TestAdvances: sleeps and timed waits block until Advance has moved the
//     time past their end (or, for a wait, until it is satisfied).
// In both modes a wait without limit blocks until it is satisfied.
// ---------------------------------------------------------------------------
enum class TFakeClockMode { WaitsAdvance, TestAdvances };

class TFakeClock : public TClock {
public:
  explicit TFakeClock(Cardinal start = 0, TFakeClockMode mode = TFakeClockMode::WaitsAdvance);

  Cardinal Now() override;
  void Sleep(Cardinal milliseconds) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                 const std::function<bool()>& ready, Cardinal timeout) override;

  // Moves the time forward and releases the sleeps and waits that end by then.
  void Advance(Cardinal milliseconds);
  // The number of threads blocked in a timed sleep or wait of this clock
  // (TestAdvances), so that a test can advance once a thread is waiting.
  Integer Sleepers() const { return sleepers_.load(); }

private:
  std::uint64_t Time() const { return time_.load(); }

  const TFakeClockMode mode_;
  std::atomic<std::uint64_t> time_;
  std::atomic<Integer> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable advanced_;
};
