// The worker pool: parts run once each on the workers, results come back on
// the calling thread in order, and a failure stops the job only after the
// parts already running have ended.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/classes/WorkerPool.h"

namespace {

// Parts that take different times, so that they end out of order.
void Busy(Integer part) {
  std::this_thread::sleep_for(std::chrono::microseconds((part * 7919) % 13 * 150));
}

}  // namespace

TEST(WorkerPool, PartsRunOnceOnTheWorkersAndArriveInOrder) {
  for (unsigned workers : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    TWorkerPool pool(workers);
    EXPECT_EQ(pool.Workers(), workers < 2 ? 0u : workers);
    const Integer count = 40;
    std::vector<std::atomic<int>> runs(count);
    std::vector<std::thread::id> threads(count);
    std::vector<Integer> delivered;
    pool.ForEachInOrder(
        count,
        [&](Integer i) {
          Busy(i);
          threads[size_t(i)] = std::this_thread::get_id();
          ++runs[size_t(i)];
        },
        [&](Integer i) {
          EXPECT_EQ(runs[size_t(i)].load(), 1) << "part " << i << " delivered before its work ended";
          delivered.push_back(i);
        });
    std::vector<Integer> order(count);
    for (Integer i = 0; i < count; ++i) order[size_t(i)] = i;
    EXPECT_EQ(delivered, order);
    bool elsewhere = false;
    for (Integer i = 0; i < count; ++i) {
      EXPECT_EQ(runs[size_t(i)].load(), 1) << "part " << i;
      elsewhere |= threads[size_t(i)] != std::this_thread::get_id();
    }
    // Without workers everything runs on the calling thread.
    EXPECT_EQ(elsewhere, workers >= 2);
  }
}

TEST(WorkerPool, OnePartRunsOnTheCallingThread) {
  TWorkerPool pool(4);
  std::thread::id where;
  int delivered = 0;
  pool.ForEachInOrder(1, [&](Integer) { where = std::this_thread::get_id(); }, [&](Integer) { ++delivered; });
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_EQ(delivered, 1);
  pool.ForEachInOrder(0, [&](Integer) { ADD_FAILURE(); }, [&](Integer) { ADD_FAILURE(); });
}

// A part that raises, or a deliver that raises: what was delivered before
// stays, the exception reaches the caller, and no part is still running
// (or begins) once the call has returned.
TEST(WorkerPool, AFailureStopsTheJobAfterTheRunningPartsEnd) {
  for (bool inWork : {true, false}) {
    SCOPED_TRACE(inWork ? "a part raises" : "a deliver raises");
    TWorkerPool pool(4);
    const Integer count = 200, failing = 17;
    std::atomic<int> running{0}, begun{0};
    std::vector<Integer> delivered;
    try {
      pool.ForEachInOrder(
          count,
          [&](Integer i) {
            ++running;
            ++begun;
            // The parts after the failing one take long, so that the
            // failure is seen while many of them have not begun.
            if (i > failing)
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else
              Busy(i);
            --running;
            if (inWork && i == failing) throw std::runtime_error("part failed");
          },
          [&](Integer i) {
            if (!inWork && i == failing) throw std::runtime_error("deliver failed");
            delivered.push_back(i);
          });
      ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), inWork ? "part failed" : "deliver failed");
    }
    EXPECT_EQ(running.load(), 0);
    const int afterwards = begun.load();
    EXPECT_LT(afterwards, count) << "parts after the failure were dropped";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(begun.load(), afterwards) << "a part began after the call returned";
    EXPECT_EQ(delivered.size(), size_t(failing));
    // The pool serves the next job as before.
    std::atomic<int> sum{0};
    pool.ForEachInOrder(10, [&](Integer i) { sum += i; }, [](Integer) {});
    EXPECT_EQ(sum.load(), 45);
  }
}

TEST(WorkerPool, CallersOnSeveralThreadsShareThePool) {
  TWorkerPool pool(3);
  std::vector<std::thread> callers;
  std::vector<long> sums(4, 0);
  for (size_t c = 0; c < sums.size(); ++c)
    callers.emplace_back([&, c] {
      std::vector<long> values(50);
      pool.ForEachInOrder(
          50, [&](Integer i) { Busy(i); values[size_t(i)] = long(i) * long(c + 1); },
          [&](Integer i) { sums[c] += values[size_t(i)]; });
    });
  for (std::thread& caller : callers) caller.join();
  for (size_t c = 0; c < sums.size(); ++c) EXPECT_EQ(sums[c], 1225L * long(c + 1)) << "caller " << c;
}

TEST(WorkerPool, TheSharedPoolHasAWorkerForEachProcessorTheProgramMayUse) {
  // A thread held to fewer processors than the machine has (as taskset or
  // a container's CPU set holds a program) counts only those.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
  const unsigned processors = TWorkerPool::Processors();
  EXPECT_EQ(processors, allowed.size());
  for (size_t held : {size_t(1), size_t(2)}) {
    if (held > allowed.size()) break;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (size_t i = 0; i < held; ++i) CPU_SET(allowed[i], &fewer);
    std::thread([&] {
      ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
      EXPECT_EQ(TWorkerPool::Processors(), held);
    }).join();
  }
  EXPECT_EQ(TWorkerPool::Shared().Workers(), processors < 2 ? 0u : processors);
  EXPECT_EQ(&TWorkerPool::Shared(), &TWorkerPool::Shared());
}
