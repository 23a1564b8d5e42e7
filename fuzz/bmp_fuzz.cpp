// BMP files from outside (fuzzing::ReadBitmap).
#include "fuzz/PictureEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadBitmap(data, size);
  return 0;
}
