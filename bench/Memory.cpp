/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * can keep a running total and its peak. The throwing and nothrow forms of new all reach Counted
 * through Allocate, and the forms of delete reach Release. A THeapMeasurement only resets and
 * switches the shared atomics, so memory that code takes from malloc directly is not seen.
 */
#include "bench/Memory.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

namespace {

// Counted only while a measurement runs: outside it, an allocation costs
// what it costs without the benchmark, as the peers' own allocations do.
std::atomic<bool> counting{false};
// Bytes taken since the measurement began, less those given back (which
// may have been taken before it), and the most of that at one time.
std::atomic<std::ptrdiff_t> inUse{0};
std::atomic<std::ptrdiff_t> peak{0};

// Takes the block's usable size, not the size asked for, because Release can learn only the former
// from a bare pointer; the two then cancel exactly.
void* Counted(void* p) {
  if (p == nullptr || !counting.load(std::memory_order_relaxed)) return p;
  const auto size = static_cast<std::ptrdiff_t>(malloc_usable_size(p));
  const std::ptrdiff_t now = inUse.fetch_add(size, std::memory_order_relaxed) + size;
  std::ptrdiff_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once another thread has stored a higher peak:
  // with now 300 and seen 200, a rival's 350 makes seen 350 and nothing is written.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  if (counting.load(std::memory_order_relaxed))
    inUse.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

void* Allocate(std::size_t size, std::size_t alignment) {
  void* p = nullptr;
  // A request for 0 bytes becomes 1, since null means failure to the callers.
  if (alignment <= alignof(std::max_align_t))
    p = std::malloc(size == 0 ? 1 : size);
  else if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0)
    p = nullptr;
  return Counted(p);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

THeapMeasurement::THeapMeasurement() {
  // The totals are cleared before counting starts; the other way round, an allocation on another
  // thread could be wiped out.
  inUse.store(0);
  peak.store(0);
  counting.store(true);
}

THeapMeasurement::~THeapMeasurement() { counting.store(false); }

std::size_t THeapMeasurement::Peak() const {
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(peak.load(), 0));
}

}  // namespace bench

using bench::AllocateOrThrow;

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return bench::Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return bench::Allocate(size, 0); }
void operator delete(void* p) noexcept { bench::Release(p); }
void operator delete[](void* p) noexcept { bench::Release(p); }
void operator delete(void* p, std::size_t) noexcept { bench::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { bench::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench::Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench::Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench::Release(p); }
