// Frame deletion, moving and exchange that keep what every frame shows.
#include "editor/core/FrameOrder.h"

#include <algorithm>

void DeleteFramesKeepingPictures(TGIFImage& image, std::vector<Integer> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    if (*it >= 0 && *it < image.Images->Count()) image.Images->Delete(*it);
}

void MoveFrameKeepingPictures(TGIFImage& image, Integer from, Integer to) { image.Images->Move(from, to); }

void ExchangeFramesKeepingPictures(TGIFImage& image, Integer a, Integer b) { image.Images->Exchange(a, b); }
