// Loading decodes the frames side by side on the worker pool: the model,
// the warnings, the progress, the failure and the stream position are those
// of reading frame after frame (the pool of no workers), on every shared
// test file and the fuzz corpus, with warning and progress handlers that
// raise at each of their calls. The ThreadSanitizer build runs these too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/painter/coding_support.h"
#include "platform/classes/WorkerPool.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<Byte>;

Bytes Written(const std::function<void(TStream&)>& write) {
  TMemoryStream stream;
  write(stream);
  return stream.TakeBytes();
}

// Everything a load leaves behind and everything it said on the way, as
// text, so that two loads compare with one EXPECT.
struct Loaded {
  std::string events;  // warnings and progress in order, then the failure
  std::string model;
  Int64 position = 0;
};

// Loads the bytes; the warning handler raises at its `raiseAtWarning`-th
// call and the progress handler at its `raiseAtProgress`-th running
// notification (0: never).
Loaded Load(const Bytes& data, int raiseAtWarning = 0, int raiseAtProgress = 0) {
  Loaded loaded;
  std::ostringstream events;
  TGIFImage image;
  int warnings = 0, progress = 0;
  image.OnWarningMessage = [&](TPersistent* sender, Byte severity, const std::string& message) {
    events << "warning " << typeid(*sender).name() << " " << int(severity) << " " << message << "\n";
    if (++warnings == raiseAtWarning) throw GIFException("stop at warning");
  };
  image.OnProgress = [&](TPersistent*, TProgressStage stage, Byte percent, bool redraw, const TRect&,
                         const std::string& text) {
    events << "progress " << int(stage) << " " << int(percent) << " " << redraw << " " << text << "\n";
    if (stage == psRunning && ++progress == raiseAtProgress) throw GIFException("stop at progress");
  };
  TMemoryStream stream{Bytes(data)};
  try {
    image.LoadFromStream(stream);
  } catch (const std::exception& e) {
    events << "failed " << e.what() << "\n";
  }
  image.OnWarningMessage = nullptr;
  image.OnProgress = nullptr;
  loaded.events = events.str();
  loaded.position = stream.Position();

  std::ostringstream model;
  model << "screen " << image.GetWidth() << "x" << image.GetHeight() << " global "
        << image.GlobalColorTable().UsedEntries() << "\n";
  const Bytes global = Written([&](TStream& s) { image.GlobalColorTable().WriteTable(s); });
  model.write(reinterpret_cast<const char*>(global.data()), std::streamsize(global.size()));
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* frame = image.Images->FrameAt(i);
    const TGIFImageDescriptor& d = frame->Descriptor;
    model << "\nframe " << i << " " << d.Left << "," << d.Top << " " << d.Width << "x" << d.Height << " packed "
          << int(d.Packed) << " transparent " << frame->TransparencyOn << " pixels " << frame->PixelBufferSize
          << "\n";
    const Bytes table = Written([&](TStream& s) { frame->LocalTable->WriteTable(s); });
    const Bytes extensions = Written([&](TStream& s) { frame->ExtensionList->SaveToStream(s); });
    for (const Bytes* part : {&table, &extensions})
      model.write(reinterpret_cast<const char*>(part->data()), std::streamsize(part->size()));
    if (frame->Pixels() != nullptr)
      model.write(reinterpret_cast<const char*>(frame->Pixels()), frame->PixelBufferSize);
  }
  loaded.model = model.str();
  return loaded;
}

// The same load frame after frame, on a pool of no workers.
Loaded LoadFrameAfterFrame(const Bytes& data, int raiseAtWarning = 0, int raiseAtProgress = 0) {
  TWorkerPool none(0);
  TWorkerPool::TSharedPool scope(none);
  return Load(data, raiseAtWarning, raiseAtProgress);
}

void ExpectSameLoads(const Bytes& data, int raiseAtWarning = 0, int raiseAtProgress = 0) {
  const Loaded parallel = Load(data, raiseAtWarning, raiseAtProgress);
  const Loaded plain = LoadFrameAfterFrame(data, raiseAtWarning, raiseAtProgress);
  EXPECT_EQ(parallel.events, plain.events);
  EXPECT_TRUE(parallel.model == plain.model) << "the models differ";
  EXPECT_EQ(parallel.position, plain.position);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An animation of many small frames, saved: local and global tables,
// interlacing, transparency and comments.
Bytes RandomAnimation(std::uint32_t seed) {
  std::mt19937 random(seed);
  TGIFImage image;
  for (int i = 0; i < 64; ++i) image.GlobalColorTable().AppendColor(TColor(random() & 0xFFFFFF));
  const int frames = 3 + int(random() % 40);
  for (int k = 0; k < frames; ++k) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage* raw = frame.get();
    image.Images->Add(std::move(frame));
    raw->SetPlacement(Integer(random() % 20), Integer(random() % 20), 1 + Integer(random() % 120),
                      1 + Integer(random() % 90));
    if (k % 3 == 1)
      for (int i = 0; i < 200; ++i) raw->LocalTable->AppendColor(TColor(random() & 0xFFFFFF));
    if (k % 4 == 2) raw->Descriptor.Packed |= idInterlaced;
    if (k % 5 == 3) {
      auto control = std::make_unique<TGIFGraphicControlExtension>(raw);
      TGIFGraphicControlExtension* c = control.get();
      raw->ExtensionList->Add(std::move(control));
      c->StoreTransparentFlag(true);
      c->StoreTransparentIndex(7);
      auto comment = std::make_unique<TGIFCommentExtension>(raw);
      comment->CommentLines.Add("frame " + std::to_string(k));
      raw->ExtensionList->Add(std::move(comment));
    }
    const unsigned colors = raw->LocalTable->UsedEntries() > 0 ? 200 : 64;
    Byte value = 0;
    for (Integer i = 0, run = 0; i < raw->PixelBufferSize; ++i) {
      if (run-- <= 0) {
        value = Byte(random() % colors);
        run = int(random() % 9);
      }
      raw->Pixels()[i] = value;
    }
  }
  return Written([&](TStream& s) { image.SaveToStream(s); });
}

}  // namespace

TEST(LoadingParallel, KeptFilesLoadAsFrameAfterFrame) {
  const std::vector<fs::path> files = KeptFiles();
  ASSERT_FALSE(files.empty());
  int multiFrame = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const Bytes data = ReadBytes(path);
    ExpectSameLoads(data);
    const Loaded plain = LoadFrameAfterFrame(data);
    if (Count(plain.model, "\nframe ") > 1) ++multiFrame;
    // Handlers that raise at each of their calls, up to a few.
    const int warnings = std::min(Count(plain.events, "warning "), 4);
    for (int n = 1; n <= warnings; ++n) {
      SCOPED_TRACE("the warning handler raises at call " + std::to_string(n));
      ExpectSameLoads(data, n, 0);
    }
    const int reports = std::min(Count(plain.events, "progress 1 "), 3);
    for (int n = 1; n <= reports; ++n) {
      SCOPED_TRACE("the progress handler raises at report " + std::to_string(n));
      ExpectSameLoads(data, 0, n);
    }
  }
  EXPECT_GT(multiFrame, 10);
}

// Whole animations, then the same cut off at many places (inside the image
// data of some frame most of the time) and with a frame's data damaged.
TEST(LoadingParallel, RandomAnimationsWholeCutAndDamaged) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Bytes whole = RandomAnimation(seed);
    ExpectSameLoads(whole);
    EXPECT_EQ(Count(LoadFrameAfterFrame(whole).events, "warning "), 0);
    std::mt19937 random(seed);
    for (int cut = 0; cut < 6; ++cut) {
      const size_t at = 13 + random() % (whole.size() - 13);
      SCOPED_TRACE("cut at " + std::to_string(at));
      ExpectSameLoads(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(at)));
      Bytes damaged = whole;
      for (size_t i = at; i < std::min(damaged.size(), at + 40); ++i) damaged[i] = Byte(random());
      ExpectSameLoads(damaged);
      ExpectSameLoads(damaged, 1, 0);
    }
  }
}
