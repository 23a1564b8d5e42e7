/*
 * Loads a picture file through the graphic class picked from its name, accepting a GIF that failed
 * for missing data once it holds a frame, and words the notice for that case.
 */
#include "editor/core/ProjectFile.h"

#include "gif/GIFImage.h"
#include "platform/rtl/SysUtils.h"

TProjectPicture ReadProjectPicture(const std::string& fileName) {
  TProjectPicture read;
  read.Graphic = TPicture::NewGraphicFor(fileName);
  auto* gif = dynamic_cast<TGIFImage*>(read.Graphic.get());
  try {
    read.Graphic->LoadFromFile(fileName);
  } catch (...) {
    // The frames read before the data ran out stay in the image.
    if (!gif || !gif->EndedEarly || gif->Images->Count() == 0) throw;
  }
  // Set here for both paths: a load that returned normally may have flagged the early end too.
  read.EndedEarly = gif && gif->EndedEarly;
  return read;
}

std::string EndedEarlyText(const std::string& fileName, Integer frames) {
  return Format("%s: %s: %d %s read", kEndedEarlyMessage, ExtractFileName(fileName), frames,
                frames == 1 ? "frame" : "frames");
}
