/*
 * Turns a GifSpec into the bytes of a GIF held in memory, and decodes such bytes back into plain
 * frames, with giflib doing the coding both ways. giflib reaches the memory through two callbacks
 * that find their state in the handle's UserData: WriteTo appends to the output vector and
 * ReadFrom moves a cursor over the input. The checks are non-fatal gtest expectations, so a failed
 * one marks the running test while the helper carries on; only a failed open returns at once.
 */
#include "gif_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace giftest {
namespace {

int WriteTo(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  // giflib takes any count other than length as a write error.
  return length;
}

struct Reader {
  const Bytes* data;
  size_t at = 0;
};

int ReadFrom(GifFileType* gif, GifByteType* buffer, int length) {
  auto* in = static_cast<Reader*>(gif->UserData);
  // Clamped to the bytes left, so reading 5 bytes at 8 of 10 gives 2, and 0 at the end; giflib
  // treats a short count as a read error.
  const size_t n = std::min<size_t>(static_cast<size_t>(length), in->data->size() - in->at);
  std::memcpy(buffer, in->data->data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

}  // namespace

Block Control(int disposal, bool userInput, bool transparent, int delay, int index) {
  // Disposal starts at bit 2, above user input and transparency: disposal 2 with transparency
  // gives 2 << 2 | 1 = 9.
  const auto packed = static_cast<unsigned char>(disposal << 2 | (userInput ? 2 : 0) | (transparent ? 1 : 0));
  // The delay goes low byte first: 300 becomes 0x2C, 0x01.
  return {GRAPHICS_EXT_FUNC_CODE,
          {packed, static_cast<unsigned char>(delay & 0xFF), static_cast<unsigned char>(delay >> 8),
           static_cast<unsigned char>(index)}};
}

Block Comment(const std::string& text) { return {COMMENT_EXT_FUNC_CODE, Bytes(text.begin(), text.end())}; }

Bytes PatternOf(const FrameSpec& frame, size_t colors) {
  Bytes pixels(static_cast<size_t>(frame.width) * frame.height);
  // With width 20 and 4 colours the first row starts 0, 3, 2, 1 and the second starts at (140 + 1)
  // % 4 = 1. colors must not be 0 when the frame has pixels.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>((i * 7 + i / frame.width) % colors);
  return pixels;
}

Bytes WriteGif(const GifSpec& spec) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteTo, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  // giflib makes a map only for a power of two from 2 to 256 colours and returns null for other
  // counts.
  ColorMapObject* global = GifMakeMapObject(static_cast<int>(spec.global.size()), spec.global.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, global), GIF_OK);
  // The screen descriptor keeps its own copy of the map.
  GifFreeMapObject(global);
  for (size_t f = 0; f < spec.frames.size(); ++f) {
    const FrameSpec& frame = spec.frames[f];
    if (f == 0 && spec.loop >= 0) {
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
      const unsigned char sub[3] = {1, static_cast<unsigned char>(spec.loop & 0xFF),
                                    static_cast<unsigned char>(spec.loop >> 8)};
      EGifPutExtensionBlock(gif, 3, sub);
      EGifPutExtensionTrailer(gif);
    }
    for (const Block& block : frame.extensions)
      EXPECT_EQ(EGifPutExtension(gif, block.function, static_cast<int>(block.data.size()), block.data.data()),
                GIF_OK);
    ColorMapObject* local =
        frame.local.empty() ? nullptr : GifMakeMapObject(static_cast<int>(frame.local.size()), frame.local.data());
    // giflib forgets, without freeing it, the last frame's copy of its local
    // table when a frame has none.
    if (!local && gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, local), GIF_OK);
    if (local) GifFreeMapObject(local);
    // Pixels given by the spec must cover width * height, since the rows below are read straight
    // from them.
    Bytes pixels = f < spec.pixels.size() ? spec.pixels[f] : Bytes();
    if (pixels.empty()) pixels = PatternOf(frame, frame.local.empty() ? spec.global.size() : frame.local.size());
    for (int y = 0; y < frame.height; ++y)
      EXPECT_EQ(EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * frame.width, frame.width), GIF_OK);
  }
  // The close writes the GIF trailer, so out is complete only after it.
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  return out;
}

std::vector<GiflibFrame> ReadGif(const Bytes& data) {
  Reader reader{&data};
  int error = 0;
  std::vector<GiflibFrame> frames;
  GifFileType* gif = DGifOpen(&reader, ReadFrom, &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return frames;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GiflibFrame frame;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    frame.local = image.ImageDesc.ColorMap != nullptr;
    if (map) frame.colors.assign(map->Colors, map->Colors + map->ColorCount);
    frame.pixels.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(frame.width) * frame.height);
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      // A continuation joins the block before it: a 300-byte comment stored as 255 and 45 bytes
      // becomes one Block.
      if (block.Function != CONTINUE_EXT_FUNC_CODE || frame.extensions.empty())
        frame.extensions.push_back({block.Function, {}});
      frame.extensions.back().data.insert(frame.extensions.back().data.end(), block.Bytes,
                                          block.Bytes + block.ByteCount);
    }
    frames.push_back(std::move(frame));
  }
  // Closing frees giflib's saved images; frames holds copies.
  DGifCloseFile(gif, &error);
  return frames;
}

bool SameColor(const GifColorType& a, const GifColorType& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

}  // namespace giftest
