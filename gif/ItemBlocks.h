// Storage for the small objects that every frame makes and frees (the frame
// itself, its extensions). Each thread keeps the blocks it frees, a bounded
// number of each size, and hands them out again first, so copying and
// freeing images of many frames does not take the heap's locks for each
// object. A block may be freed on another thread than the one that made it;
// it then serves the thread that freed it. A thread that ends gives its kept
// blocks back to the heap.
#pragma once

#include <cstddef>

namespace itemblocks {

// Under AddressSanitizer every block goes back to the heap, so that a use
// after freeing is still found.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool KeepsBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool KeepsBlocks = false;
#else
inline constexpr bool KeepsBlocks = true;
#endif
#else
inline constexpr bool KeepsBlocks = true;
#endif
// A thread keeps at most this many blocks of one size step (a megabyte for
// the largest step, about 9 MB if every step were full): enough for an image
// of a thousand frames to be freed and copied again without the heap.
inline constexpr std::size_t KeptPerSize = 1024;

namespace detail {

// Sizes are kept in classes of kStep bytes up to kLargest; larger objects
// go to the heap directly.
inline constexpr std::size_t kStep = 64;
inline constexpr std::size_t kClasses = 16;
inline constexpr std::size_t kLargest = kStep * kClasses;

struct Block {
  Block* next;
};

// Plain data, so that reaching it costs no check of its construction and it
// is still there while the thread's other objects are freed at its end.
struct Kept {
  Block* first[kClasses];
  std::size_t count[kClasses];
  // Unarmed until the thread keeps its first block and its drain is made,
  // which empties this when the thread ends; closed from then on, when
  // blocks go to the heap.
  enum State : unsigned char { unarmed, armed, closed } state;
};

extern thread_local constinit Kept kept;

constexpr std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

// Puts a freed block of class c first among the thread's kept ones.
inline void Keep(void* block, std::size_t c) noexcept {
  auto* freed = static_cast<Block*>(block);
  freed->next = kept.first[c];
  kept.first[c] = freed;
  ++kept.count[c];
}

// The ways that leave the thread's kept blocks alone, or arm their drain.
void* AllocateFromHeap(std::size_t size);
void ReleaseOtherwise(void* block, std::size_t size) noexcept;

}  // namespace detail

// A block of at least `size` bytes, aligned as operator new aligns; raises
// std::bad_alloc when there is no memory.
inline void* Allocate(std::size_t size) {
  if (KeepsBlocks && size <= detail::kLargest) {
    detail::Kept& kept = detail::kept;
    const std::size_t c = detail::ClassOf(size);
    if (detail::Block* block = kept.first[c]) {
      kept.first[c] = block->next;
      --kept.count[c];
      return block;
    }
  }
  return detail::AllocateFromHeap(size);
}

// Gives back a block from Allocate with the same size; none does nothing.
inline void Release(void* block, std::size_t size) noexcept {
  if (KeepsBlocks && block != nullptr && size <= detail::kLargest) {
    detail::Kept& kept = detail::kept;
    const std::size_t c = detail::ClassOf(size);
    if (kept.state == detail::Kept::armed && kept.count[c] < KeptPerSize) {
      detail::Keep(block, c);
      return;
    }
  }
  detail::ReleaseOtherwise(block, size);
}

// The blocks the calling thread keeps for the given size (the blocks of one
// size serve every size of its 64-byte step).
std::size_t KeptFor(std::size_t size) noexcept;

// An allocator over these blocks, for the small lists a frame keeps.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { Release(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace itemblocks
