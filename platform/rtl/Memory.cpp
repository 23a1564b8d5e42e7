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

}  // namespace

void* AllocatePicture(std::size_t size) {
  if (size < kLargePicture) return std::calloc(size == 0 ? 1 : size, 1);
  void* block = nullptr;
  if (posix_memalign(&block, kAreaSize, size) != 0) return nullptr;
  madvise(block, size, MADV_HUGEPAGE);
  std::memset(block, 0, size);
  return block;
}

namespace {

constexpr std::size_t kAlignment = 4096;
thread_local TBlockPacker* current = nullptr;

}  // namespace

void* TBlockPacker::Take(std::size_t size, std::shared_ptr<void>& keep) {
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (area_ == nullptr || kAreaSize - used_ < size) {
    void* area = ::operator new(kAreaSize, std::align_val_t(kAreaSize));
    madvise(area, kAreaSize, MADV_HUGEPAGE);
    area_ = std::shared_ptr<void>(area, [](void* p) { ::operator delete(p, std::align_val_t(kAreaSize)); });
    used_ = 0;
  }
  void* block = static_cast<char*>(area_.get()) + used_;
  used_ += size;
  keep = area_;
  return block;
}

TBlockPacker* TBlockPacker::Current() { return current; }

TBlockPacker::TScope::TScope(TBlockPacker& packer) : outer_(current) { current = &packer; }

TBlockPacker::TScope::~TScope() { current = outer_; }
