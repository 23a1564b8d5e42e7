// The class library's graphics: colours, pens, brushes, fonts, canvases,
// the abstract picture with its holder and registries, bitmaps, icons and
// metafiles. (JPEG pictures: Jpeg.h; the clipboard: Clipbrd.h.)
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Metafile.h"
