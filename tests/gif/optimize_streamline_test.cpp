// Streamline on small images built for one rule each: its progress, the
// reduction-method check, and what each phase changes and must leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "image_support.h"
#include "optimize_support.h"

using optcheck::Bytes;
using optcheck::FrameSpec;

namespace {

using Colors = std::vector<std::array<std::uint8_t, 3>>;
const Colors kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

Bytes Filled(int count, int value) { return Bytes(size_t(count), std::uint8_t(value)); }

void Streamline(TGIFImage& image, TStreamlineFlags options,
                TReductionMethod method = rdWebSafe216) {
  image.Streamline(options, method, dtNearest, 8);
}

std::vector<int> Delays(TGIFImage& image) {
  std::vector<int> delays;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage& frame = *image.Images->FrameAt(i);
    delays.push_back(frame.ControlExtension ? frame.ControlExtension->QueryDelay() : -1);
  }
  return delays;
}

bool HasLoop(TGIFSubImage& frame) {
  for (Integer k = 0; k < frame.ExtensionList->GetCount(); ++k)
    if (dynamic_cast<TGIFAppExtNSLoop*>(frame.ExtensionList->GetExtension(k))) return true;
  return false;
}

int CountOf(TGIFSubImage& frame, Byte value) {
  return int(std::count(frame.Pixels(), frame.Pixels() + frame.PixelBufferSize, value));
}

struct Note {
  TProgressStage stage;
  int percent;
  bool redraw;
  std::string text;
  TPersistent* sender;
};

}  // namespace

// Four frames, one of which goes, for every option set: one start, running
// notes that only grow and end at exactly 100 %, one end.
TEST(Streamline, ProgressReachesExactlyHundredPercent) {
  for (int options : {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x19, 0x1F}) {
    SCOPED_TRACE("options " + std::to_string(options));
    TGIFImage image;
    optcheck::SetGlobalColors(image, kFour);
    optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = Filled(16, 1), .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = Filled(16, 1), .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = Filled(16, 3), .disposal = 1, .delay = 10,
                               .transparent = 3});
    optcheck::AddFrame(image, {.left = 1, .width = 3, .height = 4, .pixels = Filled(12, 2), .disposal = 2,
                               .delay = 10});
    std::vector<Note> notes;
    image.OnProgress = [&](TPersistent* sender, TProgressStage stage, Byte percent, bool redraw,
                           const TRect&, const std::string& text) {
      notes.push_back({stage, percent, redraw, text, sender});
    };
    Streamline(image, TStreamlineFlags(options));
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes.front().stage, psStarting);
    EXPECT_EQ(notes.front().percent, 0);
    EXPECT_EQ(notes.back().stage, psEnding);
    EXPECT_EQ(notes.back().percent, 100);
    int last = 0;
    for (size_t i = 1; i + 1 < notes.size(); ++i) {
      EXPECT_EQ(notes[i].stage, psRunning);
      EXPECT_GE(notes[i].percent, last);
      last = notes[i].percent;
    }
    EXPECT_EQ(last, 100);
    for (const Note& note : notes) {
      EXPECT_EQ(note.text, "Optimizing...");
      EXPECT_EQ(note.sender, &image);
      EXPECT_FALSE(note.redraw);
    }
  }
  // An image without frames: nothing at all.
  TGIFImage empty;
  int calls = 0;
  empty.OnProgress = [&](TPersistent*, TProgressStage, Byte, bool, const TRect&, const std::string&) {
    ++calls;
  };
  Streamline(empty, 0x1F);
  EXPECT_EQ(calls, 0);
}

// With 0x19 the caller's palette method is refused, after sorting and
// cropping have run; with 0x1F nothing is checked.
TEST(Streamline, CustomReductionMethodIsRefusedAfterTheOtherPhases) {
  auto make = [](TGIFImage& image) {
    optcheck::AddFrame(image, {.width = 3, .height = 1, .local = {{1, 1, 1}, {2, 2, 2}}, .pixels = {0, 1, 1}});
    optcheck::AddFrame(image, {.width = 3, .height = 3, .local = kFour, .pixels = {0, 0, 0, 0, 2, 0, 0, 0, 0},
                               .disposal = 1, .transparent = 0});
  };
  TGIFImage image;
  make(image);
  std::vector<int> ends;
  image.OnProgress = [&](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&,
                         const std::string&) {
    if (stage == psEnding) ends.push_back(percent);
  };
  try {
    Streamline(image, 0x19, rdCustom);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid reduction method");
  }
  EXPECT_EQ(ends, std::vector<int>{0});
  TGIFSubImage& first = *image.Images->FrameAt(0);
  EXPECT_TRUE(first.LocalTable->SortedByUse());
  EXPECT_EQ(std::vector<int>(first.Pixels(), first.Pixels() + 3), (std::vector<int>{1, 0, 0}));
  TGIFSubImage& cropped = *image.Images->FrameAt(1);
  EXPECT_EQ(cropped.FrameRect(), Rect(1, 1, 2, 2));

  TGIFImage all;
  make(all);
  EXPECT_NO_THROW(Streamline(all, 0x1F, rdCustom));
  EXPECT_NO_THROW(Streamline(all, sfReduceColors, rdOctree));
}

// A restore before the next frame can go only when that frame paints over
// the whole area, opaque, and does not restore what was under it.
TEST(Streamline, DisposalBecomesNoneOnlyUnderAFrameThatCoversIt) {
  struct Case {
    const char* name;
    int disposal;
    TRect next;
    bool transparentNext;
    int nextDisposal;
    int expected;
  };
  const Case cases[] = {
      {"covered entirely", 2, Rect(0, 0, 10, 10), false, 1, 0},
      {"covered, restore previous", 3, Rect(0, 0, 10, 10), false, 1, 0},
      {"covered by the same area", 2, Rect(2, 2, 6, 6), false, 0, 0},
      {"next lies inside", 2, Rect(3, 3, 5, 5), false, 1, 2},
      {"next only overlaps", 3, Rect(4, 4, 10, 10), false, 1, 3},
      {"next is transparent", 2, Rect(0, 0, 10, 10), true, 1, 2},
      {"next restores the picture before it", 2, Rect(0, 0, 10, 10), false, 3, 2},
      {"apart", 2, Rect(7, 7, 9, 9), false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    optcheck::SetGlobalColors(image, kFour);
    optcheck::AddFrame(image, {.width = 10, .height = 10, .pixels = Filled(100, 1), .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.left = 2, .top = 2, .width = 4, .height = 4, .pixels = Filled(16, 2),
                               .disposal = c.disposal, .delay = 10});
    const int w = c.next.Width(), h = c.next.Height();
    Bytes pixels = Filled(w * h, 3);
    if (c.transparentNext) pixels[0] = 0;
    optcheck::AddFrame(image, {.left = c.next.Left, .top = c.next.Top, .width = w, .height = h,
                               .pixels = pixels, .disposal = c.nextDisposal, .delay = 10,
                               .transparent = c.transparentNext ? 0 : -1});
    const optcheck::Playback before = optcheck::Play(image);
    Streamline(image, sfCleanup);
    EXPECT_EQ(image.Images->FrameAt(1)->ControlExtension->QueryDisposal(), c.expected);
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
  }
}

// A transparent frame that shows nothing goes, its time given to the frame
// before it, only when nothing visible changes by that.
TEST(Streamline, EmptiedFramesGoOnlyWhenTheFrameBeforeCanTakeTheirTime) {
  struct Case {
    const char* name;
    int firstDisposal, firstDelay;
    bool firstTransparent, firstLoops;
    int secondDisposal, secondDelay;
    std::vector<int> delays;  // afterwards
  };
  const Case cases[] = {
      {"after an opaque frame", 1, 10, false, false, 1, 20, {30, 10}},
      {"after a transparent frame", 0, 10, true, false, 3, 20, {30, 10}},
      {"the sum would pass 65535", 1, 65000, false, false, 1, 1000, {65000, 1000, 10}},
      {"longer than a painter in the drawing call waits", 1, 600, false, false, 1, 600, {600, 600, 10}},
      {"a frame shown for the default time", 1, 10, false, false, 1, 0, {10, 0, 10}},
      {"after a frame that clears its area", 2, 10, false, false, 1, 20, {10, 20, 10}},
      {"a frame that clears its area", 1, 10, false, false, 2, 20, {10, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    optcheck::SetGlobalColors(image, kFour);
    Bytes first = Filled(16, 1);
    if (c.firstTransparent) first[5] = 0;
    optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = first, .disposal = c.firstDisposal,
                               .delay = c.firstDelay, .transparent = c.firstTransparent ? 0 : -1});
    optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = Filled(16, 0), .disposal = c.secondDisposal,
                               .delay = c.secondDelay, .transparent = 0});
    optcheck::AddFrame(image, {.left = 1, .width = 2, .height = 2, .pixels = Filled(4, 2), .disposal = 1,
                               .delay = 10});
    const optcheck::Playback before = optcheck::Play(image);
    Streamline(image, sfCropTransparent);
    EXPECT_EQ(Delays(image), c.delays);
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
  }
  // A first frame that shows nothing keeps its place, its time and the
  // looping extension.
  TGIFImage image;
  optcheck::SetGlobalColors(image, kFour);
  optcheck::AddLoop(optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = Filled(16, 0), .disposal = 1,
                                               .delay = 50, .transparent = 0}),
                    0);
  optcheck::AddFrame(image, {.width = 4, .height = 4, .pixels = Filled(16, 1), .disposal = 1, .delay = 10});
  Streamline(image, 0x1F);
  ASSERT_EQ(image.Images->GetCount(), 2);
  EXPECT_TRUE(HasLoop(*image.Images->FrameAt(0)));
  EXPECT_EQ(Delays(image), (std::vector<int>{50, 10}));
}

TEST(Streamline, CroppingKeepsThePixelsInPlace) {
  // 5 x 4 at (2, 3); the pixels other than 0 fill columns 1 to 3 of rows 1 and 2.
  const Bytes pixels = {0, 0, 0, 0, 0,  //
                        0, 1, 2, 0, 0,  //
                        0, 0, 0, 3, 0,  //
                        0, 0, 0, 0, 0};
  for (int disposal : {0, 1, 3, 2}) {
    SCOPED_TRACE("disposal " + std::to_string(disposal));
    TGIFImage image;
    optcheck::SetGlobalColors(image, kFour);
    optcheck::AddFrame(image, {.width = 8, .height = 8, .pixels = Filled(64, 2), .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.left = 2, .top = 3, .width = 5, .height = 4, .pixels = pixels,
                               .disposal = disposal, .delay = 10, .transparent = 0});
    optcheck::AddFrame(image, {.width = 8, .height = 8, .pixels = Filled(64, 3), .disposal = 1, .delay = 10,
                               .transparent = 3});
    const optcheck::Playback before = optcheck::Play(image);
    Streamline(image, sfCropTransparent);
    TGIFSubImage& frame = *image.Images->FrameAt(1);
    if (disposal == 2) {
      // Its whole area is cleared afterwards, so it keeps that area.
      EXPECT_EQ(frame.FrameRect(), Rect(2, 3, 7, 7));
    } else {
      EXPECT_EQ(frame.FrameRect(), Rect(3, 4, 6, 6));
      EXPECT_EQ(Bytes(frame.Pixels(), frame.Pixels() + 6), (Bytes{1, 2, 0, 0, 0, 3}));
    }
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
  }
}

TEST(Streamline, BlankingRepeatedPixels) {
  // A frame that repeats the one before becomes fully transparent, with a
  // new black entry as its transparent colour; with cropping it then goes
  // and the frame before, opaque, takes its time.
  for (bool streamline : {false, true}) {
    TGIFImage image;
    optcheck::SetGlobalColors(image, kFour);
    const Bytes pixels = {1, 2, 3, 1, 2, 3};
    optcheck::AddFrame(image, {.width = 3, .height = 2, .pixels = pixels, .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.width = 3, .height = 2, .pixels = pixels, .disposal = 1, .delay = 15});
    optcheck::AddFrame(image, {.width = 3, .height = 2, .pixels = Filled(6, 0), .disposal = 1, .delay = 10});
    const optcheck::Playback before = optcheck::Play(image);
    if (streamline) {
      Streamline(image, sfBlankUnchanged | sfCropTransparent);
      EXPECT_EQ(Delays(image), (std::vector<int>{25, 10}));
    } else {
      TGIFSubImage& second = *image.Images->FrameAt(1);
      second.BlankUnchanged(image.Images->FrameAt(0));
      ASSERT_TRUE(second.TransparencyOn);
      EXPECT_EQ(second.ControlExtension->QueryTransparentIndex(), 4);
      EXPECT_EQ(image.GlobalColorTable().GetEntry(4), TColor(0));
      EXPECT_EQ(CountOf(second, 4), 6);
    }
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
  }

  // Sorting drops a transparent colour that no pixel shows; blanking then
  // takes a colour that the table still has, so that the frame can be written.
  {
    TGIFImage image;
    const Colors local = {kFour[1], kFour[2], kFour[3], kFour[0]};
    optcheck::AddFrame(image, {.width = 2, .height = 1, .local = local, .pixels = {0, 1}, .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.width = 2, .height = 1, .local = local, .pixels = {0, 2}, .disposal = 1, .delay = 10,
                               .transparent = 3});
    const optcheck::Playback before = optcheck::Play(image);
    Streamline(image, sfSortColorTables);
    TGIFSubImage& second = *image.Images->FrameAt(1);
    second.BlankUnchanged(image.Images->FrameAt(0));
    EXPECT_LT(second.ControlExtension->QueryTransparentIndex(), second.LocalTable->UsedEntries());
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(*optcheck::Load(optcheck::Save(image)))), "");
  }

  // An opaque frame whose table is full has no colour to spare: nothing.
  Colors full(256);
  for (int i = 0; i < 256; ++i) full[size_t(i)] = {std::uint8_t(i), 0, 0};
  TGIFImage image;
  optcheck::SetGlobalColors(image, full);
  optcheck::AddFrame(image, {.width = 2, .height = 1, .pixels = {7, 8}, .disposal = 1, .delay = 10});
  optcheck::AddFrame(image, {.width = 2, .height = 1, .pixels = {7, 8}, .disposal = 1, .delay = 10});
  Streamline(image, sfBlankUnchanged);
  EXPECT_FALSE(image.Images->FrameAt(1)->TransparencyOn);
  EXPECT_EQ(Bytes(image.Images->FrameAt(1)->Pixels(), image.Images->FrameAt(1)->Pixels() + 2), (Bytes{7, 8}));
  EXPECT_EQ(image.GlobalColorTable().UsedEntries(), 256);
}

// A frame of the global colours may use another such frame's transparent
// index, but not one of its own colours.
TEST(Streamline, BorrowedTransparentIndexIsNoColourOfTheFrame) {
  for (bool usesThree : {false, true}) {
    SCOPED_TRACE(usesThree ? "the frame shows colour 3" : "colour 3 is free");
    TGIFImage image;
    optcheck::SetGlobalColors(image, kFour);
    optcheck::AddFrame(image, {.width = 4, .height = 1, .pixels = {1, 1, 2, 2}, .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.width = 4, .height = 1, .pixels = {1, 2, 2, Byte(usesThree ? 3 : 1)},
                               .disposal = 1, .delay = 10});
    optcheck::AddFrame(image, {.width = 4, .height = 1, .pixels = {3, 3, 1, 3}, .disposal = 1, .delay = 10,
                               .transparent = 3});
    const optcheck::Playback before = optcheck::Play(image);
    TGIFSubImage& second = *image.Images->FrameAt(1);
    second.BlankUnchanged(image.Images->FrameAt(0));
    ASSERT_TRUE(second.TransparencyOn);
    EXPECT_EQ(second.ControlExtension->QueryTransparentIndex(), usesThree ? 4 : 3);
    EXPECT_EQ(image.GlobalColorTable().UsedEntries(), usesThree ? 5 : 4);
    EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
  }
}

// Damaged frames whose pixels or transparent index lie beyond their colour
// table (pixels a viewer shows black, or transparent) show the same after
// every option set.
TEST(Streamline, ValuesBeyondTheTableKeepWhatTheyShow) {
  struct Case {
    const char* name;
    Bytes second;
    int transparent;
  };
  const Case cases[] = {
      {"transparent index beyond the table", {5, 5, 1, 2}, 5},
      {"pixels beyond the table", {4, 2, 1, 4}, -1},
  };
  for (const Case& c : cases) {
    for (const TStreamlineFlags options : {TStreamlineFlags(0x02), TStreamlineFlags(0x08), TStreamlineFlags(0x19),
                                           TStreamlineFlags(0x1F)}) {
      SCOPED_TRACE(std::string(c.name) + ", options " + std::to_string(int(options)));
      TGIFImage image;
      image.OnWarningMessage = [](TPersistent*, Byte, const std::string&) {};
      optcheck::SetGlobalColors(image, kFour);
      optcheck::AddFrame(image, {.width = 4, .height = 1, .pixels = {1, 2, 3, 1}, .disposal = 1, .delay = 10});
      TGIFSubImage& second =
          optcheck::AddFrame(image, {.width = 4, .height = 1, .pixels = c.second, .disposal = 1, .delay = 10,
                                     .transparent = c.transparent < 0 ? -1 : 0});
      if (c.transparent >= 0) second.ControlExtension->TransparentIndexByte = Byte(c.transparent);
      const optcheck::Playback before = optcheck::Play(image);
      Streamline(image, options);
      EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
    }
  }
}

TEST(Streamline, CleanupRemovesWhatNobodyNeeds) {
  // Transparency that no pixel shows, comments, extra looping extensions,
  // empty graphic control extensions and frames left with nothing.
  TGIFImage image;
  optcheck::SetGlobalColors(image, kFour);
  TGIFSubImage& first = optcheck::AddFrame(image, {.width = 2, .height = 1, .pixels = {1, 2}, .disposal = 1,
                                                   .delay = 10, .transparent = 3});
  optcheck::AddLoop(first, 0);
  optcheck::AddComment(first, "made by hand");
  TGIFSubImage& second =
      optcheck::AddFrame(image, {.width = 2, .height = 1, .pixels = {2, 1}, .disposal = 1, .delay = 0});
  optcheck::AddLoop(second, 5);
  optcheck::AddComment(optcheck::AddFrame(image, FrameSpec{}), "the end");
  Streamline(image, sfCleanup);
  ASSERT_EQ(image.Images->GetCount(), 2);
  EXPECT_FALSE(first.TransparencyOn);
  ASSERT_EQ(first.ExtensionList->GetCount(), 2);  // its delay and the looping extension
  EXPECT_TRUE(HasLoop(first));
  EXPECT_EQ(second.ExtensionList->GetCount(), 0);

  // The only looping extension of an animation stays wherever it is.
  TGIFImage later;
  optcheck::SetGlobalColors(later, kFour);
  optcheck::AddFrame(later, {.width = 1, .height = 1, .pixels = {1}, .disposal = 1, .delay = 10});
  optcheck::AddLoop(optcheck::AddFrame(later, {.width = 1, .height = 1, .pixels = {2}, .disposal = 1, .delay = 10}), 3);
  Streamline(later, sfCleanup);
  EXPECT_TRUE(HasLoop(*later.Images->FrameAt(1)));

  // A still image needs neither looping nor timing, only transparency and
  // the wait for the user.
  struct Still {
    const char* name;
    int transparent;
    bool userInput;
    bool keepsControl;
  };
  for (const Still& s : {Still{"plain", -1, false, false}, Still{"transparent", 1, false, true},
                         Still{"waits for the user", -1, true, true}}) {
    SCOPED_TRACE(s.name);
    TGIFImage still;
    optcheck::SetGlobalColors(still, kFour);
    TGIFSubImage& frame = optcheck::AddFrame(still, {.width = 2, .height = 1, .pixels = {1, 2}, .disposal = 2,
                                                     .delay = 40, .transparent = s.transparent,
                                                     .userInput = s.userInput});
    optcheck::AddLoop(frame, 0);
    Streamline(still, sfCleanup);
    EXPECT_FALSE(HasLoop(frame));
    EXPECT_EQ(frame.ControlExtension != nullptr, s.keepsControl);
  }
}

// Sorted tables are written as GIF 89a.
TEST(Streamline, SortedLocalTablesNeedGIF89a) {
  TGIFImage image;
  optcheck::AddFrame(image, {.width = 3, .height = 1, .local = {{9, 9, 9}, {8, 8, 8}}, .pixels = {0, 1, 1}});
  ASSERT_EQ(image.RequiredVersion(), fv87a);
  Streamline(image, sfSortColorTables);
  EXPECT_TRUE(image.Images->FrameAt(0)->LocalTable->SortedByUse());
  EXPECT_EQ(image.RequiredVersion(), fv89a);
  const Bytes written = optcheck::Save(image);
  EXPECT_EQ(std::string(written.begin() + 3, written.begin() + 6), "89a");
}

namespace {

// What ImageMagick shows of a file: every frame composed on the logical
// screen, red, green, blue and alpha; empty when it cannot read the file.
Bytes ComposedByImageMagick(const Bytes& file) {
  TempDir dir;
  gifcheck::WriteFile(dir / "in.gif", file);
  const std::string out = (dir / "frames.rgba").string();
  if (gifcheck::Run({"/usr/bin/convert", (dir / "in.gif").string(), "-coalesce", "rgba:" + out}) != 0) return {};
  return gifcheck::ReadFile(out);
}

// True when gifsicle reads the file through without a word.
bool ReadByGifsicle(const Bytes& file) {
  TempDir dir;
  gifcheck::WriteFile(dir / "in.gif", file);
  const std::string errors = (dir / "errors.txt").string();
  return gifcheck::Run({"/usr/bin/gifsicle", "--info", (dir / "in.gif").string()}, "", errors) == 0 &&
         gifcheck::ReadFile(errors).empty();
}

}  // namespace

// A table of 64 colours of which the frames show 12, with the background on
// an unused one: sorting leaves the used colours and the background, so the
// file needs 16 entries and 4-bit codes, and every peer still shows the
// same frames on the same background.
TEST(Streamline, SortingLeavesTheUsedColoursAndTheBackground) {
  if (access("/usr/bin/convert", X_OK) != 0 || access("/usr/bin/gifsicle", X_OK) != 0)
    GTEST_SKIP() << "ImageMagick (/usr/bin/convert) or gifsicle (/usr/bin/gifsicle) is missing";
  Colors colors(64);
  for (int i = 0; i < 64; ++i) colors[size_t(i)] = {std::uint8_t(4 * i), std::uint8_t(255 - 4 * i), std::uint8_t(i)};
  const auto frames = [&](TGIFImage& image) {
    optcheck::SetGlobalColors(image, colors);
    image.Header->SetBackgroundIndex(0);
    for (int k = 0; k < 3; ++k) {
      Bytes pixels(16 * 12);
      for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = std::uint8_t(5 + (p * 7 + p / 16 * (k + 1)) % 12 * 4);
      optcheck::AddFrame(image, {.width = 16, .height = 12, .pixels = pixels, .disposal = 1, .delay = 10});
    }
  };
  TGIFImage original;
  frames(original);
  const Bytes before = optcheck::Save(original);
  const Bytes shown = ComposedByImageMagick(before);
  ASSERT_FALSE(shown.empty());

  for (TStreamlineFlags options : {TStreamlineFlags(0x19), TStreamlineFlags(0x1F)}) {
    SCOPED_TRACE(int(options));
    TGIFImage image;
    frames(image);
    Streamline(image, options);
    // Blanking adds its transparent colour to the table.
    EXPECT_EQ(image.GlobalColorTable().UsedEntries(), options & sfBlankUnchanged ? 14 : 13);
    const Bytes written = optcheck::Save(image);
    gifcheck::Image theirs;
    std::string error;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(written, theirs, error)) << error;
    EXPECT_EQ(theirs.globalCount, 16);
    std::vector<int> sizes;
    ASSERT_TRUE(gifcheck::CodeSizesWithGiflib(written, sizes, error)) << error;
    EXPECT_EQ(sizes, std::vector<int>(sizes.size(), 4));
    const Bytes background(theirs.globalColors.begin() + 3 * theirs.background,
                           theirs.globalColors.begin() + 3 * theirs.background + 3);
    EXPECT_EQ(background, Bytes({0, 255, 0}));
    EXPECT_TRUE(ReadByGifsicle(written));
    EXPECT_EQ(ComposedByImageMagick(written), shown);
    EXPECT_LT(written.size(), before.size());
  }
}

namespace {

// A camera pan over a smooth scene with film grain, ordered-dithered to a
// cube of colours: each frame repeats the one before only at scattered
// pixels, where blanking strews a transparent colour among patterns that
// code well, and, with a table of 64 colours, adds a 65th one that widens
// every code. In the mixed animation every other frame repeats the one
// before except for a block, which blanking makes far smaller.
struct PanCase {
  std::string name;
  int red, green, blue;  // levels of the colour cube
  bool local;            // each frame has a table of its own
  bool mixed;            // every other frame is a small change only
  bool transparent;      // the later frames are transparent in a colour they do not show
  double grainSize;       // the grain's largest change of a component
  int width, height, pan;  // the frames' size; the pan's pixels per frame
};

void AddPanFrames(TGIFImage& image, const PanCase& c) {
  const int width = c.width, height = c.height, frames = 6;
  const int count = c.red * c.green * c.blue;
  Colors colors;
  for (int r = 0; r < c.red; ++r)
    for (int g = 0; g < c.green; ++g)
      for (int b = 0; b < c.blue; ++b)
        colors.push_back({std::uint8_t(r * 255 / (c.red - 1)), std::uint8_t(g * 255 / (c.green - 1)),
                          std::uint8_t(b * 255 / (c.blue - 1))});
  if (c.transparent) colors.push_back({255, 0, 255});
  if (!c.local) optcheck::SetGlobalColors(image, colors);
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const auto level = [](double value, int levels, double threshold) {
    const double step = 255.0 / (levels - 1);
    return std::clamp(int(std::floor(value / step + 0.5 + threshold)), 0, levels - 1);
  };
  std::uint32_t state = 12345;
  const double grainSize = c.grainSize;
  const auto grain = [&state, grainSize] {
    state = state * 1664525u + 1013904223u;
    return (double(state >> 8) / double(1 << 24) * 2 - 1) * grainSize;
  };
  Bytes previous;
  for (int f = 0; f < frames; ++f) {
    Bytes pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t p = size_t(y) * width + size_t(x);
        if (c.mixed && f % 2 == 1 && !(x < 8 && y < 8)) {
          pixels[p] = previous[p];
          continue;
        }
        const double sx = x + c.pan * f, t = (bayer[y & 3][x & 3] + 0.5) / 16 - 0.5, n = grain();
        const int r = level(128 + 100 * std::sin(sx * 0.05) * std::cos(y * 0.07) + n, c.red, t);
        const int g = level(128 + 90 * std::sin((sx + y) * 0.04) + n, c.green, t);
        const int b = level(60 + 3 * y + n, c.blue, t);
        pixels[p] = std::uint8_t((r * c.green + g) * c.blue + b);
      }
    previous = pixels;
    optcheck::AddFrame(image, {.width = width, .height = height, .local = c.local ? colors : Colors{},
                               .pixels = pixels, .disposal = 1, .delay = 10,
                               .transparent = f > 0 && c.transparent ? count : -1});
  }
}

}  // namespace

// Every option set leaves a file no larger than it was, with every frame
// composed as before (by our player and by ImageMagick), although blanking
// makes the frames of a pan larger; where it makes frames smaller, they
// keep the blanking.
TEST(Streamline, NoOptionSetMakesTheFileLarger) {
  const bool magick = access("/usr/bin/convert", X_OK) == 0;
  if (!magick) std::printf("ImageMagick (/usr/bin/convert) is missing: frames are composed by our player only\n");
  const PanCase cases[] = {
      {"global table of 196", 7, 7, 4, false, false, false, 20, 160, 120, 3},
      {"local tables of 196", 7, 7, 4, true, false, false, 20, 160, 120, 3},
      {"transparent frames", 7, 7, 4, false, false, true, 20, 160, 120, 3},
      {"global table of 64", 4, 4, 4, false, false, false, 7, 64, 48, 2},
      {"mixed, global table of 64", 4, 4, 4, false, true, false, 7, 64, 48, 2},
      {"mixed, global table of 196", 7, 7, 4, false, true, false, 20, 160, 120, 3},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage original;
    AddPanFrames(original, c);
    const Bytes input = optcheck::Save(original);
    const optcheck::Playback before = optcheck::Play(*optcheck::Load(input));
    const Bytes composed = magick ? ComposedByImageMagick(input) : Bytes{};
    std::map<int, size_t> sizes;
    for (int options = 0; options < 0x20; ++options) {
      SCOPED_TRACE("options " + std::to_string(options));
      auto image = optcheck::Load(input);
      Streamline(*image, TStreamlineFlags(options));
      const Bytes written = optcheck::Save(*image);
      sizes[options] = written.size();
      EXPECT_LE(written.size(), input.size());
      EXPECT_EQ(optcheck::Difference(before, optcheck::Play(*optcheck::Load(written))), "");
      if (magick && (options & sfBlankUnchanged) && (options & sfCropTransparent)) {
        EXPECT_EQ(ComposedByImageMagick(written), composed);
      }
    }
    if (c.mixed) {
      EXPECT_LT(sizes[0x1F], sizes[0x19]) << "the frames that repeat the one before keep their blanking";
    }
  }
}

