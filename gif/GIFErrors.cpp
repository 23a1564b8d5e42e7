/*
 * Raises the library's exceptions and holds the process-wide pixel budget, a single atomic that
 * overrides a default worked out from physical memory.
 */
#include "gif/GIFErrors.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

void RaiseGIFError(const std::string& message) { throw GIFException(message); }

void CheckImageSize(Int64 width, Int64 height) {
  // Two negative sides would give a positive product, so the signs are tested separately.
  if (width < 0 || height < 0 || width * height > MaxImagePixels)
    RaiseGIFError(Format("%s (%d x %d)", gifmsg::ImageTooLarge, width, height));
}

namespace {

std::atomic<Int64> loadBudget{0};

Int64 DefaultLoadBudget() {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  return Int64(1) << 24;
#else
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return LoadBudgetCap;
  // With 512 MiB of memory, the quarter is 2^27 and is raised to 2^28.
  return std::max(std::min(Int64(pages) * pageSize / 4, LoadBudgetCap), MaxImagePixels);
#endif
}

}  // namespace

Int64 MaxLoadedPixels() {
  const Int64 set = loadBudget.load(std::memory_order_relaxed);
  if (set > 0) return set;
  // Computed once, on the first call that finds no budget set.
  static const Int64 fallback = DefaultLoadBudget();
  return fallback;
}

// Negative values become 0, which MaxLoadedPixels reads as unset.
void SetMaxLoadedPixels(Int64 pixels) { loadBudget.store(std::max<Int64>(pixels, 0), std::memory_order_relaxed); }

Int64 MaxUnfilledPixels() { return MaxLoadedPixels() / 16; }
