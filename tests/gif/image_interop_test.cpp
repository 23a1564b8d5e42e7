// Whole files against real peers: giflib decodes the same files (and ours)
// to the same indices and extensions; ImageMagick and gifsicle make files
// of many kinds; damaged files end in an exception or warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "image_support.h"

namespace fs = std::filesystem;
using gifcheck::Bytes;

namespace {

const char* const kConvert = "/usr/bin/convert";
const char* const kGifsicle = "/usr/bin/gifsicle";

struct Loaded {
  std::vector<std::string> warnings;
  std::unique_ptr<TGIFImage> image = std::make_unique<TGIFImage>();
};

// Loads the bytes through a memory stream, collecting the warnings.
void Load(Loaded& loaded, const Bytes& data) {
  loaded.image->OnWarningMessage = [&loaded](TPersistent*, Byte, const std::string& message) {
    loaded.warnings.push_back(message);
  };
  TMemoryStream stream{Bytes(data)};
  loaded.image->LoadFromStream(stream);
}

Bytes Save(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

// The round trip that every valid file must survive: we read what giflib
// reads; giflib reads what we write, with either pixel coder; reading our
// output again gives the same model.
void CheckValidData(const Bytes& data) {
  gifcheck::Image reference;
  std::string error;
  ASSERT_TRUE(gifcheck::DecodeWithGiflib(data, reference, error)) << "giflib: " << error;

  Loaded ours;
  ASSERT_NO_THROW(Load(ours, data));
  EXPECT_TRUE(ours.warnings.empty()) << "first warning: " << ours.warnings.front();
  EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*ours.image), reference), "");

  for (TCodeKind coder : {ckLZW, ckRunLength}) {
    SCOPED_TRACE(coder == ckLZW ? "LZW" : "run-length");
    ours.image->CodeKind = coder;
    Bytes written = Save(*ours.image);
    gifcheck::Image reread;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, reread, error)) << "giflib: " << error;
    gifcheck::Image model = gifcheck::ModelOf(*ours.image);
    EXPECT_EQ(gifcheck::Difference(model, reread), "");

    Loaded again;
    ASSERT_NO_THROW(Load(again, written));
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*again.image), model), "");
    EXPECT_EQ(again.image->Images->GetCount(), ours.image->Images->GetCount());
  }
}

void CheckValidFile(const fs::path& path) {
  SCOPED_TRACE(path.filename().string());
  CheckValidData(gifcheck::ReadFile(path));
}

}  // namespace

TEST(ImageInterop, ConformanceFilesMatchGiflib) {
  fs::path folder = gifcheck::SharedData("conformance");
  if (folder.empty()) GTEST_SKIP() << "shared test data (testdata/conformance) is absent";
  std::vector<fs::path> files = gifcheck::GifsIn(folder);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) CheckValidFile(file);
}

// Files made by ImageMagick and gifsicle: colour counts from 2 to 256,
// interlacing at awkward heights, comments, local colour tables, several
// frames with offsets, transparency and disposal, optimised animations.
TEST(ImageInterop, GeneratedFilesMatchGiflib) {
  if (!fs::exists(kConvert) || !fs::exists(kGifsicle))
    GTEST_SKIP() << "ImageMagick (" << kConvert << ") or gifsicle (" << kGifsicle << ") is missing";
  gifcheck::TempDir dir;
  auto file = [&dir](const std::string& name) { return (dir / name).string(); };
  std::vector<std::string> made;
  auto make = [&made](const std::vector<std::string>& argv, const std::string& output) {
    ASSERT_EQ(gifcheck::Run(argv), 0) << argv[0] << " failed for " << output;
    made.push_back(output);
  };
  // A picture of many colours, the same for the same seed.
  auto plasma = [](const std::string& size, int seed) {
    return std::vector<std::string>{kConvert, "-seed", std::to_string(seed), "-size", size, "plasma:"};
  };

  for (int colors : {2, 3, 4, 5, 8, 16, 17, 31, 64, 100, 128, 200, 255, 256}) {
    std::string out = file("colors" + std::to_string(colors) + ".gif");
    std::vector<std::string> argv = plasma("61x47", colors);
    argv.insert(argv.end(), {"+dither", "-colors", std::to_string(colors), out});
    make(argv, out);
  }
  for (const char* size : {"17x1", "9x2", "13x3", "11x5", "8x8", "7x9", "33x33", "1x1", "300x17"}) {
    std::string out = file(std::string("interlaced") + size + ".gif");
    std::vector<std::string> argv = plasma(size, 3);
    argv.insert(argv.end(), {"-colors", "60", "-interlace", "GIF", out});
    make(argv, out);
  }
  {
    std::string out = file("comment.gif");
    std::vector<std::string> argv = plasma("20x10", 4);
    argv.insert(argv.end(), {"-colors", "7", "-set", "comment", std::string(300, 'c') + " and more", out});
    make(argv, out);
  }
  // Different pictures for the animations, of 8, 32, 128, 256 and 256
  // colours (the last two cannot share one table, so gifsicle gives them
  // local ones).
  std::vector<std::string> parts;
  for (int i = 0; i < 5; ++i) {
    std::string out = file("part" + std::to_string(i) + ".gif");
    std::string size = std::to_string(20 + 7 * i) + "x" + std::to_string(15 + 3 * i);
    std::vector<std::string> argv = plasma(size, 10 + i);
    argv.insert(argv.end(), {"-colors", std::to_string(std::min(256, 8 << (2 * i))), out});
    make(argv, out);
    parts.push_back(out);
  }
  {
    std::string out = file("offsets.gif");
    make({kConvert, "-delay", "7", "-dispose", "Background", "-page", "60x40+0+0", parts[0], "-page",
          "+5+3", parts[1], "-dispose", "Previous", "-page", "+11+9", parts[2], "-loop", "3", out},
         out);
    std::string optimised = file("optimised.gif");
    make({kConvert, out, "-layers", "Optimize", optimised}, optimised);
  }
  {
    std::string out = file("local_tables.gif");
    make({kGifsicle, "--no-warnings", "--loopcount=0", "--delay", "5", parts[0], parts[3],
          "--position", "4,6", parts[4], parts[1], "-o", out},
         out);
    std::string interlaced = file("local_interlaced.gif");
    make({kGifsicle, "--no-warnings", "--interlace", "--comment", "made by gifsicle", out, "-o",
          interlaced},
         interlaced);
    std::string transparent = file("transparent.gif");
    make({kGifsicle, "--no-warnings", "--transparent", "0", "--disposal", "background", out, "-o",
          transparent},
         transparent);
    std::string optimised = file("gifsicle_O3.gif");
    make({kGifsicle, "--no-warnings", "-O3", "--colors", "16", out, "-o", optimised}, optimised);
  }
  for (int colors : {2, 4, 64, 256}) {
    std::string out = file("gifsicle_colors" + std::to_string(colors) + ".gif");
    make({kGifsicle, "--no-warnings", "--colors", std::to_string(colors), file("colors256.gif"), "-o",
          out},
         out);
  }
  for (const std::string& path : made) CheckValidFile(path);

  // The set holds every kind it is made for.
  bool local = false, interlaced = false, comment = false, offset = false, several = false;
  std::set<int> colors;
  for (const std::string& path : made) {
    gifcheck::Image image;
    std::string error;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(gifcheck::ReadFile(path), image, error));
    colors.insert(image.globalCount);
    several |= image.frames.size() > 1;
    for (const gifcheck::Frame& frame : image.frames) {
      local |= frame.localCount > 0;
      interlaced |= frame.interlaced;
      offset |= frame.left > 0 || frame.top > 0;
      for (const gifcheck::Extension& extension : frame.extensions) comment |= extension.label == 0xFE;
    }
  }
  EXPECT_TRUE(local && interlaced && comment && offset && several);
  EXPECT_TRUE(colors.count(2) && colors.count(4) && colors.count(256));
}

// Every damaged file ends in an exception or in warnings; none crashes,
// hangs or reads outside its buffers (the sanitizer build runs this too).
// What loads can be written again (unless a frame without any colour table
// has pixels beyond 2^code size, which the writer refuses); when giflib
// reads the damaged file, it reads what we wrote to the same model.
TEST(ImageInterop, MalformedFilesFailCleanly) {
  fs::path folder = gifcheck::SharedData("malformed");
  if (folder.empty()) GTEST_SKIP() << "shared test data (testdata/malformed) is absent";
  std::vector<fs::path> files = gifcheck::GifsIn(folder);
  ASSERT_FALSE(files.empty());
  // Every damaged file gives an error or at least one warning, among them
  // code size 9 for 4 colours (afl-015), no picture at all (afl-022, afl-024),
  // code size 0 and then the end of the file (afl-026) and an end code before
  // the last pixel (afl-045).
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    if (path.filename() == "waves.gif") {  // a valid animation
      CheckValidFile(path);
      continue;
    }
    Bytes data = gifcheck::ReadFile(path);
    Loaded ours;
    bool raised = false;
    try {
      Load(ours, data);
    } catch (const GIFException&) {
      raised = true;
    }
    EXPECT_TRUE(raised || !ours.warnings.empty()) << "loaded without a warning";
    if (raised) continue;
    Bytes written;
    try {
      written = Save(*ours.image);
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), ours.image->GetEmpty() ? gifmsg::UnsupportedVersion : gifmsg::ColorNotInTable);
      continue;
    }
    Loaded again;
    ASSERT_NO_THROW(Load(again, written));
    EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*again.image), gifcheck::ModelOf(*ours.image)), "");
    gifcheck::Image original, reread;
    std::string error;
    if (!gifcheck::DecodeWithGiflib(data, original, error)) continue;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, reread, error)) << "giflib: " << error;
    EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*ours.image), reread), "");
  }
}

// Optimisers give a full colour table one more index, most often for the
// transparent colour: such files load as they are and are written with
// their tables as they are and a code size that covers every index, the
// one the file came with, by either coder.
TEST(ImageInterop, IndicesBeyondTheTableAreWrittenAsRead) {
  std::vector<std::pair<std::string, Bytes>> files = {{"hand-built", gifcheck::BeyondTableFixture()}};
  bool peers = true;
  for (const char* level : {"-O2", "-O3"}) {
    Bytes recording = gifcheck::GifsicleOptimisedRecording(level);
    peers = !recording.empty();
    if (peers) files.emplace_back(std::string("gifsicle ") + level, std::move(recording));
  }
  for (const auto& [name, data] : files) {
    SCOPED_TRACE(name);
    gifcheck::Image original;
    std::vector<int> originalSizes;
    std::string error;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(data, original, error)) << error;
    ASSERT_TRUE(gifcheck::CodeSizesWithGiflib(data, originalSizes, error)) << error;
    ASSERT_EQ(originalSizes.size(), original.frames.size());
    // The frames that reach beyond their tables, and the size of each.
    std::vector<int> tableSizes;
    int beyond = 0;
    for (const gifcheck::Frame& frame : original.frames) {
      tableSizes.push_back(frame.localCount > 0 ? frame.localCount : original.globalCount);
      const int largest = frame.pixels.empty() ? 0 : *std::max_element(frame.pixels.begin(), frame.pixels.end());
      if (largest >= tableSizes.back()) ++beyond;
    }
    ASSERT_GT(beyond, 0) << "no frame reaches beyond its table";

    CheckValidData(data);
    Loaded ours;
    Load(ours, data);
    for (TCodeKind coder : {ckLZW, ckRunLength}) {
      SCOPED_TRACE(coder == ckLZW ? "LZW" : "run-length");
      ours.image->CodeKind = coder;
      const Bytes written = Save(*ours.image);
      gifcheck::Image reread;
      std::vector<int> sizes;
      ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, reread, error)) << error;
      ASSERT_TRUE(gifcheck::CodeSizesWithGiflib(written, sizes, error)) << error;
      EXPECT_EQ(gifcheck::Difference(reread, original), "");
      ASSERT_EQ(sizes.size(), originalSizes.size());
      for (size_t k = 0; k < sizes.size(); ++k) {
        const gifcheck::Frame& frame = original.frames[k];
        const int largest = *std::max_element(frame.pixels.begin(), frame.pixels.end());
        EXPECT_GE(sizes[k], gifcheck::CodeSizeFor(largest + 1)) << "frame " << k;
        if (largest >= tableSizes[k]) {
          EXPECT_EQ(sizes[k], originalSizes[k]) << "frame " << k;
        }
      }
    }
  }
  if (!peers) GTEST_SKIP() << "ImageMagick (" << kConvert << ") or gifsicle (" << kGifsicle << ") is missing";
}
