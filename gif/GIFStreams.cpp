/*
 * Moves bytes and text between streams and memory and works out row and colour sizes; a missing
 * single byte or sub-block count passes quietly, while a sub-block body cut short raises.
 */
#include "gif/GIFStreams.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFErrors.h"

Integer RowBytes(Integer width, Integer bitsPerPixel, Integer alignment) {
  // Ten 1-bit pixels aligned to 32 give 41, masked to 32, so 4 bytes; Int64 keeps the product from
  // overflowing.
  const Int64 bits = static_cast<Int64>(width) * bitsPerPixel + alignment - 1;
  return static_cast<Integer>((bits & ~static_cast<Int64>(alignment - 1)) / 8);
}

Integer BitsForColors(Integer count) {
  if (count <= 0) return 0;
  Integer bits = 1;
  while ((Int64(1) << bits) < count) ++bits;
  return bits;
}

void PutByte(TStream& stream, Byte value) { stream.WriteBuffer(&value, 1); }

Byte GetByte(TStream& stream) {
  Byte value = 0;
  (void)stream.Read(&value, 1);
  return value;
}

void ReadExact(TStream& stream, void* buffer, Integer count) {
  if (count > 0 && stream.Read(buffer, count) != count) RaiseGIFError(gifmsg::PrematureEOF);
}

void WriteSubBlockStrings(TStream& stream, const TStrings& lines) {
  for (const std::string& line : lines) {
    // An empty line writes no sub-block, as a zero count would end the list, and a line over 255
    // bytes reads back as several.
    for (size_t pos = 0; pos < line.size(); pos += 255) {
      const Byte n = static_cast<Byte>(std::min<size_t>(255, line.size() - pos));
      PutByte(stream, n);
      stream.WriteBuffer(line.data() + pos, n);
    }
  }
  PutByte(stream, 0);
}

void ReadSubBlockStrings(TStream& stream, TStrings& lines) {
  lines.Clear();
  Byte count = 0;
  if (stream.Read(&count, 1) != 1) return;
  char buffer[255];
  while (count != 0) {
    ReadExact(stream, buffer, count);
    const void* zero = std::memchr(buffer, 0, count);
    // Bytes after the zero are consumed but dropped.
    const size_t length = zero ? static_cast<const char*>(zero) - buffer : count;
    lines.Add(std::string(buffer, length));
    if (stream.Read(&count, 1) != 1) return;
  }
}
