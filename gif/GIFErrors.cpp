#include "gif/GIFErrors.h"

void RaiseGIFError(const std::string& message) { throw GIFException(message); }

void CheckImageSize(Int64 width, Int64 height) {
  if (width < 0 || height < 0 || width * height > MaxImagePixels)
    RaiseGIFError(Format("%s (%d x %d)", gifmsg::ImageTooLarge, width, height));
}
