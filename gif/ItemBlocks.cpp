#include "gif/ItemBlocks.h"

#include <new>

namespace itemblocks {

namespace detail {

thread_local constinit Kept kept{};

}  // namespace detail

namespace {

using detail::Block;
using detail::ClassOf;
using detail::kClasses;
using detail::kept;
using detail::kLargest;
using detail::kStep;
using detail::Kept;

void Empty(Kept& blocks) noexcept {
  for (std::size_t c = 0; c < kClasses; ++c) {
    while (Block* block = blocks.first[c]) {
      blocks.first[c] = block->next;
      ::operator delete(block);
    }
    blocks.count[c] = 0;
  }
}

// Gives the thread's kept blocks back to the heap when the thread ends.
struct Drain {
  bool made = false;
  ~Drain() {
    kept.state = Kept::closed;
    Empty(kept);
  }
};

thread_local Drain drain;

}  // namespace

namespace detail {

void* AllocateFromHeap(std::size_t size) {
  // A kept size takes its whole step, so that the block serves every size of it later.
  if (!KeepsBlocks || size > kLargest) return ::operator new(size);
  return ::operator new((ClassOf(size) + 1) * kStep);
}

void ReleaseOtherwise(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  const std::size_t c = ClassOf(size);
  if (!KeepsBlocks || size > kLargest || kept.state == Kept::closed || kept.count[c] >= KeptPerSize) {
    ::operator delete(block);
    return;
  }
  // The thread's first kept block: its drain is made now.
  drain.made = true;
  kept.state = Kept::armed;
  Keep(block, c);
}

}  // namespace detail

std::size_t KeptFor(std::size_t size) noexcept {
  return size > kLargest ? 0 : kept.count[ClassOf(size)];
}

}  // namespace itemblocks
