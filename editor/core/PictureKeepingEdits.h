// Deleting, moving and exchanging frames of an image so that every frame that
// stays shows, composed on the logical screen, what it showed before. Most
// GIFs are optimised: a later frame draws only what changed since the frame
// before it, so a frame that builds on a frame whose place changed is
// rewritten to draw the same picture over what now stands before it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gif/GIFImage.h"

class TBitmap;

// Each of these, given `rewritten`, adds to it the places (after the
// change, each once) of the other frames it rewrote to keep what they show,
// as it rewrites them: their pictures on the screen stay, their own
// rectangles, colours, transparency or disposal may not.

// Deletes the frames at the given 0-based indices (in any order; repeated or
// outside indices are ignored).
void DeleteFramesKeepingPictures(TGIFImage& image, std::vector<Integer> indices,
                                 std::vector<Integer>* rewritten = nullptr);
// Moves frame from to place to (0-based), as TGIFImageList::Move does.
void MoveFrameKeepingPictures(TGIFImage& image, Integer from, Integer to, std::vector<Integer>* rewritten = nullptr);
// Exchanges frames a and b (0-based), as TGIFImageList::Exchange does.
void ExchangeFramesKeepingPictures(TGIFImage& image, Integer a, Integer b, std::vector<Integer>* rewritten = nullptr);

// Frame index now holds what store puts into it: store runs once the
// frame's old picture is known, and each later frame that built on what the
// frame showed is rewritten to show what it showed before. A frame outside
// the list is left to store.
void StoreFrameKeepingPictures(TGIFImage& image, Integer index, const std::function<void()>& store,
                                std::vector<Integer>* rewritten = nullptr);
// Frames first .. first + n - 1 now show the pictures (placed at the
// logical screen's top-left corner; what lies outside a picture stays as
// the frame showed it, and so does black where it showed nothing), each
// rewritten to draw only what differs from what stands before it; every
// later frame shows what it showed before. The pictures become 24-bit.
// EListError for frames outside the list.
void ShowFramePictures(TGIFImage& image, Integer first, const std::vector<TBitmap*>& pictures,
                       std::vector<Integer>* rewritten = nullptr);
// What frames first .. last show, composed on the logical screen, as 24-bit
// pictures from its top-left corner to the right and bottom edges of what
// any of them shows (black where nothing is shown). None without a screen.
std::vector<std::unique_ptr<TBitmap>> ShownPictures(TGIFImage& image, Integer first, Integer last);
