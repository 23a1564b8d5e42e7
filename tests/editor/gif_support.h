// GIF files written and read by giflib, the peer that the editor's stored
// frames are checked against.
#pragma once

#include <gif_lib.h>

#include <string>
#include <vector>

namespace giftest {

using Bytes = std::vector<unsigned char>;

// An extension block: its label and its data sub-blocks joined.
struct Block {
  int function;
  Bytes data;
};

struct FrameSpec {
  int width, height;
  std::vector<GifColorType> local;  // empty: the global table
  std::vector<Block> extensions;
};

struct GifSpec {
  int width = 20, height = 12;
  std::vector<GifColorType> global;
  std::vector<FrameSpec> frames;
  int loop = -1;  // the looping block's count before frame 0; -1: none
  // The pixels of frame i; missing or empty: a pattern over every colour of
  // the frame's table.
  std::vector<Bytes> pixels;
};

// A graphic control block: disposal, user input, transparency, delay and
// transparent index.
Block Control(int disposal, bool userInput, bool transparent, int delay, int index);
Block Comment(const std::string& text);
// The pixels the writer gives a frame without pixels of its own.
Bytes PatternOf(const FrameSpec& frame, size_t colors);

Bytes WriteGif(const GifSpec& spec);

struct GiflibFrame {
  int width = 0, height = 0;
  std::vector<GifColorType> colors;  // the table the frame's pixels index
  bool local = false;
  Bytes pixels;
  std::vector<Block> extensions;
};
// Every frame as giflib's DGifSlurp reads it (a failing read fails the test).
std::vector<GiflibFrame> ReadGif(const Bytes& data);

bool SameColor(const GifColorType& a, const GifColorType& b);

}  // namespace giftest
