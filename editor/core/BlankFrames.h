// The frames of a new project: white frames of one size, as the Create
// command makes them. A computation on an image, without windows.
#pragma once

#include <string>

#include "gif/GIFImage.h"

// Why frames of that many and that size cannot be made, before anything is:
// a frame beyond 65535 pixels a side or the library's pixel limit, or frames
// that together hold more pixels than one image may (what a file read may
// hold). Empty when they can be made; sizes below 1 are the caller's.
std::string BlankFramesRefusal(Integer count, Integer width, Integer height);

// Appends count white frames of width by height to image. The white bitmap
// is converted once with the image's reduction settings; every further
// frame is a copy of that conversion, which is what converting the bitmap
// again would give. The image's progress event hears "Creating...".
void AppendBlankFrames(TGIFImage& image, Integer count, Integer width, Integer height);
