// The GIF picture: header, frames, settings, loading and saving.
#pragma once

#include <functional>
#include <string>

#include "gif/GIFErrors.h"
#include "platform/classes/Classes.h"

// Receiver of the library's recoverable problems (sender, severity, text).
using TGIFWarning =
    std::function<void(TPersistent* sender, Byte severity, const std::string& message)>;

class TGIFImage : public TPersistent {
public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // Passes a warning to OnWarningMessage when it is set; a handler that
  // raises ends the running operation with its exception.
  virtual void ReportWarning(TPersistent* sender, Byte severity, const std::string& message);

  TGIFWarning OnWarningMessage;
};
