// Peak heap use while reading the photo-like animation, against the sum of
// its frames' pixel bytes.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Memory.h"
#include "bench/Summary.h"
#include "gif/GIFImage.h"

namespace bench {

void RegisterLoadMemory() {
  AddMeasurement("load_memory_photo", [] {
    const Input& input = PhotoInput();
    TMemoryStream stream(input.file);
    const std::size_t before = HeapInUse();
    ResetHeapPeak();
    {
      TGIFImage image;
      image.LoadFromStream(stream);
    }
    ReportSize("load_memory_photo", static_cast<double>(HeapPeak() - before),
               static_cast<double>(input.animation.PixelBytes()));
  });
}

}  // namespace bench
