/*
 * Runs pending work and main-thread wake-ups through replaceable hooks guarded by one mutex.
 */
#include "platform/classes/Application.h"

#include "platform/classes/Threads.h"

TCustomApplication CustomApplication;

// Returns a copy, so the caller runs the hook unlocked and the hook may replace itself without
// deadlock.
std::function<void()> TCustomApplication::Hook(const std::function<void()>& hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hook;
}

void TCustomApplication::ProcessMessages() {
  std::function<void()> hook;
  // The flag spares the lock while no hook is set; the copy is tested again because the hook may
  // be cleared in between.
  if (pumpHooked_.load(std::memory_order_acquire)) hook = Hook(processMessages_);
  if (hook)
    hook();
  else
    CheckSynchronize();
}

void TCustomApplication::SetProcessMessagesHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  processMessages_ = std::move(hook);
  pumpHooked_.store(static_cast<bool>(processMessages_), std::memory_order_release);
}

void TCustomApplication::WakeMainThread() {
  if (const auto hook = Hook(wakeMainThread_)) hook();
}

void TCustomApplication::SetWakeMainThreadHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakeMainThread_ = std::move(hook);
}
