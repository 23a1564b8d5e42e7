// Deleting, moving and exchanging frames of an image so that every frame that
// stays shows, composed on the logical screen, what it showed before. Most
// GIFs are optimised: a later frame draws only what changed since the frame
// before it, so a frame that builds on a frame whose place changed is
// rewritten to draw the same picture over what now stands before it.
#pragma once

#include <vector>

#include "gif/GIFImage.h"

// Deletes the frames at the given 0-based indices (in any order; repeated or
// outside indices are ignored).
void DeleteFramesKeepingPictures(TGIFImage& image, std::vector<Integer> indices);
// Moves frame from to place to (0-based), as TGIFImageList::Move does.
void MoveFrameKeepingPictures(TGIFImage& image, Integer from, Integer to);
// Exchanges frames a and b (0-based), as TGIFImageList::Exchange does.
void ExchangeFramesKeepingPictures(TGIFImage& image, Integer a, Integer b);
