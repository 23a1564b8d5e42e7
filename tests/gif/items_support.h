// Helpers of the block-level tests: byte strings written as hex, streams of
// them, warnings collected from an image, and frames made in memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"

class TGIFImage;
class TGIFSubImage;

namespace items_test {

using Bytes = std::vector<Byte>;

// Hex pairs and 'quoted text', separated by blanks: "21 FF 0B 'NETSCAPE2.0'".
Bytes Hex(const std::string& text);
// The bytes as hex pairs separated by blanks, upper case.
std::string ToHex(const Bytes& bytes);
// What the item (or anything with SaveToStream(TStream&)) writes.
template <class T>
Bytes Written(T& item) {
  TMemoryStream stream;
  item.SaveToStream(stream);
  return stream.Bytes();
}

// The message of the exception that fn raises; empty when it raises none.
std::string MessageOf(const std::function<void()>& fn);

// Collects the warnings of an image as their texts, in order.
struct WarningLog {
  explicit WarningLog(TGIFImage& image);
  std::vector<std::string> messages;
  std::vector<TPersistent*> senders;
};

// A frame of the given size and pixels, appended to the image, with a
// local table of localColors grey colours (none for 0).
TGIFSubImage& AddFrame(TGIFImage& image, Word width, Word height, const Bytes& pixels,
                       Integer localColors = 0);

// A whole GIF 89a file: a 1 x 1 logical screen with two global colours,
// the given blocks, one 1 x 1 frame of index 0 and the trailer.
Bytes MinimalGIF(const Bytes& blocksBeforeFrame);

}  // namespace items_test
