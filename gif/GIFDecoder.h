// Reading a frame's image data: the LZW minimum code size, the codes in the
// data sub-blocks, and the block terminator.
#pragma once

#include <functional>
#include <string>

#include "platform/classes/Classes.h"

// Where the decoder reports the problems it steps over (severity, text); the
// frame passes its own ReportWarning. May raise to end the decoding.
using TGIFWarningSink = std::function<void(Byte severity, const std::string& message)>;

// Decodes one frame's image data from the stream into pixels (width x height
// bytes, rows top-down; may be null when the product is 0). Every pixel is
// first set to fillValue, and pixels that the data does not reach keep it.
// Interlaced data fills rows 0, 8, ..; 4, 12, ..; 2, 6, ..; 1, 3, ...
//
// The stream is left right behind the image data's terminator, or at its end
// when the terminator is missing. Damaged data is stepped over with a warning:
// "Decoder bit buffer under-run" when the codes end before the pixels do,
// "Premature end of data" when a sub-block is cut short by the end of the
// stream. A code size above 11 or a string table entry that leads back to
// itself raises GIFException.
void DecodeData(TStream& stream, Byte* pixels, Integer width, Integer height, bool interlaced,
                Byte fillValue, const TGIFWarningSink& warning);
