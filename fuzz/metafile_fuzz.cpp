// WMF and EMF files from outside (fuzzing::ReadMetafilePicture).
#include "fuzz/MetafileEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ReadMetafilePicture(data, size);
  return 0;
}
