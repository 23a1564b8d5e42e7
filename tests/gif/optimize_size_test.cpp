// What optimising writes for files that other coders wrote: a frame that
// Streamline leaves as it was keeps the image data it was read with, so no
// option set writes more than the file held; a frame whose pixels change is
// coded again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gif/GIFImage.h"
#include "image_support.h"
#include "optimize_support.h"

namespace fs = std::filesystem;
using optcheck::Bytes;

namespace {

// The image read from the bytes, and whether reading it warned.
std::unique_ptr<TGIFImage> Read(const Bytes& data, bool& warned) {
  auto image = std::make_unique<TGIFImage>();
  warned = false;
  image->OnWarningMessage = [&warned](TPersistent*, Byte, const std::string&) { warned = true; };
  TMemoryStream stream{Bytes(data)};
  image->LoadFromStream(stream);
  image->OnWarningMessage = nullptr;
  return image;
}

Bytes Streamlined(const Bytes& data, int options) {
  bool warned = false;
  auto image = Read(data, warned);
  image->Streamline(TStreamlineFlags(options), image->ReductionMethod, image->DitherKind, image->ReductionBits);
  return optcheck::Save(*image);
}

// A still plasma of 256 colours that gifsicle -O3 wrote.
Bytes GifsicleStill() {
  const char* const convert = "/usr/bin/convert";
  const char* const gifsicle = "/usr/bin/gifsicle";
  if (access(convert, X_OK) != 0 || access(gifsicle, X_OK) != 0) return {};
  gifcheck::TempDir dir;
  const std::string plain = (dir / "plain.gif").string(), optimised = (dir / "optimised.gif").string();
  if (gifcheck::Run({convert, "-seed", "5", "-size", "200x150", "plasma:", "-colors", "256", plain}) != 0 ||
      gifcheck::Run({gifsicle, "--no-warnings", "-O3", plain, "-o", optimised}) != 0)
    return {};
  return gifcheck::ReadFile(optimised);
}

// A recording with a patch drawn over it in each frame, optimised by
// ImageMagick's -layers optimize.
Bytes ImageMagickOptimised() {
  const char* const convert = "/usr/bin/convert";
  if (access(convert, X_OK) != 0) return {};
  gifcheck::TempDir dir;
  const std::string optimised = (dir / "optimised.gif").string();
  std::vector<std::string> argv = {convert, "-seed", "4", "-size", "120x80", "plasma:", "-write", "mpr:screen"};
  for (int i = 0; i < 6; ++i)
    argv.insert(argv.end(), {"(", "mpr:screen", "-fill", i % 2 ? "red" : "navy", "-draw",
                             "rectangle " + std::to_string(10 * i) + ",10 " + std::to_string(10 * i + 30) + ",40",
                             ")"});
  argv.insert(argv.end(), {"-delay", "5", "-loop", "0", "-layers", "optimize", optimised});
  if (gifcheck::Run(argv) != 0) return {};
  return gifcheck::ReadFile(optimised);
}

}  // namespace

// gifsicle and ImageMagick code more tightly than our coder: coded again,
// their frames would grow by a few bytes each. No option set writes more
// than such a file holds, also where sorting a table renumbers the pixels,
// and what is written shows the same and reads the same with giflib.
TEST(OptimizeSize, OptimisedFilesDoNotGrow) {
  // Two frames of the gifsicle recording share the global table, whose
  // sorted order gives them indices beyond their code size, so sorting
  // would code them again: there the tables stay as they were read.
  struct File {
    const char* name;
    Bytes data;
  };
  const File files[] = {{"a still picture, gifsicle -O3", GifsicleStill()},
                        {"a recording, gifsicle -O2", gifcheck::GifsicleOptimisedRecording("-O2")},
                        {"a recording, ImageMagick -layers optimize", ImageMagickOptimised()}};
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    if (file.data.empty()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or gifsicle (/usr/bin/gifsicle) is missing";
    const optcheck::Playback before = optcheck::Play(*optcheck::Load(file.data));
    for (int options = 0; options < 0x20; ++options) {
      SCOPED_TRACE("options " + std::to_string(options));
      const Bytes written = Streamlined(file.data, options);
      EXPECT_LE(written.size(), file.data.size());
      EXPECT_EQ(optcheck::Difference(before, optcheck::Play(*optcheck::Load(written))), "");
      gifcheck::Image theirs;
      std::string error;
      ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, theirs, error)) << "giflib: " << error;
      EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*optcheck::Load(written)), theirs), "");
    }
  }
}

// Sorting renumbers the colours of frames that are otherwise as read: the
// data they were read with is renamed along, so no frame takes more bytes
// than before, and it decodes, with giflib too, to the sorted pixels.
TEST(OptimizeSize, SortingKeepsEachFramesLength) {
  const Bytes data = GifsicleStill();
  if (data.empty()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or gifsicle (/usr/bin/gifsicle) is missing";
  bool warned = false;
  auto image = Read(data, warned);
  ASSERT_FALSE(warned);
  const Bytes before = optcheck::Save(*image);
  std::vector<Bytes> read;
  for (Integer i = 0; i < image->Images->Count(); ++i) {
    TGIFSubImage& frame = *image->Images->FrameAt(i);
    read.emplace_back(frame.ReadPixels(), frame.ReadPixels() + frame.Width() * frame.Height());
  }
  image->Streamline(sfSortColorTables, image->ReductionMethod, image->DitherKind, image->ReductionBits);
  const Bytes sorted = optcheck::Save(*image);
  // The tables only lose colours that no pixel uses, and each frame's data
  // is as long as before.
  EXPECT_LE(sorted.size(), before.size());
  std::string error;
  gifcheck::Image theirs;
  ASSERT_TRUE(gifcheck::DecodeWithGiflib(sorted, theirs, error)) << "giflib: " << error;
  ASSERT_EQ(int(theirs.frames.size()), image->Images->Count());
  int renumbered = 0;
  for (Integer i = 0; i < image->Images->Count(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    TGIFSubImage& frame = *image->Images->FrameAt(i);
    const Bytes pixels(frame.ReadPixels(), frame.ReadPixels() + frame.Width() * frame.Height());
    EXPECT_EQ(theirs.frames[size_t(i)].pixels, pixels);
    renumbered += pixels != read[size_t(i)];
  }
  EXPECT_GT(renumbered, 0);
}

// The kept image data goes with any change of the pixels, also through a
// copy, and goes to the copy only: the saved file shows the change, and the
// original is still written as it was read.
TEST(OptimizeSize, ChangedPixelsAreCodedAgain) {
  const Bytes data = GifsicleStill();
  if (data.empty()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or gifsicle (/usr/bin/gifsicle) is missing";
  struct Change {
    const char* name;
    void (*apply)(TGIFSubImage& frame);
  };
  const Change changes[] = {
      {"a row written", [](TGIFSubImage& frame) { frame.RowAt(1)[2] ^= 1; }},
      {"the pixels written", [](TGIFSubImage& frame) { frame.Pixels()[frame.Width() + 2] ^= 1; }},
  };
  bool warned = false;
  auto original = Read(data, warned);
  ASSERT_FALSE(warned);
  const Bytes unchanged = optcheck::Save(*original);
  ASSERT_LE(unchanged.size(), data.size());
  const Byte expected = Byte(original->Images->FrameAt(0)->PixelAt(2, 1) ^ 1);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TGIFImage copy;
    copy.Assign(original.get());
    change.apply(*copy.Images->FrameAt(0));
    auto again = optcheck::Load(optcheck::Save(copy));
    EXPECT_EQ(again->Images->FrameAt(0)->PixelAt(2, 1), expected);
    EXPECT_EQ(optcheck::Save(*original), unchanged);
  }
}

// A file that ends in its image data, without the terminator and the
// trailer, reads without a warning; written again, the data is terminated
// so that another reader reads the file.
TEST(OptimizeSize, DataWithoutTerminatorIsWrittenTerminated) {
  Bytes data = GifsicleStill();
  if (data.empty()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or gifsicle (/usr/bin/gifsicle) is missing";
  ASSERT_GE(data.size(), 2u);
  ASSERT_EQ(data[data.size() - 1], 0x3B);
  ASSERT_EQ(data[data.size() - 2], 0x00);
  data.resize(data.size() - 2);
  bool warned = false;
  auto image = Read(data, warned);
  const Bytes written = optcheck::Save(*image);
  gifcheck::Image theirs;
  std::string error;
  ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, theirs, error)) << "giflib: " << error;
  EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*optcheck::Load(written)), theirs), "");
}

// Every shared file that reads without a warning is written, after every
// option set, in no more bytes than it holds. Damaged files are left out:
// their frames are coded again whole, which may take more bytes than data
// that broke off.
TEST(OptimizeSize, NoOptionSetMakesASharedFileLarger) {
  std::vector<fs::path> files;
  for (const char* folder : {"conformance", "malformed"})
    if (const fs::path path = gifcheck::SharedData(folder); !path.empty())
      for (const fs::path& file : gifcheck::GifsIn(path)) files.push_back(file);
  if (files.empty()) GTEST_SKIP() << "shared test data (testdata/conformance, testdata/malformed) is absent";
  int read = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Bytes data = gifcheck::ReadFile(file);
    bool warned = true;
    try {
      Read(data, warned);
    } catch (const std::exception&) {
      continue;
    }
    if (warned) continue;
    ++read;
    for (int options = 0; options < 0x20; ++options) {
      SCOPED_TRACE("options " + std::to_string(options));
      EXPECT_LE(Streamlined(data, options).size(), data.size());
    }
  }
  EXPECT_GT(read, 0);
}
