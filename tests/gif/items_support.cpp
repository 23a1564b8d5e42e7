/*
 * Turns readable text into GIF bytes and back, and builds small images for the tests to load or
 * write. Bytes and hex text convert both ways, frames go straight into an image that then owns
 * them, and errors and warnings are caught as plain strings to compare.
 */
#include "gif/items_support.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "gif/GIFColorMap.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace items_test {

Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) throw std::invalid_argument("unclosed quote in " + text);
      out.insert(out.end(), text.begin() + long(i) + 1, text.begin() + long(end));
      i = end + 1;
    } else {
      out.push_back(Byte(std::stoi(text.substr(i, 2), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

std::string ToHex(const Bytes& bytes) {
  std::string out;
  char pair[4];
  for (Byte b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

// An empty answer means that nothing was raised. Exceptions not derived from Exception pass
// through.
std::string MessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

WarningLog::WarningLog(TGIFImage& image) {
  // The handler keeps a pointer to this log, so the log must outlive any warning the image sends.
  image.OnWarningMessage = [this](TPersistent* sender, Byte, const std::string& message) {
    senders.push_back(sender);
    messages.push_back(message);
  };
}

TGIFSubImage& AddFrame(TGIFImage& image, Word width, Word height, const Bytes& pixels,
                       Integer localColors) {
  auto owned = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage& frame = *owned;
  image.Images->Add(std::move(owned));
  // Placement comes before the copy, which needs a pixel buffer of the right size; pixels must not
  // exceed it.
  frame.SetPlacement(0, 0, width, height);
  if (!pixels.empty()) std::memcpy(frame.Pixels(), pixels.data(), pixels.size());
  for (Integer i = 0; i < localColors; ++i)
    frame.LocalTable->AppendColor(TGIFColorMap::JoinColor(Byte(i), Byte(i), Byte(i)));
  return frame;
}

Bytes MinimalGIF(const Bytes& blocksBeforeFrame) {
  Bytes gif = Hex("'GIF89a' 01 00 01 00 80 00 00 00 00 00 FF FF FF");
  gif.insert(gif.end(), blocksBeforeFrame.begin(), blocksBeforeFrame.end());
  // One pixel of index 0: code size 2, then the codes clear, 0, end.
  const Bytes frame = Hex("2C 00 00 00 00 01 00 01 00 00 02 02 44 01 00 3B");
  gif.insert(gif.end(), frame.begin(), frame.end());
  return gif;
}

}  // namespace items_test
