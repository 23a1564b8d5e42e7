// JPEG data from outside (fuzzing::ReadJPEG).
#include "fuzz/PictureEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadJPEG(data, size);
  return 0;
}
