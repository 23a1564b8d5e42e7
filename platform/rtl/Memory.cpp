#include "platform/rtl/Memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

void KeepFreedMemoryForReuse() {
  // Setting the threshold also stops glibc from moving it with every block
  // that it gives back.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

namespace {

constexpr std::size_t kAreaSize = std::size_t(2) << 20;
constexpr std::size_t kLargePicture = std::size_t(1) << 20;
constexpr std::size_t kAlignment = 4096;
// Small areas stay below the size from which the C library maps blocks
// from the kernel one by one (which a program may lower to 64 KiB), so
// that they come from the heap and reuse its freed memory.
constexpr std::size_t kSmallAreaSize = std::size_t(60) << 10;
constexpr std::size_t kSmallAlignment = 16;
thread_local TBlockPacker* current = nullptr;

}  // namespace

void* AllocatePicture(std::size_t size) {
  if (size < kLargePicture) return std::calloc(size == 0 ? 1 : size, 1);
  void* block = nullptr;
  if (posix_memalign(&block, kAreaSize, size) != 0) return nullptr;
  madvise(block, size, MADV_HUGEPAGE);
  std::memset(block, 0, size);
  return block;
}

void* TBlockPacker::Take(std::size_t size, std::shared_ptr<void>& keep) {
  return TakeFrom(large_, (size + kAlignment - 1) & ~(kAlignment - 1), kAreaSize, keep, [] {
    void* area = ::operator new(kAreaSize, std::align_val_t(kAreaSize));
    madvise(area, kAreaSize, MADV_HUGEPAGE);
    return std::shared_ptr<void>(area, [](void* p) { ::operator delete(p, std::align_val_t(kAreaSize)); });
  });
}

void* TBlockPacker::TakeSmall(std::size_t size, std::shared_ptr<void>& keep) {
  size = (size + kSmallAlignment - 1) & ~(kSmallAlignment - 1);
  // An area is given up for a fresh one only when little of it is left,
  // so that areas stay nearly full.
  if (small_.memory != nullptr && kSmallAreaSize - small_.used < size &&
      kSmallAreaSize - small_.used > kSmallAreaSize / 16)
    return nullptr;
  return TakeFrom(small_, size, kSmallAreaSize, keep, [] {
    return std::shared_ptr<void>(::operator new(kSmallAreaSize), [](void* p) { ::operator delete(p); });
  });
}

void* TBlockPacker::TakeFrom(TArea& area, std::size_t size, std::size_t areaSize, std::shared_ptr<void>& keep,
                             std::shared_ptr<void> (*fresh)()) {
  if (area.memory == nullptr || areaSize - area.used < size) {
    area.memory = fresh();
    area.used = 0;
  }
  void* block = static_cast<char*>(area.memory.get()) + area.used;
  area.used += size;
  keep = area.memory;
  return block;
}

TBlockPacker* TBlockPacker::Current() { return current; }

TBlockPacker::TScope::TScope(TBlockPacker& packer) : outer_(current) { current = &packer; }

TBlockPacker::TScope::~TScope() { current = outer_; }
