// Helpers of the optimisation tests: a plain compositor that plays an image
// the way a viewer shows it (the oracle for "nothing visible changed"),
// random animations of every kind, frames built from a few numbers, and
// PNG reading for the conformance suite's reference pictures.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TGIFImage;
class TGIFSubImage;

namespace optcheck {

using Bytes = std::vector<std::uint8_t>;

// The logical screen after a frame has been painted, red, green, blue and
// alpha per pixel (alpha 0 where nothing was painted), and how long a
// painter shows it, in hundredths of a second.
struct Picture {
  Bytes rgba;
  long hundredths = 0;
};

// An image played: every pass starts from the canvas the one before left
// (the first from an empty one); a frame is painted over the canvas (its
// transparent pixels leave it), shown, then disposed of (2: its area
// cleared, 3: its area as before it). An empty frame ends a pass.
struct Playback {
  int width = 0, height = 0;
  int frames = 0;
  std::vector<Picture> firstPass;
  // A second pass from the frame with the first looping extension; empty
  // without one.
  std::vector<Picture> laterPass;
  int loopCount = -1;  // -1: no looping extension
  long storedDelays = 0;  // the delays of all frames, as stored
};

Playback Play(TGIFImage& image);

// The first pass as the library's painter shows it, on a canvas of the
// backdrop colour: a painter in the drawing call (transparent drawing, no
// looping) on a fake clock; the pictures after each frame, alpha 255, with
// the times between them (the last one as the painter would wait it).
Playback PlayWithPainter(TGIFImage& image);

// Consecutive equal pictures as one, their times summed.
std::vector<Picture> Merged(const std::vector<Picture>& pictures);

// "" when both animations show the same pictures for the same times (a
// still image has no times), else the first difference.
std::string Difference(const Playback& before, const Playback& after);

// The distinct colours that the frames show, and whether a frame shows its
// transparent colour (which takes one more entry of a shared table).
struct ColorUse {
  int colors = 0;
  bool transparency = false;
  // All fit into one table of 256 colours.
  bool Fits() const { return colors + (transparency ? 1 : 0) <= 256; }
};
ColorUse ColorsInUse(TGIFImage& image);

// One frame from a few numbers. Colours are red, green, blue; no local
// colours means the frame uses the global table. disposal < 0: no graphic
// control extension.
struct FrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::array<std::uint8_t, 3>> local{};
  Bytes pixels{};  // width x height, rows top-down
  int disposal = -1;
  int delay = 0;
  int transparent = -1;  // transparent index, -1: none
  bool userInput = false;
};
TGIFSubImage& AddFrame(TGIFImage& image, const FrameSpec& spec);
void SetGlobalColors(TGIFImage& image, const std::vector<std::array<std::uint8_t, 3>>& colors);
void AddLoop(TGIFSubImage& frame, int count);
void AddComment(TGIFSubImage& frame, const std::string& text);

// A random animation: offsets (some beyond the screen), global and local
// tables of few or many colours, frames that repeat the picture before them
// in part or wholly, transparent and all-transparent frames, every
// disposal method, delays from 0 to near the 16-bit limit, interlacing,
// comments, looping extensions on the first or a later frame, and blocks
// before the trailer.
void MakeAnimation(TGIFImage& image, std::uint32_t seed);

// The image's GIF stream, and an image read back from such a stream.
Bytes Save(TGIFImage& image);
std::unique_ptr<TGIFImage> Load(const Bytes& data);

// A PNG as red, green, blue, alpha; false when it cannot be read.
bool ReadPng(const std::filesystem::path& path, int& width, int& height, Bytes& rgba);

}  // namespace optcheck
