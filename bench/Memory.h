// Heap use of the benchmark process: every C++ allocation is counted by
// the usable size the allocator gave it.
#pragma once

#include <cstddef>

namespace bench {

std::size_t HeapInUse();
// The most in use at once since the last ResetHeapPeak.
std::size_t HeapPeak();
void ResetHeapPeak();

}  // namespace bench
