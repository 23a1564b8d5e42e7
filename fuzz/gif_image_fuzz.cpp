// Whole GIF streams from outside (fuzzing::ReadGIFImage).
#include "fuzz/GIFEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadGIFImage(data, size);
  return 0;
}
