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

// A block of at least `size` bytes, aligned as operator new aligns; raises
// std::bad_alloc when there is no memory.
void* Allocate(std::size_t size);
// Gives back a block from Allocate with the same size; none does nothing.
void Release(void* block, std::size_t size) noexcept;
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
