// Saving codes the frames side by side on the worker pool: the bytes, the
// progress and the failures are those of writing frame after frame, on
// every shared test file, the fuzz corpus and random animations, with both
// pixel coders. The ThreadSanitizer build runs these too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/painter/coding_support.h"
#include "gif/stream_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<Byte>;

// What writing frame after frame gives: the header, each frame in turn and
// the trailer; the message of what was raised, or "".
struct Written {
  Bytes bytes;
  std::string failure;
};


Written FrameAfterFrame(TGIFImage& image, TMemoryStream&& stream = TMemoryStream()) {
  Written written;
  try {
    image.Header->SaveToStream(stream);
    for (Integer i = 0; i < image.Images->GetCount(); ++i) image.Images->FrameAt(i)->SaveToStream(stream);
    TGIFTrailer(&image).SaveToStream(stream);
  } catch (const std::exception& e) {
    written.failure = e.what();
  }
  written.bytes = stream.TakeBytes();
  return written;
}

// The image's own save, with the running progress it reports.
Written Saved(TGIFImage& image, std::vector<int>* progress = nullptr, TMemoryStream&& stream = TMemoryStream()) {
  Written written;
  image.OnProgress = [progress](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&,
                                const std::string&) {
    if (progress && stage == psRunning) progress->push_back(percent);
  };
  try {
    image.SaveToStream(stream);
  } catch (const std::exception& e) {
    written.failure = e.what();
  }
  image.OnProgress = nullptr;
  written.bytes = stream.TakeBytes();
  return written;
}

// Each way of writing gets an image of its own: writing readies the
// frames' descriptors, and either way must do that for itself.
void ExpectSameAsFrameAfterFrame(const std::function<void(TGIFImage&)>& make) {
  for (TCodeKind coder : {ckLZW, ckRunLength}) {
    SCOPED_TRACE(coder == ckLZW ? "LZW" : "run-length");
    TGIFImage image, other;
    image.CodeKind = other.CodeKind = coder;
    make(image);
    make(other);
    std::vector<int> progress;
    const Written saved = Saved(image, &progress);
    const Written reference = FrameAfterFrame(other);
    EXPECT_EQ(saved.failure, reference.failure);
    EXPECT_TRUE(saved.bytes == reference.bytes) << "the bytes differ";
    // One report per frame written, in file order.
    const Integer count = image.Images->GetCount();
    if (reference.failure.empty()) {
      ASSERT_EQ(progress.size(), size_t(count));
      for (Integer i = 0; i < count; ++i) EXPECT_EQ(progress[size_t(i)], MulDiv(i + 1, 100, count)) << i;
    }
  }
}

// Many frames of many kinds: local and global tables, interlacing, empty
// frames of extensions only, and, when `failing`, a frame whose pixels no
// table covers, in an image whose tables are small.
void MakeAnimation(TGIFImage& image, std::uint32_t seed, bool failing) {
  std::mt19937 random(seed);
  const int frames = 2 + int(random() % 30);
  const int failure = failing ? int(random() % unsigned(frames)) : -1;
  const bool global = !failing && seed % 3 != 0;
  const unsigned mostColors = failing ? 15 : 255;
  if (global)
    for (int i = 0; i < 40; ++i) image.GlobalColorTable().AppendColor(TColor(random() & 0xFFFFFF));
  for (int k = 0; k < frames; ++k) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage* raw = frame.get();
    image.Images->Add(std::move(frame));
    if (k % 7 == 5 && k != failure) {
      auto comment = std::make_unique<TGIFCommentExtension>(raw);
      comment->CommentLines.Add("frame " + std::to_string(k));
      raw->ExtensionList->Add(std::move(comment));
      continue;
    }
    raw->SetPlacement(Integer(random() % 9), Integer(random() % 9), 1 + Integer(random() % 90),
                      1 + Integer(random() % 70));
    const int colors = k == failure ? 0 : (!global || k % 2 ? 2 + int(random() % mostColors) : 0);
    for (int i = 0; i < colors; ++i) raw->LocalTable->AppendColor(TColor(random() & 0xFFFFFF));
    if (k % 5 == 1) raw->Descriptor.Packed |= idInterlaced;
    const int range = k == failure ? 256 : (colors > 0 ? colors : 40);
    int run = 0;
    Byte value = 0;
    for (Integer i = 0; i < raw->PixelBufferSize; ++i) {
      if (run-- <= 0) {
        value = Byte(random() % unsigned(range));
        run = int(random() % 12);
      }
      raw->Pixels()[i] = value;
    }
    if (k == failure) raw->Pixels()[raw->PixelBufferSize - 1] = 255;
  }
}

}  // namespace

TEST(CodingParallel, KeptFilesAreWrittenAsFrameAfterFrame) {
  const std::vector<fs::path> files = KeptFiles();
  ASSERT_FALSE(files.empty());
  int saved = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const Bytes data = ReadBytes(path);
    auto load = [&data](TGIFImage& image) {
      image.OnWarningMessage = [](TPersistent*, Byte, const std::string&) {};
      TMemoryStream stream{Bytes(data)};
      image.LoadFromStream(stream);
      image.OnWarningMessage = nullptr;
    };
    try {
      TGIFImage image;
      load(image);
      if (image.Images->GetCount() == 0) continue;
    } catch (const std::exception&) {
      continue;
    }
    ExpectSameAsFrameAfterFrame(load);
    ++saved;
  }
  EXPECT_GT(saved, 20);
}

TEST(CodingParallel, RandomAnimationsAndAFailingFrame) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const bool failing = seed % 4 == 0;
    if (failing) {
      TGIFImage image;
      MakeAnimation(image, seed, true);
      EXPECT_EQ(FrameAfterFrame(image).failure, gifmsg::ColorNotInTable);
    }
    ExpectSameAsFrameAfterFrame([&](TGIFImage& image) { MakeAnimation(image, seed, failing); });
  }
}

// A target that takes no more bytes somewhere in the middle: both ways
// raise the write error there, with the same bytes written before it.
TEST(CodingParallel, ATargetThatFillsUpStopsTheSaveWhereItFills) {
  TGIFImage whole;
  MakeAnimation(whole, 5, false);
  const Integer size = Integer(FrameAfterFrame(whole).bytes.size());
  for (Integer room : {0, 13, 700, size / 2, size - 1}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size) + " bytes");
    TGIFImage image, other;
    MakeAnimation(image, 5, false);
    MakeAnimation(other, 5, false);
    const Written saved = Saved(image, nullptr, TFullStream(room));
    const Written reference = FrameAfterFrame(other, TFullStream(room));
    EXPECT_FALSE(saved.failure.empty());
    EXPECT_EQ(saved.failure, reference.failure);
    EXPECT_TRUE(saved.bytes == reference.bytes);
    EXPECT_EQ(saved.bytes.size(), size_t(room));
  }
}
