#include "platform/classes/Application.h"

#include "platform/classes/Threads.h"

TCustomApplication CustomApplication;

std::function<void()> TCustomApplication::Hook(const std::function<void()>& hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hook;
}

void TCustomApplication::ProcessMessages() {
  if (const auto hook = Hook(processMessages_))
    hook();
  else
    CheckSynchronize();
}

void TCustomApplication::SetProcessMessagesHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  processMessages_ = std::move(hook);
}

void TCustomApplication::WakeMainThread() {
  if (const auto hook = Hook(wakeMainThread_)) hook();
}

void TCustomApplication::SetWakeMainThreadHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakeMainThread_ = std::move(hook);
}
