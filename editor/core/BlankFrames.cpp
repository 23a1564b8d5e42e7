// The white frames of a new project.
#include "editor/core/BlankFrames.h"

#include <memory>

#include "gif/GIFErrors.h"
#include "gif/GIFSubImage.h"

namespace {
const char* const kCreating = "Creating...";
}  // namespace

std::string BlankFramesRefusal(Integer count, Integer width, Integer height) {
  // The sides are checked first and multiplied in 64 bits, since 65535 x 65535 does not fit a
  // 32-bit Integer.
  if (width > 0xFFFF || height > 0xFFFF || Int64(width) * height > MaxImagePixels)
    return Format("%s (%d x %d)", gifmsg::ImageTooLarge, width, height);
  if (Int64(count) * width * height > MaxLoadedPixels())
    return Format("%s (its frames hold more than %d pixels)", gifmsg::ImageTooLarge, MaxLoadedPixels());
  return "";
}

void AppendBlankFrames(TGIFImage& image, Integer count, Integer width, Integer height) {
  if (count <= 0) return;
  TBitmap white;  // a new bitmap is white
  white.SetSize(width, height);
  // This append stands before the try, so a failure here leaves without a psEnding event.
  TGIFSubImage* model = image.Images->FrameAt(image.AppendFrame(&white));
  image.NotifyProgress(&image, psStarting, 0, false, kCreating);
  Byte shown = 0;
  try {
    for (Integer i = 1; i < count; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(&image);
      frame->Assign(model);
      image.AppendFrame(frame.release());
      const Byte percent = static_cast<Byte>(MulDiv(i + 1, 100, count));
      // MulDiv rounds to nearest, so with 1000 frames the first psRunning event comes at i = 4 (5
      // of 1000, 0.5, gives 1). Repeated percentages are skipped.
      if (percent != shown) image.NotifyProgress(&image, psRunning, shown = percent, false, kCreating);
    }
  } catch (...) {
    // Listeners get their psEnding on failure too; frames already appended stay in the image.
    image.NotifyProgress(&image, psEnding, 0, false, kCreating);
    throw;
  }
  image.NotifyProgress(&image, psEnding, 100, false, kCreating);
}
