#include "platform/classes/WorkerPool.h"

#include <sched.h>

#include <exception>

// One ForEachInOrder call. Its mutex guards everything but the constants.
struct TWorkerPool::Job {
  Integer count = 0;
  const std::function<void(Integer)>* work = nullptr;
  std::mutex lock;
  std::condition_variable ended;
  Integer next = 0;      // the first part not yet begun
  Integer running = 0;   // parts begun and not yet ended
  bool dropped = false;  // no more parts begin
  std::vector<bool> done;
  std::vector<std::exception_ptr> errors;
};

TWorkerPool::TWorkerPool(unsigned workers) {
  if (workers < 2) return;
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

namespace {
std::atomic<TWorkerPool*> chosenPool{nullptr};
}

TWorkerPool& TWorkerPool::Shared() {
  if (TWorkerPool* chosen = chosenPool.load()) return *chosen;
  static TWorkerPool pool(Processors());
  return pool;
}

unsigned TWorkerPool::Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

TWorkerPool::TSharedPool::TSharedPool(TWorkerPool& pool) : previous_(chosenPool.exchange(&pool)) {}

TWorkerPool::TSharedPool::~TSharedPool() { chosenPool.store(previous_); }

void TWorkerPool::Serve() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = jobs_.front();
    }
    for (;;) {
      Integer part = 0;
      {
        std::lock_guard<std::mutex> guard(job->lock);
        if (job->dropped || job->next >= job->count) break;
        part = job->next++;
        ++job->running;
      }
      std::exception_ptr error;
      try {
        (*job->work)(part);
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> guard(job->lock);
        --job->running;
        job->done[size_t(part)] = true;
        job->errors[size_t(part)] = std::move(error);
      }
      job->ended.notify_all();
    }
    // Every part has begun: the job leaves the queue.
    std::lock_guard<std::mutex> guard(lock_);
    if (!jobs_.empty() && jobs_.front() == job) jobs_.pop_front();
  }
}

void TWorkerPool::ForEachInOrder(Integer count, const std::function<void(Integer)>& work,
                                 const std::function<void(Integer)>& deliver) {
  if (count <= 1 || threads_.empty()) {
    for (Integer i = 0; i < count; ++i) {
      work(i);
      deliver(i);
    }
    return;
  }
  auto job = std::make_shared<Job>();
  job->count = count;
  job->work = &work;
  job->done.assign(size_t(count), false);
  job->errors.assign(size_t(count), nullptr);
  {
    std::lock_guard<std::mutex> guard(lock_);
    jobs_.push_back(job);
  }
  wake_.notify_all();
  // Drops the parts not yet begun and waits for the running ones; the job
  // leaves the queue, so no worker ever calls `work` after this returns.
  auto finish = [&] {
    {
      std::unique_lock<std::mutex> guard(job->lock);
      job->dropped = true;
      job->ended.wait(guard, [&] { return job->running == 0; });
      // The exceptions go on this thread, which may hold them still; the
      // job itself may end on a worker.
      job->errors.clear();
    }
    std::lock_guard<std::mutex> guard(lock_);
    for (auto at = jobs_.begin(); at != jobs_.end(); ++at)
      if (*at == job) {
        jobs_.erase(at);
        break;
      }
  };
  try {
    for (Integer i = 0; i < count; ++i) {
      std::exception_ptr error;
      {
        std::unique_lock<std::mutex> guard(job->lock);
        job->ended.wait(guard, [&] { return bool(job->done[size_t(i)]); });
        error = job->errors[size_t(i)];
      }
      if (error) std::rethrow_exception(error);
      deliver(i);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}
