// What optimising must never do: change a picture that the animation shows
// or how long it stays. Every file of the conformance suite and many random
// animations are played before and after Streamline and MergeColorTables;
// the results must also be written so that giflib and our reader read
// them back as they are, with either pixel coder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "image_support.h"
#include "optimize_support.h"

namespace fs = std::filesystem;
using optcheck::Bytes;

namespace {

struct Operation {
  std::string name;
  // Options of a Streamline that runs first; none when negative.
  int streamline;
  bool merge;
};

// Every option set of Streamline, the merge alone and after Streamline.
std::vector<Operation> Operations() {
  std::vector<Operation> operations;
  for (int options = 0; options < 0x20; ++options)
    operations.push_back({"Streamline " + std::to_string(options), options, false});
  operations.push_back({"merge", -1, true});
  operations.push_back({"Streamline 0x1F, then merge", 0x1F, true});
  return operations;
}

// The image as written: giflib reads what our reader reads, and that shows
// what the image showed.
void ExpectWrittenAsIs(TGIFImage& image, const optcheck::Playback& shown) {
  for (TCodeKind coder : {ckLZW, ckRunLength}) {
    SCOPED_TRACE(coder == ckLZW ? "LZW" : "run-length");
    image.CodeKind = coder;
    const Bytes written = optcheck::Save(image);
    gifcheck::Image theirs;
    std::string error;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, theirs, error)) << "giflib: " << error;
    auto again = optcheck::Load(written);
    EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(*again), theirs), "");
    EXPECT_EQ(optcheck::Difference(shown, optcheck::Play(*again)), "") << "read back";
  }
}

void CheckKeepsWhatIsShown(const Bytes& data) {
  auto original = optcheck::Load(data);
  const optcheck::Playback before = optcheck::Play(*original);
  const optcheck::ColorUse colors = optcheck::ColorsInUse(*original);
  static const std::vector<Operation> operations = Operations();
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    auto image = optcheck::Load(data);
    // Bitmaps rendered before must not outlive the pixels they show.
    for (Integer i = 0; i < image->Images->GetCount(); ++i) image->Images->FrameAt(i)->RenderedBitmap();
    if (operation.streamline >= 0)
      image->Streamline(TStreamlineFlags(operation.streamline), image->ReductionMethod,
                        image->DitherKind, image->ReductionBits);
    if (operation.merge) {
      const Bytes unmerged = optcheck::Save(*image);
      try {
        image->MergeColorTables();
      } catch (const GIFException& e) {
        // Only when no frame shows a colour; nothing has changed then.
        EXPECT_EQ(colors.colors, 0) << e.what();
        EXPECT_EQ(optcheck::Save(*image), unmerged);
        continue;
      }
      for (Integer i = 0; i < image->Images->GetCount(); ++i)
        EXPECT_EQ(image->Images->FrameAt(i)->LocalTable->UsedEntries(), 0);
      EXPECT_TRUE(image->GlobalColorTable().SortedByUse());
    }
    for (Integer i = 0; i < image->Images->GetCount(); ++i)
      EXPECT_FALSE(image->Images->FrameAt(i)->BitmapCached()) << "frame " << i;
    const optcheck::Playback after = optcheck::Play(*image);
    if (colors.Fits() || !operation.merge) {
      EXPECT_EQ(optcheck::Difference(before, after), "");
    } else {
      // More colours than one table holds: colours may change, the frames,
      // their times and the looping may not.
      EXPECT_EQ(after.frames, before.frames);
      EXPECT_EQ(after.storedDelays, before.storedDelays);
      EXPECT_EQ(after.loopCount, before.loopCount);
      EXPECT_EQ(after.firstPass.size(), before.firstPass.size());
      EXPECT_EQ(after.laterPass.size(), before.laterPass.size());
      for (size_t k = 0; k < std::min(before.firstPass.size(), after.firstPass.size()); ++k)
        EXPECT_EQ(after.firstPass[k].hundredths, before.firstPass[k].hundredths) << "picture " << k;
    }
    ExpectWrittenAsIs(*image, after);
  }
}

// Files whose frames use the index one past their colour table: the
// hand-built one and, when the peers are there, a recording that gifsicle
// optimised.
std::vector<Bytes> BeyondTableFiles() {
  std::vector<Bytes> files = {gifcheck::BeyondTableFixture()};
  Bytes recording = gifcheck::GifsicleOptimisedRecording("-O2");
  if (!recording.empty()) files.push_back(std::move(recording));
  return files;
}

}  // namespace

TEST(OptimizeProperty, FilesBeyondTheirTablesShowTheSameAfterwards) {
  const std::vector<Bytes> files = BeyondTableFiles();
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(n == 0 ? "hand-built" : "gifsicle -O2");
    CheckKeepsWhatIsShown(files[n]);
  }
  if (files.size() < 2) GTEST_SKIP() << "ImageMagick or gifsicle is missing";
}

TEST(OptimizeProperty, ConformanceFilesShowTheSameAfterwards) {
  const fs::path folder = gifcheck::SharedData("conformance");
  if (folder.empty()) GTEST_SKIP() << "shared test data (testdata/conformance) is absent";
  const std::vector<fs::path> files = gifcheck::GifsIn(folder);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    CheckKeepsWhatIsShown(gifcheck::ReadFile(file));
  }
}

TEST(OptimizeProperty, RandomAnimationsShowTheSameAfterwards) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TGIFImage image;
    optcheck::MakeAnimation(image, seed);
    CheckKeepsWhatIsShown(optcheck::Save(image));
    if (HasFatalFailure()) return;
  }
}

// The same through the library's painter, on the suite and on random
// animations (without the undefined disposal methods, which the painter
// skips or draws depending on the other frames' methods).
TEST(OptimizeProperty, PainterShowsTheSameAfterwards) {
  std::vector<Bytes> files = BeyondTableFiles();
  const fs::path folder = gifcheck::SharedData("conformance");
  if (!folder.empty())
    for (const fs::path& file : gifcheck::GifsIn(folder)) files.push_back(gifcheck::ReadFile(file));
  for (std::uint32_t seed = 1; files.size() < 150; ++seed) {
    TGIFImage image;
    optcheck::MakeAnimation(image, seed);
    bool defined = true;
    for (Integer i = 0; i < image.Images->GetCount(); ++i) {
      TGIFGraphicControlExtension* control = image.Images->FrameAt(i)->ControlExtension;
      defined = defined && (control == nullptr || control->QueryDisposal() <= 3);
    }
    if (defined) files.push_back(optcheck::Save(image));
  }
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE("animation " + std::to_string(n));
    auto original = optcheck::Load(files[n]);
    const optcheck::Playback before = optcheck::PlayWithPainter(*original);
    const bool fits = optcheck::ColorsInUse(*original).Fits();
    for (int options : {0x19, 0x1F, -1}) {
      SCOPED_TRACE(options < 0 ? "merge" : "Streamline " + std::to_string(options));
      auto image = optcheck::Load(files[n]);
      if (options >= 0) {
        image->Streamline(TStreamlineFlags(options), image->ReductionMethod, image->DitherKind,
                          image->ReductionBits);
      } else {
        if (!fits) continue;
        try {
          image->MergeColorTables();
        } catch (const GIFException&) {
          continue;
        }
      }
      EXPECT_EQ(optcheck::Difference(before, optcheck::PlayWithPainter(*image)), "");
    }
  }
}

// The oracle itself: the compositor shows every frame of the suite as the
// suite's reference pictures do.
TEST(OptimizeProperty, CompositorAgreesWithTheReferencePictures) {
  const fs::path folder = gifcheck::SharedData("conformance");
  if (folder.empty()) GTEST_SKIP() << "shared test data (testdata/conformance) is absent";
  int compared = 0;
  for (const fs::path& file : gifcheck::GifsIn(folder)) {
    const std::string name = file.stem().string();
    SCOPED_TRACE(name);
    auto image = optcheck::Load(gifcheck::ReadFile(file));
    const optcheck::Playback shown = optcheck::Play(*image);
    for (size_t k = 0; k < shown.firstPass.size(); ++k) {
      fs::path png = folder / "frames" / (name + "-" + std::to_string(k) + ".png");
      if (!fs::exists(png)) png = folder / "frames" / (name + ".png");
      int width = 0, height = 0;
      Bytes expected;
      ASSERT_TRUE(optcheck::ReadPng(png, width, height, expected)) << png;
      ASSERT_EQ(width, shown.width);
      ASSERT_EQ(height, shown.height);
      const Bytes& ours = shown.firstPass[k].rgba;
      for (size_t at = 0; at < expected.size(); at += 4) {
        const bool clear = expected[at + 3] == 0 && ours[at + 3] == 0;
        ASSERT_TRUE(clear || std::equal(&expected[at], &expected[at] + 4, &ours[at]))
            << "frame " << k << " pixel " << at / 4;
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 40);
}
