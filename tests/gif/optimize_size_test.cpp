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

}  // namespace

// gifsicle codes more tightly than our coder: coded again, its frames grew
// by a few bytes each under every option set. Sorting a table renumbers the
// pixels, which are then coded again, so those option sets are left out.
TEST(OptimizeSize, GifsicleFilesDoNotGrow) {
  struct File {
    const char* name;
    Bytes data;
  };
  const File files[] = {{"a still picture", GifsicleStill()},
                        {"a recording, -O2", gifcheck::GifsicleOptimisedRecording("-O2")}};
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    if (file.data.empty()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or gifsicle (/usr/bin/gifsicle) is missing";
    const optcheck::Playback before = optcheck::Play(*optcheck::Load(file.data));
    for (int options = 0; options < 0x20; ++options) {
      if (options & sfSortColorTables) continue;
      SCOPED_TRACE("options " + std::to_string(options));
      const Bytes written = Streamlined(file.data, options);
      EXPECT_LE(written.size(), file.data.size());
      EXPECT_EQ(optcheck::Difference(before, optcheck::Play(*optcheck::Load(written))), "");
    }
  }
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
