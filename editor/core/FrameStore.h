// Putting an edited picture back into a frame of the project image.
#pragma once

#include "platform/graphics/Graphics.h"

class TGIFImage;

// Puts `picture` into frame `index` of `image` through the frame's
// ReplaceBitmap: the frame takes the picture's size, pixels and colours (an
// 8-bit picture keeps its indices and palette; deeper ones are reduced with
// the image's reduction settings); its left and top stay.
//
// What ReplaceBitmap drops is put back afterwards, so that storing a picture
// never changes the animation's timing or looping:
// - every extension block the frame had (graphic control with delay,
//   disposal and user-input flag, comments, plain text, application blocks
//   and, on frame 0, the looping extension), in their order;
// - transparency: the frame stays transparent in the same colour. Its
//   transparent index becomes the index of that colour in the new table (the
//   old index when it still holds it), else of the nearest colour;
// - the colour table: a frame that used the global table keeps using it when
//   the picture's colours are the global colours.
// The picture's own transparency (TBitmap::Transparent) is ignored; the
// picture stays the caller's and is unchanged. The picture may be the frame's
// own cached bitmap.
//
// EListError when the image has no frame `index`; an empty picture leaves an
// empty frame that still carries its extensions. When the import fails, the
// frame gets its extensions back and the exception passes on.
// The caller tells the windows (ProjectChanged) and refreshes the preview.
void StoreFramePicture(TGIFImage& image, Integer index, TBitmap& picture);
