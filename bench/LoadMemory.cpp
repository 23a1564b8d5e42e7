// Peak heap use while reading the photo-like animation, against the sum of
// its frames' pixel bytes (load_memory_photo), and against what opening may
// take at most, 1.1 times those pixels plus the file (load_memory_photo_budget;
// a ratio of 1 or more keeps within it).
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
    double peak = 0;
    {
      THeapMeasurement heap;
      {
        TGIFImage image;
        image.LoadFromStream(stream);
      }
      peak = static_cast<double>(heap.Peak());
    }
    const double pixels = static_cast<double>(input.animation.PixelBytes());
    ReportSize("load_memory_photo", peak, pixels);
    ReportSize("load_memory_photo_budget", peak, 1.1 * pixels + static_cast<double>(input.file.size()));
  });
}

}  // namespace bench
