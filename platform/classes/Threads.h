// Threads and their meeting points: TThread with its suspended start and its
// end notification on the main thread, the main-thread hand-off
// (Synchronize, served by CheckSynchronize), events, and lists with a lock.
//
// The main thread is the thread that started the program. Other threads hand
// it calls with Synchronize; the main thread runs them when it serves the
// hand-off: in its message loop (the Qt layer serves it when woken through
// CustomApplication) and in every wait that waits for another thread.
// No thread is ever killed: stopping is cooperative (Terminate, Abandon).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/classes/Classes.h"
#include "platform/classes/Clock.h"

PELISKO_EXCEPTION(EThread, Exception);

using TNotifyEvent = std::function<void(TPersistent* Sender)>;
using TThreadMethod = std::function<void()>;

enum TThreadPriority : Byte { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Whether the calling thread is the program's main thread.
bool InMainThread();

// Serves the hand-off on the main thread: runs the calls that other threads
// have queued with Synchronize, as many as were queued when it began, one at
// a time, so that a call may itself serve the queue (a nested wait). When
// nothing is queued it first waits up to `timeout` ms of real time (INFINITE:
// without limit) for a call to arrive or a thread to end; these waits are for
// other threads, not for time, so they never go through the current clock.
// Answers whether a call ran. EThread when called on another thread.
bool CheckSynchronize(Cardinal timeout = 0);

namespace detail {
struct TThreadState;
}

// ---------------------------------------------------------------------------
// TThread: Execute runs on a thread of its own once Resume has started it.
// A thread is always created suspended: started from the base constructor,
// it would run Execute before the derived object exists; a thread meant to
// run at once is resumed right after its creation. A thread that is
// terminated before it starts skips Execute. After Execute the thread counts
// as finished, DoTerminate runs OnTerminate on the main thread, and a thread
// with FreeOnTerminate then frees its object on its own thread. Nothing that
// Execute or OnTerminate raise leaves the thread: what Execute raises is kept
// as FatalException, a failure of OnTerminate is dropped.
// ---------------------------------------------------------------------------
class TThread : public TPersistent {
public:
  TThread();
  // A started thread that does not free itself is terminated and waited for
  // (serving the hand-off when on the main thread). A class whose Execute
  // uses its own fields stops the thread in its own destructor first. A
  // thread that was never started never runs.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread; nothing on one already started.
  void Resume();
  // Whether the thread has not been started yet.
  bool Suspended() const;
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // Execute has returned (or was skipped).
  bool Finished() const { return finished_.load(); }
  // Set before the thread starts; the object is not touched afterwards.
  bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }
  TThreadPriority Priority() const { return priority_.load(); }
  // Applied to the running thread as far as the system lets an ordinary
  // process go (it may lower a thread's priority, but not raise it).
  void SetPriority(TThreadPriority value);
  // What Execute raised, or none.
  std::exception_ptr FatalException() const;

  // Waits until the thread has ended, serving the hand-off when called on
  // the main thread; at once for a thread that was never started. A thread
  // that frees itself may be gone when this returns. EThread on the thread
  // itself.
  void WaitFor();

  // Stops the thread and cuts it off from the main thread: it is terminated,
  // its pending and later Synchronize calls return at once without running,
  // and OnTerminate is not called. Then waits until the thread has ended,
  // except while the main thread is running one of its calls further down
  // the stack: the thread then ends as soon as that call returns, without
  // being handed anything else. A suspended thread that frees itself is
  // started so that it ends. Whatever the thread waits on must have been
  // woken (Terminate does not wake it). A thread that frees itself must be
  // known to be there when this is called (its OnTerminate has not run yet,
  // for instance) and may be gone when this returns.
  void Abandon();

  // Runs `method` on the main thread and waits for it; an exception that it
  // raises is raised again in the caller. On the main thread the method runs
  // at once. A thread that has been abandoned returns at once.
  void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
  // `thread` may be none: the calling thread's TThread, if any, is the one
  // that an Abandon cuts off.
  static void Synchronize(TThread* thread, const TThreadMethod& method);

  // The TThread whose Execute runs on the calling thread, or none.
  static TThread* CurrentThread();

  TNotifyEvent OnTerminate;

protected:
  virtual void Execute() = 0;
  // Runs OnTerminate, when set, on the main thread.
  virtual void DoTerminate();

private:
  static void Run(TThread* self, std::shared_ptr<detail::TThreadState> state);
  static void WaitForEnd(const std::shared_ptr<detail::TThreadState>& state);

  std::shared_ptr<detail::TThreadState> state_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> freeOnTerminate_{false};
  std::atomic<TThreadPriority> priority_{tpNormal};
  std::exception_ptr fatalException_;  // kept with the object, so whoever holds a copy may free it
};

// ---------------------------------------------------------------------------
// TEvent: a manual-reset or auto-reset event. Waits go through the current
// clock, so a fake clock can end a timed wait without real waiting.
// ---------------------------------------------------------------------------
enum TWaitResult { wrSignaled, wrTimeout };

class TEvent {
public:
  TEvent(bool manualReset, bool initialState) : manualReset_(manualReset), signaled_(initialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // Waits up to `timeout` ms (INFINITE: without limit) until the event is
  // set; an auto-reset event is reset by the wait that it releases.
  TWaitResult WaitFor(Cardinal timeout);

private:
  const bool manualReset_;
  bool signaled_;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// ---------------------------------------------------------------------------
// TThreadList: a list behind a re-entrant lock. LockList/UnlockList pair up
// as in the class library; TThreadList::TLocked holds the lock for a scope.
// ---------------------------------------------------------------------------
template <class T>
class TThreadList {
public:
  TList<T>& LockList() {
    mutex_.lock();
    return list_;
  }
  void UnlockList() { mutex_.unlock(); }

  class TLocked {
  public:
    explicit TLocked(TThreadList& list) : owner_(list), list_(list.LockList()) {}
    ~TLocked() { owner_.UnlockList(); }
    TLocked(const TLocked&) = delete;
    TLocked& operator=(const TLocked&) = delete;
    TList<T>& operator*() { return list_; }
    TList<T>* operator->() { return &list_; }

  private:
    TThreadList& owner_;
    TList<T>& list_;
  };

  void Add(T item) {
    TLocked locked(*this);
    locked->Add(std::move(item));
  }
  // Takes the first entry of `item` out of the list, when there is one.
  template <class P>
  void Remove(const P* item) {
    TLocked locked(*this);
    const Integer index = locked->IndexOf(item);
    if (index >= 0) locked->Delete(index);
  }
  void Clear() {
    TLocked locked(*this);
    locked->Clear();
  }

private:
  std::recursive_mutex mutex_;
  TList<T> list_;
};
