// Byte input and output, exact reads, text lines carried as GIF data
// sub-blocks, and bit and row arithmetic shared by the readers and writers.
#pragma once

#include <string>

#include "platform/classes/Classes.h"

// Bytes per row: width x bits rounded up to a multiple of `alignment` bits
// (a power of two), in bytes.
Integer RowBytes(Integer width, Integer bitsPerPixel, Integer alignment);
// 0 for 0 colours; otherwise the smallest b >= 1 with 2^b >= count.
Integer BitsForColors(Integer count);

// One-byte transfers. PutByte raises EWriteError when the byte cannot be
// written, so a failed save is never reported as success; GetByte answers 0
// at the end of the stream.
void PutByte(TStream& stream, Byte value);
Byte GetByte(TStream& stream);
// Reads exactly count bytes or raises GIFException "Premature end of data".
void ReadExact(TStream& stream, void* buffer, Integer count);

// Lines as data sub-blocks: each line cut into chunks of at most 255 bytes,
// one sub-block per chunk, then the terminator. A short write raises
// EWriteError.
void WriteSubBlockStrings(TStream& stream, const TStrings& lines);
// Empties the list and adds one line per sub-block (up to a byte 0 inside it)
// until the terminator or the end of the stream.
void ReadSubBlockStrings(TStream& stream, TStrings& lines);
