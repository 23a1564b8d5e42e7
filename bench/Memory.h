// Heap use of the benchmark process, measured over a stretch of it.
#pragma once

#include <cstddef>

namespace bench {

// Heap use while one lives: every C++ allocation made meanwhile, on any
// thread, is counted by the usable size the allocator gave it, less what is
// given back. One at a time.
class THeapMeasurement {
public:
  THeapMeasurement();
  ~THeapMeasurement();
  THeapMeasurement(const THeapMeasurement&) = delete;
  THeapMeasurement& operator=(const THeapMeasurement&) = delete;

  // The most in use at once beyond what was in use at the start.
  std::size_t Peak() const;
};

}  // namespace bench
