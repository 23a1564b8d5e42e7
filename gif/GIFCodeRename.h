// Renumbering the colour values of LZW image data without coding it again.
#pragma once

#include <vector>

#include "gif/GIFColorMap.h"

// Renames the literal codes (those below the clear code) of one frame's
// image data as a frame keeps it (code size, sub-blocks, terminator): each
// literal that the decoding of the first `count` pixels reads becomes
// map[literal], written back at the width it was read at. The string table
// is built from the literals, so the data then decodes to the same pixels
// with every value v turned into map[v], and it keeps its length and its
// sub-blocks byte for byte. False, with the data left as it was, when that
// cannot be done exactly: a code size outside 1..8, a literal whose new
// value is no literal of the code size, or a code that names no string of
// the table (damage that the decoder steps over).
bool RenameLiterals(std::vector<Byte>& data, Int64 count, const TColorIndexMap& map);
