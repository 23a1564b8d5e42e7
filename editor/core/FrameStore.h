// Putting an edited picture back into a frame of the project image.
#pragma once

#include "editor/core/PixelMask.h"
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
// - the colour table: a frame that used the global table keeps using it when
//   the picture's colours are the global colours.
//
// Transparency: the frame is transparent exactly at the pixels of
// `transparent`; with none given, at those of its transparent pixels that
// the picture leaves as they were (showing the transparent colour, or what
// the frame's rendering shows there). The transparent pixels
// take an index that no opaque pixel uses (a free one of the table, a colour
// appended to it, or, in a full table, the least used colour given up for
// its nearest), so no pixel drawn in the transparent colour turns
// transparent. Without transparent pixels the frame is opaque; its graphic
// control extension stays for its timing.
// The picture's own transparency (TBitmap::Transparent) is ignored; the
// picture stays the caller's and is unchanged. The picture may be the frame's
// own cached bitmap.
//
// EListError when the image has no frame `index`; an empty picture leaves an
// empty frame that still carries its extensions. When the import fails, the
// frame gets its extensions back and the exception passes on.
// The project stores through it (TProject::StoreFrame) and tells the windows.
void StoreFramePicture(TGIFImage& image, Integer index, TBitmap& picture,
                       const TPixelMask* transparent = nullptr);
