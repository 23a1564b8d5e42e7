#include "gif/GIFImage.h"

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

void TGIFImage::ReportWarning(TPersistent* sender, Byte severity, const std::string& message) {
  if (OnWarningMessage) OnWarningMessage(sender, severity, message);
}
