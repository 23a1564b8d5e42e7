// The project object: its image, name and flags, and the frame operations.
#include "editor/core/Project.h"

#include "editor/core/FrameOrder.h"

TProject::TProject() = default;
TProject::~TProject() = default;

void TProject::Replace(std::unique_ptr<TGIFImage> image, const std::string& fileName) {
  image_ = std::move(image);
  fileName_ = fileName;
  modified_ = false;
}

void TProject::Close() {
  image_.reset();
  fileName_.clear();
  modified_ = false;
}

void TProject::DeleteFrames(std::vector<Integer> indices) {
  if (!image_) return;
  DeleteFramesKeepingPictures(*image_, std::move(indices));
  modified_ = true;
}

void TProject::MoveFrame(Integer from, Integer to) {
  if (!image_) return;
  MoveFrameKeepingPictures(*image_, from, to);
  modified_ = true;
}

void TProject::ExchangeFrames(Integer a, Integer b) {
  if (!image_) return;
  ExchangeFramesKeepingPictures(*image_, a, b);
  modified_ = true;
}
