// The whole image: settings, the version rule, the block order on writing,
// reading with its warnings and failures, the progress protocol, copying.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "platform/classes/WorkerPool.h"
#include "image_support.h"

using gifcheck::Bytes;

namespace {

struct ProgressStep {
  TPersistent* sender;
  TProgressStage stage;
  int percent;
  bool redraw;
  std::string message;
};

struct Recorder {
  std::vector<ProgressStep> steps;
  std::vector<std::string> warnings;
  void Attach(TGIFImage& image) {
    image.OnProgress = [this](TPersistent* sender, TProgressStage stage, Byte percent, bool redraw,
                              const TRect& rect, const std::string& message) {
      EXPECT_TRUE(rect.Left == 0 && rect.Top == 0 && rect.Right == 0 && rect.Bottom == 0);
      steps.push_back({sender, stage, percent, redraw, message});
    };
    image.OnWarningMessage = [this](TPersistent*, Byte, const std::string& message) {
      warnings.push_back(message);
    };
  }
  void Load(TGIFImage& image, const Bytes& file) {
    Attach(image);
    TMemoryStream stream{file};
    image.LoadFromStream(stream);
  }
  // One start at 0 %, running steps, one end: the protocol of every
  // operation that reports progress.
  void ExpectProtocol(const std::string& text, int endPercent) const {
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front().stage, psStarting);
    EXPECT_EQ(steps.front().percent, 0);
    EXPECT_EQ(steps.back().stage, psEnding);
    EXPECT_EQ(steps.back().percent, endPercent);
    for (size_t i = 1; i + 1 < steps.size(); ++i) EXPECT_EQ(steps[i].stage, psRunning);
    for (const ProgressStep& step : steps) EXPECT_EQ(step.message, text);
  }
};

TGIFSubImage* AddFrame(TGIFImage& image, Word left, Word top, Word width, Word height) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* result = frame.get();
  image.Images->Add(std::move(frame));
  result->SetPlacement(left, top, width, height);
  return result;
}

void AddComment(TGIFSubImage& frame, const std::string& text) {
  auto* comment = new TGIFCommentExtension(&frame);
  frame.ExtensionList->Add(std::unique_ptr<TGIFExtension>(comment));
  comment->CommentLines.Add(text);
}

Bytes Save(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

std::string Version(const Bytes& file) { return std::string(file.begin(), file.begin() + 6); }

// A two-colour image of three 2 x 1 frames, written by us.
Bytes ThreeFrames() {
  TGIFImage image;
  image.GlobalColorTable().AppendColor(0x000000);
  image.GlobalColorTable().AppendColor(0xFFFFFF);
  for (int i = 0; i < 3; ++i) AddFrame(image, 0, 0, 2, 1)->RowAt(0)[1] = 1;
  return Save(image);
}

// Where the image descriptors of a file without extensions and local
// tables stand.
std::vector<size_t> DescriptorOffsets(const Bytes& file) {
  size_t pos = 13;
  if (file[10] & 0x80) pos += 3u << ((file[10] & 7) + 1);
  std::vector<size_t> offsets;
  while (pos < file.size() && file[pos] == 0x2C) {
    offsets.push_back(pos);
    pos += 10 + 1;
    while (file[pos] != 0) pos += 1 + file[pos];
    ++pos;
  }
  return offsets;
}

}  // namespace

TEST(ImageStream, SavingWithoutFramesRaisesAndWritesNothing) {
  TGIFImage image;
  Recorder recorder;
  recorder.Attach(image);
  TMemoryStream stream;
  EXPECT_THROW(image.SaveToStream(stream), GIFException);
  EXPECT_EQ(stream.Size(), 0);
  recorder.ExpectProtocol(gifmsg::Saving, 0);
}

// Only the frames decide the version: a sorted global table or an aspect
// byte alone keep 87a; one comment anywhere makes 89a.
TEST(ImageStream, VersionRule) {
  TGIFImage image;
  image.GlobalColorTable().AppendColor(0x000000);
  image.GlobalColorTable().AppendColor(0xFFFFFF);
  image.GlobalColorTable().SetSortedByUse(true);
  AddFrame(image, 0, 0, 2, 2);
  TGIFSubImage* last = AddFrame(image, 0, 0, 1, 1);
  EXPECT_EQ(image.RequiredVersion(), fv87a);
  EXPECT_EQ(Version(Save(image)), "GIF87a");
  AddComment(*last, "note");
  EXPECT_EQ(image.RequiredVersion(), fv89a);
  EXPECT_EQ(Version(Save(image)), "GIF89a");
}

// The exact bytes of a small animation: header with recomputed packed byte,
// looping extension, graphic control extension, descriptor, image data,
// an empty frame holding a comment before the trailer.
TEST(ImageStream, ByteExactFile) {
  TGIFImage image;
  image.GlobalColorTable().AppendColor(0x0000FF);  // red
  image.GlobalColorTable().AppendColor(0x00FF00);
  image.GlobalColorTable().AppendColor(0xFF0000);
  TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
  frame->RowAt(0)[0] = 3;
  auto* loop = new TGIFAppExtNSLoop(frame);
  frame->ExtensionList->Add(std::unique_ptr<TGIFExtension>(loop));
  loop->LoopCount = 5;
  auto* control = new TGIFGraphicControlExtension(frame);
  frame->ExtensionList->Add(std::unique_ptr<TGIFExtension>(control));
  control->StoreDelay(100);
  control->StoreUserInput(true);
  auto tail = std::make_unique<TGIFSubImage>(&image);
  AddComment(*tail, "abc");
  image.Images->Add(std::move(tail));

  Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0,
                    0x91,  // global table, resolution 1, 4 entries
                    0, 0,
                    0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,
                    0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                    3, 1, 5, 0, 0,
                    0x21, 0xF9, 4, 2, 100, 0, 0, 0,
                    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                    2, 2, 0x5C, 0x01, 0,  // clear, 3, end: 3 bits each
                    0x21, 0xFE, 3, 'a', 'b', 'c', 0,
                    0x3B};
  EXPECT_EQ(Save(image), expected);
}

TEST(ImageStream, ZeroBytesBetweenBlocksAndAMissingTrailer) {
  Bytes file = ThreeFrames();
  ASSERT_EQ(file.back(), 0x3B);
  file.pop_back();
  // Zero bytes before the second frame's descriptor.
  std::vector<size_t> frames = DescriptorOffsets(file);
  ASSERT_EQ(frames.size(), 3u);
  file.insert(file.begin() + long(frames[1]), {0, 0, 0});
  TGIFImage image;
  Recorder recorder;
  recorder.Load(image, file);
  EXPECT_EQ(image.Images->GetCount(), 3);
  EXPECT_TRUE(recorder.warnings.empty());
}

TEST(ImageStream, UnknownBlockEndsTheFrameList) {
  Bytes file = ThreeFrames();
  file.back() = 0x42;  // in place of the trailer
  TGIFImage image;
  Recorder recorder;
  recorder.Load(image, file);
  EXPECT_EQ(image.Images->GetCount(), 3);
  EXPECT_EQ(recorder.warnings, (std::vector<std::string>{gifmsg::UnknownBlock, gifmsg::BadTrailer}));
}

// A failure inside the third frame keeps the first two, sets the stream
// back to where reading began and ends the progress with 0 %.
TEST(ImageStream, FailureInsideTheThirdFrame) {
  Bytes good = ThreeFrames();
  // Cut the file inside the third frame's descriptor.
  std::vector<size_t> frames = DescriptorOffsets(good);
  ASSERT_EQ(frames.size(), 3u);
  size_t third = frames[2];
  Bytes file = {1, 2, 3};  // reading begins after these
  file.insert(file.end(), good.begin(), good.begin() + long(third) + 5);
  TGIFImage image;
  Recorder recorder;
  recorder.Attach(image);
  TMemoryStream stream{file};
  stream.SetPosition(3);
  EXPECT_THROW(image.LoadFromStream(stream), GIFException);
  EXPECT_EQ(image.Images->GetCount(), 2);
  EXPECT_EQ(stream.Position(), 3);
  recorder.ExpectProtocol(gifmsg::Loading, 0);
}

// Whether the data ran out before the trailer, wherever it stops; a file
// that ends as GIF files do, or at a block the reader does not know, did not.
TEST(ImageStream, EndedEarlyTellsThatTheDataRanOutBeforeTheTrailer) {
  const Bytes good = ThreeFrames();
  const std::vector<size_t> frames = DescriptorOffsets(good);
  ASSERT_EQ(frames.size(), 3u);
  // The third frame: descriptor (10 bytes), code size, one sub-block of
  // data, terminator, then the trailer.
  const size_t third = frames[2];
  ASSERT_GE(good[third + 11], 2);
  ASSERT_EQ(good.size(), third + 12 + good[third + 11] + 2);
  const auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + long(size)); };
  Bytes junk = good;
  junk.insert(junk.end(), {0x3B, 'x', 0});
  Bytes unknown = good;
  unknown.back() = 0x42;
  struct Case {
    const char* where;
    Bytes file;
    bool fails;
    int frames;
    bool endedEarly;
  } cases[] = {
      {"whole", good, false, 3, false},
      {"bytes after the trailer", junk, false, 3, false},
      {"a block no reader knows in place of the trailer", unknown, false, 3, false},
      {"no trailer", cut(good.size() - 1), false, 3, true},
      {"no terminator", cut(good.size() - 2), false, 3, true},
      {"inside a sub-block", cut(third + 13), false, 3, true},
      {"before a sub-block's data", cut(third + 12), false, 3, true},
      {"behind the code size", cut(third + 11), false, 3, true},
      {"where the third frame begins", cut(third), false, 2, true},
      {"inside the third descriptor", cut(third + 5), true, 2, true},
      {"inside the screen descriptor", cut(9), true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TGIFImage image;
    // A cut file first: each load says it afresh.
    TMemoryStream previous{cut(third)};
    image.LoadFromStream(previous);
    ASSERT_TRUE(image.EndedEarly);
    TMemoryStream stream{c.file};
    if (c.fails)
      EXPECT_THROW(image.LoadFromStream(stream), GIFException);
    else
      EXPECT_NO_THROW(image.LoadFromStream(stream));
    EXPECT_EQ(image.Images->GetCount(), c.frames);
    EXPECT_EQ(image.EndedEarly, c.endedEarly);
  }
  // A failure that is not about missing data.
  TGIFImage image;
  image.OnWarningMessage = [](TPersistent*, Byte, const std::string&) { throw GIFException("GIF file aborted"); };
  TMemoryStream stream{unknown};
  EXPECT_THROW(image.LoadFromStream(stream), GIFException);
  EXPECT_FALSE(image.EndedEarly);
}

TEST(ImageStream, ProgressOfLoadingAndSaving) {
  Bytes file = ThreeFrames();
  TGIFImage image;
  Recorder recorder;
  recorder.Load(image, file);
  recorder.ExpectProtocol(gifmsg::Loading, 100);
  ASSERT_EQ(recorder.steps.size(), 5u);
  EXPECT_EQ(recorder.steps[0].sender, &image);
  EXPECT_EQ(recorder.steps[1].sender, image.Images.get());
  EXPECT_FALSE(recorder.steps[0].redraw);
  EXPECT_TRUE(recorder.steps[4].redraw);
  // After each frame: the stream position in percent of its size, rounded
  // to nearest.
  std::vector<size_t> ends = DescriptorOffsets(file);
  ends.erase(ends.begin());
  ends.push_back(file.size() - 1);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(recorder.steps[i + 1].percent, int(std::floor(ends[i] * 100.0 / file.size() + 0.5)));

  recorder.steps.clear();
  Save(image);
  recorder.ExpectProtocol(gifmsg::Saving, 100);
  ASSERT_EQ(recorder.steps.size(), 5u);
  EXPECT_EQ(recorder.steps[1].percent, 33);
  EXPECT_EQ(recorder.steps[2].percent, 67);
  EXPECT_EQ(recorder.steps[3].percent, 100);
  EXPECT_EQ(recorder.steps[2].sender, image.Images.get());
  EXPECT_FALSE(recorder.steps[3].redraw);
  EXPECT_TRUE(recorder.steps[4].redraw);
}

// A copy takes the header, the frames and the drawing settings; it keeps
// its own reduction bits, coder and speed, and ends with no handlers. The
// copy reports through the source's handlers.
TEST(ImageStream, AssignFromAnotherImage) {
  TMemoryStream stream{ThreeFrames()};
  TGIFImage source;
  source.LoadFromStream(stream);
  source.DrawFlags = afAnimate | afTile;
  source.ReductionMethod = TReductionMethod(2);
  source.DitherKind = TDitherKind(3);
  source.PainterPriority = 5;
  source.BackdropColor = 0x123456;
  source.ReductionBits = 4;
  source.CodeKind = ckRunLength;
  source.SpeedPercent = 300;
  Recorder recorder;
  recorder.Attach(source);

  TGIFImage target;
  target.ChangeReductionBits(6);
  target.OnWarningMessage = [](TPersistent*, Byte, const std::string&) {};
  target.Assign(&source);
  EXPECT_EQ(target.Images->GetCount(), 3);
  EXPECT_EQ(gifcheck::Difference(gifcheck::ModelOf(target), gifcheck::ModelOf(source)), "");
  EXPECT_EQ(target.DrawFlags, afAnimate | afTile);
  EXPECT_EQ(target.ReductionMethod, TReductionMethod(2));
  EXPECT_EQ(target.DitherKind, TDitherKind(3));
  EXPECT_EQ(target.PainterPriority, 5);
  EXPECT_EQ(target.BackdropColor, TColor(0x123456));
  EXPECT_EQ(target.ReductionBits, 6);
  EXPECT_EQ(target.CodeKind, DefaultCodeKind);
  EXPECT_EQ(target.SpeedPercent, DefaultSpeedPercent);
  EXPECT_FALSE(target.OnWarningMessage);
  EXPECT_FALSE(target.OnProgress);
  recorder.ExpectProtocol(gifmsg::Copying, 100);
  ASSERT_EQ(recorder.steps.size(), 5u);
  EXPECT_EQ(recorder.steps[0].sender, &target);
  EXPECT_EQ(recorder.steps[2].percent, 67);

  // Frames of the copy belong to the copy.
  for (Integer i = 0; i < target.Images->GetCount(); ++i)
    EXPECT_EQ(target.Images->FrameAt(i)->Image(), &target);
  target.Assign(nullptr);
  EXPECT_TRUE(target.GetEmpty());
}

TEST(ImageStream, ScreenSizeAndSettings) {
  TGIFImage image;
  AddFrame(image, 2, 3, 10, 5);
  int changes = 0;
  image.OnChange = [&changes](TPersistent*) { ++changes; };
  EXPECT_THROW(image.SetWidth(11), GIFException);
  EXPECT_THROW(image.SetHeight(7), GIFException);
  EXPECT_EQ(image.GetWidth(), 12);
  EXPECT_EQ(image.GetHeight(), 8);
  EXPECT_EQ(changes, 0);
  image.SetWidth(12);
  EXPECT_EQ(changes, 0);
  image.SetWidth(20);
  EXPECT_EQ(image.GetWidth(), 20);
  EXPECT_EQ(changes, 1);

  image.ChangeAnimationSpeed(-5);
  EXPECT_EQ(image.SpeedPercent, 0);
  image.ChangeAnimationSpeed(5000);
  EXPECT_EQ(image.SpeedPercent, 1000);
  for (int bits : {2, 9}) {
    EXPECT_THROW(image.ChangeReductionBits(bits), GIFException);
    EXPECT_EQ(image.ReductionBits, DefaultReductionBits);
  }
  image.ChangeReductionBits(3);
  EXPECT_EQ(image.ReductionBits, 3);

  TGIFImage twin;
  AddFrame(twin, 2, 3, 10, 5);
  EXPECT_TRUE(image.Equals(&image));
  EXPECT_FALSE(image.Equals(&twin));
}

TEST(ImageStream, AppendFrame) {
  TGIFImage image;
  auto frame = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* raw = frame.release();
  EXPECT_EQ(image.AppendFrame(raw), 0);
  EXPECT_EQ(image.Images->FrameAt(0), raw);
  TStrings other;
  EXPECT_THROW(image.AppendFrame(&other), GIFException);
  EXPECT_EQ(image.Images->GetCount(), 1);
}

TEST(ImageStream, DropCachedRenderingMovesASingleLocalTable) {
  for (int frames : {1, 2}) {
    TGIFImage image;
    for (int i = 0; i < frames; ++i) {
      TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
      frame->LocalTable->AppendColor(0x010203);
      frame->LocalTable->AppendColor(0x040506);
      frame->RowAt(0)[0] = 1;
    }
    image.DropCachedRendering();
    TGIFSubImage& first = *image.Images->FrameAt(0);
    EXPECT_EQ(image.GlobalColorTable().UsedEntries(), frames == 1 ? 2 : 0);
    EXPECT_EQ(first.LocalTable->UsedEntries(), frames == 1 ? 0 : 2);
    EXPECT_EQ(first.PixelAt(0, 0), 1);
  }
}

TEST(ImageStream, ColorResolutionAndBitsPerPixel) {
  TGIFImage image;
  EXPECT_EQ(image.ColorResolution(), -1);
  EXPECT_EQ(image.BitsPerPixel(), 0);
  for (int i = 0; i < 16; ++i) image.GlobalColorTable().AppendColor(i);
  TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
  for (int i = 0; i < 100; ++i) frame->LocalTable->AppendColor(i);
  EXPECT_EQ(image.ColorResolution(), 6);
  EXPECT_EQ(image.BitsPerPixel(), 7);
}

// Frames without a local table are coded at the image's depth, the deepest
// of all its tables, whether the frames are coded side by side or one by
// one; giflib reads every frame's code size and pixels back.
TEST(ImageStream, FramesWithoutLocalColoursAreCodedAtTheDeepestTable) {
  TGIFImage image;
  image.GlobalColorTable().AppendColor(0x000000);
  image.GlobalColorTable().AppendColor(0xFFFFFF);
  for (int i = 0; i < 12; ++i) {
    TGIFSubImage* frame = AddFrame(image, 0, 0, 3, 2);
    frame->RowAt(1)[2] = 1;
    if (i == 5)
      for (int c = 0; c < 20; ++c) frame->LocalTable->AppendColor(c * 0x010101);
    if (i == 5) frame->RowAt(0)[0] = 19;
  }
  const Bytes sideBySide = Save(image);
  TWorkerPool none(0);
  Bytes oneByOne;
  {
    TWorkerPool::TSharedPool scope(none);
    oneByOne = Save(image);
  }
  EXPECT_EQ(oneByOne, sideBySide);
  std::vector<int> sizes;
  std::string error;
  ASSERT_TRUE(gifcheck::CodeSizesWithGiflib(sideBySide, sizes, error)) << error;
  EXPECT_EQ(sizes, std::vector<int>(12, 5));
  gifcheck::Image theirs;
  ASSERT_TRUE(gifcheck::DecodeWithGiflib(sideBySide, theirs, error)) << error;
  ASSERT_EQ(theirs.frames.size(), 12u);
  EXPECT_EQ(theirs.frames[0].pixels, (Bytes{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(theirs.frames[5].pixels, (Bytes{19, 0, 0, 0, 0, 1}));
}
