// WMF and EMF files from outside (fuzzing::ReadMetafile).
#include "fuzz/PictureEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadMetafile(data, size);
  return 0;
}
