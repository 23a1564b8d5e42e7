#include "platform/rtl/Memory.h"

#include <malloc.h>

void KeepFreedMemoryForReuse() {
  // Setting the threshold also stops glibc from moving it with every block
  // that it gives back.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
