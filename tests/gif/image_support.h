// Helpers of the whole-file tests: giflib as the reference decoder, the
// shared test data, temporary folders and the outside tools that make
// test files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

class TGIFImage;

namespace gifcheck {

using Bytes = std::vector<std::uint8_t>;

// One extension block as label and data sub-blocks, the form in which both
// giflib and our writer can be compared.
struct Extension {
  int label = 0;
  std::vector<Bytes> blocks;
  bool operator==(const Extension&) const = default;
};

struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int localCount = 0;  // 0: no local table
  Bytes localColors;   // red, green, blue per entry
  Bytes pixels;        // rows top-down, width bytes each
  std::vector<Extension> extensions;
};

struct Image {
  int width = 0, height = 0, background = 0, aspect = 0;
  int globalCount = 0;
  Bytes globalColors;
  std::vector<Frame> frames;
  std::vector<Extension> trailing;  // extensions after the last image
};

// Decodes a whole GIF with giflib's DGifSlurp. Answers false with giflib's
// reason when giflib refuses the data.
bool DecodeWithGiflib(const Bytes& data, Image& out, std::string& error);

// The LZW code size of every frame's image data, in file order, as giflib
// reads it. Answers false with giflib's reason when giflib refuses the data.
bool CodeSizesWithGiflib(const Bytes& data, std::vector<int>& sizes, std::string& error);

// The smallest code size that covers colour indices below `count`: at
// least 2, as a GIF needs.
int CodeSizeFor(int count);

// Files whose frames use the index one past their colour table, as
// optimisers write them (often for the transparent colour).
// A hand-built one: two 5 x 2 frames, each with a 4-entry local table,
// code size 3, pixels 0 to 4 and the transparent index 4, and a comment.
Bytes BeyondTableFixture();
// A recording of a screen made with ImageMagick (a picture with a moving
// patch, every frame with its own 64 colours), optimised by gifsicle with
// `level` ("-O2", "-O3"): most frames get a 64-entry local table, code size
// 7 and the transparent index 64. Empty when ImageMagick or gifsicle is
// missing.
Bytes GifsicleOptimisedRecording(const std::string& level);

// Splits the bytes of one written extension block ("!" label sub-blocks 0)
// into the comparable form; a block that is not such a sequence gets the
// label 0x100 + its label and all its bytes as one block.
Extension ParseExtensionBytes(const Bytes& block);

// Our model in the same form: the extensions of a frame without image
// data go to the next frame with data (or after the last image), as giflib
// keeps them; extensions without data sub-blocks are left out, as giflib
// cannot hold them.
Image ModelOf(TGIFImage& image);

// "" when both are the same, else a description of the first difference.
std::string Difference(const Image& ours, const Image& theirs);

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& data);

// 64-bit FNV-1a.
std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size);

// The shared test data folder ("" when it is absent).
std::filesystem::path SharedData(const std::string& sub);
// The GIF files of a folder, in name order.
std::vector<std::filesystem::path> GifsIn(const std::filesystem::path& folder);

// Runs a program with the given arguments (no shell); answers its exit code,
// -1 when it could not be started. Standard output goes to the file
// `output`, or is dropped when it is empty; so does standard error to
// `errors`.
int Run(const std::vector<std::string>& argv, const std::string& output = "",
        const std::string& errors = "");

using ::TempDir;

}  // namespace gifcheck
