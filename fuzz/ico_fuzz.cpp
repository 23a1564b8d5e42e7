// ICO files from outside (fuzzing::ReadIcon).
#include "fuzz/PictureEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadIcon(data, size);
  return 0;
}
