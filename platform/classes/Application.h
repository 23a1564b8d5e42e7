// The headless part of the application object: the message-pump hook, the
// quit request and the hook that wakes the main thread when another thread
// hands it a call. The Qt layer's application sets the hooks (processing its
// events; posting an event that serves the hand-off) and forwards its quit to
// Terminate, so that waits deep inside a drawing call notice it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

class TCustomApplication {
public:
  // Lets pending work run and returns: the hook when one is set, else the
  // calls that other threads have handed to the main thread (CheckSynchronize).
  void ProcessMessages();
  void SetProcessMessagesHook(std::function<void()> hook);

  // The quit request. It stays set once made, so every wait that meets it
  // sees it, however deeply nested; ResetTerminated is for a program that
  // runs its loop again (and for tests).
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  void ResetTerminated() { terminated_.store(false); }

  // Called from any thread when a call has been queued for the main thread.
  void WakeMainThread();
  void SetWakeMainThreadHook(std::function<void()> hook);

private:
  std::function<void()> Hook(const std::function<void()>& hook);

  std::atomic<bool> terminated_{false};
  std::atomic<bool> pumpHooked_{false};  // a message-pump hook is set
  std::mutex mutex_;
  std::function<void()> processMessages_;
  std::function<void()> wakeMainThread_;
};

extern TCustomApplication CustomApplication;
