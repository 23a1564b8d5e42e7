// How a program's freed memory is kept, and blocks packed into shared areas.
#pragma once

#include <cstddef>
#include <memory>

// The programs make and free pictures of a megabyte or more for every frame
// (a video's frames, a large animation's bitmaps). By default the C library
// gives such blocks back to the system at once and the next frame's block
// comes back as fresh pages that the kernel must zero, which costs more than
// the frame's own work on many threads. After this call blocks of up to
// 16 MiB are kept on the heap for reuse, and up to 64 MiB of free memory at
// its top stay with the program. Called at the start of a program's main.
void KeepFreedMemoryForReuse();

// A zeroed block of `size` bytes for one picture, freed with std::free.
// Blocks of a megabyte or more start on a 2 MiB boundary and ask the
// kernel for huge pages: a fresh page-sized picture is then touched in a
// few faults instead of one for every 4 KiB. Null when memory is short.
void* AllocatePicture(std::size_t size);

// Blocks for many small pictures made one after another (the frames of one
// file being read), taken in turn from areas of 2 MiB that ask the kernel
// for huge pages: fresh memory then arrives in a few large pieces instead
// of one fault for every 4 KiB, and the blocks of one area lie together.
// Small blocks (a small frame's pixels and its image data) are taken in
// turn from areas of the heap instead, so that a file of many small frames
// costs the heap a few blocks rather than two for every frame.
// Each block lives as long as the owner the caller gives it, independently
// of the others; an area goes when its last block goes. The blocks of a
// packer are taken on one thread.
class TBlockPacker {
public:
  // Blocks larger than this are not packed.
  static constexpr std::size_t kLargest = std::size_t(256) << 10;
  // Blocks up to this size are small.
  static constexpr std::size_t kSmallLargest = std::size_t(16) << 10;

  TBlockPacker() = default;
  TBlockPacker(const TBlockPacker&) = delete;
  TBlockPacker& operator=(const TBlockPacker&) = delete;

  // A block of `size` bytes (at most kLargest) on a page boundary, and what
  // keeps its area: the block may be used while `keep` or a copy of it
  // lives.
  void* Take(std::size_t size, std::shared_ptr<void>& keep);
  // The same for a small block (at most kSmallLargest), on a 16-byte
  // boundary; none when it does not fit into what is left of the current
  // area and that is too much to give up: the caller then takes the block
  // from the heap itself. Less than a sixteenth of an area goes unused.
  void* TakeSmall(std::size_t size, std::shared_ptr<void>& keep);

  // The packer of the thread's current scope, or none.
  static TBlockPacker* Current();
  // Makes a packer current on this thread for its lifetime; scopes nest.
  class TScope {
  public:
    explicit TScope(TBlockPacker& packer);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

  private:
    TBlockPacker* outer_;
  };

private:
  // An area and how much of it is taken.
  struct TArea {
    std::shared_ptr<void> memory;
    std::size_t used = 0;
  };
  // A block of `size` bytes (already rounded) from the area, which a fresh
  // one replaces when it has no room left.
  static void* TakeFrom(TArea& area, std::size_t size, std::size_t areaSize, std::shared_ptr<void>& keep,
                        std::shared_ptr<void> (*fresh)());

  TArea large_, small_;
};
