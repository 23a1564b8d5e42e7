// Reads a WMF or EMF file and plays it onto a small surface.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/MetafilePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const TMetafileContent m = ReadMetafile(std::vector<Byte>(data, data + size));
    std::vector<TRasterColor> pixels(64 * 48, 0xFFFFFF);
    TMetafileRaster raster(pixels.data(), 64, 48, 64);
    PlayMetafile(m, raster, 0, 0, 64, 48);
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
