// The worker pool: one thread per processor the program may use, made on
// first use and kept for the program's life, for computations that split
// into parts of their own (the frames of an image). Workers run plain
// computations only: no painter, no event, nothing that reaches the main
// thread's hand-off.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rtl/SysUtils.h"

class TWorkerPool {
public:
  // A pool of `workers` threads; 0 or 1 makes none, and every job runs on
  // the calling thread.
  explicit TWorkerPool(unsigned workers);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // The program's pool, one worker per processor, or the one a TSharedPool
  // scope names.
  static TWorkerPool& Shared();
  // The processors the calling thread may run on: those of its affinity
  // (taskset, a container's CPU set), or the hardware's when that cannot
  // be read.
  static unsigned Processors();
  unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

  // Runs work(0) ... work(count - 1), on the workers when there are any and
  // more than one part, and calls deliver(i) on the calling thread in index
  // order, each as soon as work(i) has ended. What work(i) raises is raised
  // on the calling thread in place of deliver(i). When a deliver raises, or
  // a work's exception is raised, parts not yet begun are dropped and the
  // call returns only after the running ones have ended.
  void ForEachInOrder(Integer count, const std::function<void(Integer)>& work,
                      const std::function<void(Integer)>& deliver);

  // While it lives, Shared() answers the pool it was given: a computation's
  // one-worker path can then be run, measured and compared with the other.
  class TSharedPool {
  public:
    explicit TSharedPool(TWorkerPool& pool);
    ~TSharedPool();
    TSharedPool(const TSharedPool&) = delete;
    TSharedPool& operator=(const TSharedPool&) = delete;

  private:
    TWorkerPool* previous_;
  };

private:
  struct Job;
  void Serve();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
