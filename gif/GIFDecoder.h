// Reading a frame's image data: the LZW minimum code size, the codes in the
// data sub-blocks, and the block terminator.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// Bytes behind a frame's pixels that DecodeImageData may overwrite when
// told that they are there: with them, it writes every string in whole
// 16-byte stores up to the last pixel.
constexpr Integer kDecodeRoom = 16;

// DecodeData on image data as CopyImageData copies it, coded[0, size): the
// same pixels and warnings, and the same exceptions. With `room`, pixels has
// kDecodeRoom bytes behind width x height, whose values are then undefined.
void DecodeImageData(const Byte* coded, size_t size, Byte* pixels, Integer width, Integer height,
                     bool interlaced, Byte fillValue, const TGIFWarningSink& warning, bool room = false);

// Copies one frame's image data from the stream to the end of `coded`,
// undecoded and byte for byte as DecodeData reads it: the code size, the
// data sub-blocks and the terminator, or what of them the stream holds
// before it ends. The stream is left where DecodeData leaves it; DecodeData
// on the copy then gives the pixels and the warnings it gives on the stream.
void CopyImageData(TStream& stream, std::vector<Byte>& coded);

// The most pixels that image data as CopyImageData copies it can decode to,
// whatever its codes are: each code takes at least the code size plus one
// bits, and the k-th code after a clear code spells at most k + 1 values
// (the table holds at most k - 2 strings since that clear code, and a
// string is spelled from them, a literal and at most one value more).
Int64 MostDecodedPixels(const std::vector<Byte>& coded);

// The row after `row` in the interlaced order of a frame of `height` rows:
// pass 0 takes every 8th row from 0, pass 1 every 8th from 4, pass 2 every
// 4th from 2, pass 3 every 2nd from 1; a pass with no row in the frame is
// skipped. Answers -1 after the last row.
Integer NextInterlacedRow(Integer row, Integer& pass, Integer height);
