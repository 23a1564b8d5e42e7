// AVI files from outside (fuzzing::ReadVideo).
#include "fuzz/AviEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadVideo(data, size);
  return 0;
}
