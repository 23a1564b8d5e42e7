// The editor's project: the one GIF image being edited, its file name and
// whether it is open and changed. Every change of the project goes through
// this object, which keeps what every frame shows and tells its listeners.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gif/GIFImage.h"

class TProject {
public:
  TProject();
  ~TProject();

  // The project image; none while no project is open.
  TGIFImage* Image() const { return image_.get(); }
  bool IsOpen() const { return image_ != nullptr; }
  const std::string& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }

  // Makes image the project, with fileName as its file name (empty for a
  // project that has none yet); the old image is freed.
  void Replace(std::unique_ptr<TGIFImage> image, const std::string& fileName);
  // Frees the project image.
  void Close();

  // Frame operations (0-based frame numbers); each keeps what every
  // remaining frame shows.
  void DeleteFrames(std::vector<Integer> indices);
  void MoveFrame(Integer from, Integer to);
  void ExchangeFrames(Integer a, Integer b);

private:
  std::unique_ptr<TGIFImage> image_;
  std::string fileName_;
  bool modified_ = false;
};
