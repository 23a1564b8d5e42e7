// The class library's graphics: colours, pens, brushes, fonts, canvases,
// the abstract picture with its holder and registries, and bitmaps.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
