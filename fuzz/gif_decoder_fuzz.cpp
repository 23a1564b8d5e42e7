// Frame image data from outside (fuzzing::DecodeFrameData).
#include "fuzz/GIFEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::DecodeFrameData(data, size);
  return 0;
}
