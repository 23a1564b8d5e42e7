#include "platform/classes/Threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>

#include "platform/classes/Application.h"

// What a thread shares with its object, the hand-off queue and its waiters;
// it outlives an object that frees itself.
struct detail::TThreadState {
  std::mutex mutex;  // guards started, ended and the fatal exception; Resume holds it while the thread is made
  std::condition_variable changed;
  bool started = false;
  std::atomic<bool> ended{false};
  std::atomic<pid_t> systemId{0};  // while the thread runs
  // Guarded by the hand-off queue's mutex:
  bool cutOff = false;
  Integer runningCalls = 0;  // of its calls that the main thread is running now
};

namespace {

const std::thread::id mainThreadId = std::this_thread::get_id();
thread_local TThread* currentThread = nullptr;

// One call handed to the main thread.
struct THandoff {
  TThreadMethod method;
  std::shared_ptr<detail::TThreadState> owner;  // none for a thread that is no TThread
  std::exception_ptr error;
  bool done = false;
};

// The main thread's queue of handed calls. `mainWake` wakes a main thread
// that waits for a call or for the end of a thread; `generation` counts those
// wake-ups. `callDone` wakes the threads that wait for their calls.
struct THandoffQueue {
  std::mutex mutex;
  std::condition_variable mainWake;
  std::condition_variable callDone;
  std::deque<std::shared_ptr<THandoff>> calls;
  // The count of calls, also readable without the mutex: a look for calls
  // that would not wait finds none without taking it.
  std::atomic<size_t> queued{0};
  std::uint64_t generation = 0;

  void Counted() { queued.store(calls.size(), std::memory_order_release); }

  void WakeMain(std::unique_lock<std::mutex>&) {
    ++generation;
    mainWake.notify_all();
  }

  // Runs the call at the front with the lock released.
  void RunFirst(std::unique_lock<std::mutex>& lock) {
    const std::shared_ptr<THandoff> call = calls.front();
    calls.pop_front();
    Counted();
    if (call->owner) ++call->owner->runningCalls;
    lock.unlock();
    try {
      call->method();
    } catch (...) {
      call->error = std::current_exception();
    }
    lock.lock();
    if (call->owner) --call->owner->runningCalls;
    call->done = true;
    callDone.notify_all();
  }
};

// Never freed: threads that still run while the program ends find it.
THandoffQueue& Handoff() {
  static THandoffQueue* queue = new THandoffQueue;
  return *queue;
}

void ApplyPriority(pid_t systemId, TThreadPriority priority) {
  static const int niceness[] = {19, 10, 5, 0, -5, -10, -20};
  if (systemId != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), niceness[priority]);
}

}  // namespace

bool InMainThread() { return std::this_thread::get_id() == mainThreadId; }

bool CheckSynchronize(Cardinal timeout) {
  if (!InMainThread()) throw EThread("CheckSynchronize called from a thread that is not the main thread");
  THandoffQueue& queue = Handoff();
  if (timeout == 0 && queue.queued.load(std::memory_order_acquire) == 0) return false;
  std::unique_lock<std::mutex> lock(queue.mutex);
  if (queue.calls.empty() && timeout != 0) {
    const std::uint64_t seen = queue.generation;
    SystemClock().WaitUntil(lock, queue.mainWake,
                            [&] { return !queue.calls.empty() || queue.generation != seen; }, timeout);
  }
  bool ran = false;
  for (size_t n = queue.calls.size(); n > 0 && !queue.calls.empty(); --n) {
    queue.RunFirst(lock);
    ran = true;
  }
  return ran;
}

// ---------------------------------------------------------------------------
// TThread
// ---------------------------------------------------------------------------
TThread::TThread() : state_(std::make_shared<detail::TThreadState>()) {}

TThread::~TThread() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // freeing itself at its end
    return;
  }
  Terminate();
  WaitForEnd(state_);
  thread_.join();
}

void TThread::Resume() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->started) return;
  state_->started = true;
  thread_ = std::thread(&TThread::Run, this, state_);
}

bool TThread::Suspended() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return !state_->started;
}

void TThread::SetPriority(TThreadPriority value) {
  priority_.store(value);
  ApplyPriority(state_->systemId.load(), value);
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return fatalException_;
}

TThread* TThread::CurrentThread() { return currentThread; }

void TThread::Run(TThread* self, std::shared_ptr<detail::TThreadState> state) {
  { std::lock_guard<std::mutex> lock(state->mutex); }  // Resume has stored the thread
  currentThread = self;
  state->systemId.store(gettid());
  ApplyPriority(state->systemId.load(), self->Priority());

  if (!self->Terminated()) {
    try {
      self->Execute();
    } catch (...) {
      std::lock_guard<std::mutex> lock(state->mutex);
      self->fatalException_ = std::current_exception();
    }
  }
  self->finished_.store(true);
  try {
    self->DoTerminate();
  } catch (...) {
    // OnTerminate's failure has nowhere to go on this thread
  }
  if (self->FreeOnTerminate()) {
    std::unique_ptr<TThread> owned(self);  // the object goes with its thread
  }

  currentThread = nullptr;
  state->systemId.store(0);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ended.store(true);
  }
  state->changed.notify_all();
  THandoffQueue& queue = Handoff();
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.WakeMain(lock);
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::WaitForEnd(const std::shared_ptr<detail::TThreadState>& state) {
  if (InMainThread()) {
    THandoffQueue& queue = Handoff();
    std::unique_lock<std::mutex> lock(queue.mutex);
    while (!state->ended.load()) {
      if (queue.calls.empty())
        queue.mainWake.wait(lock);
      else
        queue.RunFirst(lock);
    }
    return;
  }
  std::unique_lock<std::mutex> lock(state->mutex);
  state->changed.wait(lock, [&] { return state->ended.load(); });
}

void TThread::WaitFor() {
  if (CurrentThread() == this) throw EThread("A thread cannot wait for itself");
  const std::shared_ptr<detail::TThreadState> state = state_;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->started) return;
  }
  const bool freesItself = FreeOnTerminate();
  WaitForEnd(state);
  if (!freesItself && thread_.joinable()) thread_.join();
}

void TThread::Abandon() {
  // A thread that frees itself may be gone as soon as it is cut off, so
  // everything needed from the object is read first.
  const std::shared_ptr<detail::TThreadState> state = state_;
  const bool freesItself = FreeOnTerminate();
  const bool onItsOwnThread = CurrentThread() == this;
  Terminate();
  bool callRunning;
  {
    THandoffQueue& queue = Handoff();
    std::lock_guard<std::mutex> lock(queue.mutex);
    state->cutOff = true;
    for (auto it = queue.calls.begin(); it != queue.calls.end();) {
      if ((*it)->owner == state) {
        (*it)->done = true;
        it = queue.calls.erase(it);
        queue.Counted();
      } else {
        ++it;
      }
    }
    queue.callDone.notify_all();
    callRunning = state->runningCalls > 0;
  }
  bool started;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    started = state->started;
  }
  if (!started) {
    if (!freesItself) return;  // it never runs; its owner frees it
    Resume();                  // not started, so still here
  }
  if (callRunning || onItsOwnThread) return;
  WaitForEnd(state);
}

void TThread::Synchronize(TThread* thread, const TThreadMethod& method) {
  if (InMainThread()) {
    method();
    return;
  }
  if (!thread) thread = CurrentThread();
  auto call = std::make_shared<THandoff>();
  call->method = method;
  if (thread) call->owner = thread->state_;

  THandoffQueue& queue = Handoff();
  {
    std::unique_lock<std::mutex> lock(queue.mutex);
    if (call->owner && call->owner->cutOff) return;
    queue.calls.push_back(call);
    queue.Counted();
    queue.WakeMain(lock);
  }
  CustomApplication.WakeMainThread();
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.callDone.wait(lock, [&] { return call->done; });
  if (call->error) std::rethrow_exception(call->error);
}

// ---------------------------------------------------------------------------
// TEvent
// ---------------------------------------------------------------------------
void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signaled_ = true;
  }
  changed_.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

TWaitResult TEvent::WaitFor(Cardinal timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!CurrentClock().WaitUntil(lock, changed_, [this] { return signaled_; }, timeout)) return wrTimeout;
  if (!manualReset_) signaled_ = false;
  return wrSignaled;
}
