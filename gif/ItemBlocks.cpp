#include "gif/ItemBlocks.h"

#include <new>

namespace itemblocks {

namespace {

// Sizes are kept in classes of kStep bytes up to kLargest; larger objects
// go to the heap directly.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 16;
constexpr std::size_t kLargest = kStep * kClasses;

struct Block {
  Block* next;
};

// Plain data, so that reaching it costs no check of its construction and it
// is still there while the thread's other objects are freed at its end.
struct Kept {
  Block* first[kClasses];
  std::size_t count[kClasses];
  bool armed;   // the thread's Drain is made and will empty this
  bool closed;  // the thread is ending: blocks go to the heap
};

thread_local constinit Kept kept{};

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
    kept.closed = true;
    Empty(kept);
  }
};

thread_local Drain drain;

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

}  // namespace

void* Allocate(std::size_t size) {
  if (!KeepsBlocks || size > kLargest) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  if (Block* block = kept.first[c]) {
    kept.first[c] = block->next;
    --kept.count[c];
    return block;
  }
  return ::operator new((c + 1) * kStep);
}

void Release(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  const std::size_t c = ClassOf(size);
  if (!KeepsBlocks || size > kLargest || kept.closed || kept.count[c] >= KeptPerSize) {
    ::operator delete(block);
    return;
  }
  if (!kept.armed) {
    drain.made = true;
    kept.armed = true;
  }
  auto* freed = static_cast<Block*>(block);
  freed->next = kept.first[c];
  kept.first[c] = freed;
  ++kept.count[c];
}

std::size_t KeptFor(std::size_t size) noexcept {
  return size > kLargest ? 0 : kept.count[ClassOf(size)];
}

}  // namespace itemblocks
