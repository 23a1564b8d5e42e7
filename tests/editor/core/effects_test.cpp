// The four transitions, without windows: their rectangles as tables, and
// runs over small images of two colours, the rewritten frames stored back
// into a project image.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "editor/core/PictureKeepingEdits.h"
#include "editor/core/FrameStore.h"
#include "editor/core/effects/Transitions.h"
#include "editor/gif_support.h"
#include "gif/GIFExtensions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Random.h"

namespace {

constexpr TColor kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;

// An image of `count` frames of width x height, each filled with its colour
// (the last colour repeats for the frames after the list).
std::unique_ptr<TGIFImage> Filled(Integer width, Integer height, Integer count,
                                  const std::vector<TColor>& colors) {
  auto image = std::make_unique<TGIFImage>();
  for (Integer i = 0; i < count; ++i) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas()->Brush()->SetColor(colors[std::min<size_t>(size_t(i), colors.size() - 1)]);
    bitmap.Canvas()->FillRect(Rect(0, 0, width, height));
    image->AppendFrame(&bitmap);
  }
  return image;
}

// Frames black, the last one white.
std::unique_ptr<TGIFImage> BlackToWhite(Integer width, Integer height, Integer count) {
  std::vector<TColor> colors(size_t(count - 1), kBlack);
  colors.push_back(kWhite);
  return Filled(width, height, count, colors);
}

// What a frame shows, composed on the logical screen.
std::unique_ptr<TBitmap> Shown(TGIFImage& image, Integer frame) {
  return std::move(ShownPictures(image, frame, frame).front());
}

TColor PixelOf(TGIFImage& image, Integer frame, Integer x, Integer y) {
  return Shown(image, frame)->Canvas()->Pixels(x, y);
}

// The rectangle that the pixels of the colour cover in a frame (empty when none).
TRect Covered(TGIFImage& image, Integer frame, TColor color) {
  const std::unique_ptr<TBitmap> shown = Shown(image, frame);
  TBitmap& bitmap = *shown;
  TRect r{bitmap.GetWidth(), bitmap.GetHeight(), 0, 0};
  Integer count = 0;
  for (Integer y = 0; y < bitmap.GetHeight(); ++y)
    for (Integer x = 0; x < bitmap.GetWidth(); ++x)
      if (bitmap.Canvas()->Pixels(x, y) == color) {
        ++count;
        r = Rect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1));
      }
  if (!count) return TRect{};
  EXPECT_EQ(count, r.Width() * r.Height()) << "the colour is not one rectangle in frame " << frame;
  return r;
}

// A store that records which frames it was given, and makes the image's
// frames show them.
struct RecordingStore {
  explicit RecordingStore(TGIFImage* image) : project(image) {}
  TGIFImage* project;
  std::vector<Integer> stored;
  TStoreFrameCallback Store() {
    return [this](Integer index, TBitmap& picture) {
      stored.push_back(index);
      ShowFramePictures(*project, index, {&picture});
    };
  }
};

TEST(TransitionGeometry, FallWallCopiesForEveryDirectionAndOption) {
  const Integer W = 40, H = 30, k = 10;
  struct Case {
    TFallDirection direction;
    bool unfold, scale;
    TCopyStep expected;
  };
  const TRect whole = Rect(0, 0, W, H);
  const Case cases[] = {
      {fdUpToDown, true, false, {Rect(0, 0, W, k), Rect(0, 0, W, k)}},
      {fdUpToDown, false, false, {Rect(0, H - k, W, H), Rect(0, 0, W, k)}},
      {fdUpToDown, false, true, {whole, Rect(0, 0, W, k)}},
      {fdUpToDown, true, true, {whole, Rect(0, 0, W, k)}},  // scale decides over unfold
      {fdDownToUp, true, false, {Rect(0, H - k, W, H), Rect(0, H - k, W, H)}},
      {fdDownToUp, false, false, {Rect(0, 0, W, k), Rect(0, H - k, W, H)}},
      {fdDownToUp, false, true, {whole, Rect(0, H - k, W, H)}},
      {fdLeftToRight, true, false, {Rect(0, 0, k, H), Rect(0, 0, k, H)}},
      {fdLeftToRight, false, false, {Rect(W - k, 0, W, H), Rect(0, 0, k, H)}},
      {fdLeftToRight, false, true, {whole, Rect(0, 0, k, H)}},
      {fdRightToLeft, true, false, {Rect(W - k, 0, W, H), Rect(W - k, 0, W, H)}},
      {fdRightToLeft, false, false, {Rect(0, 0, k, H), Rect(W - k, 0, W, H)}},
      {fdRightToLeft, true, true, {whole, Rect(W - k, 0, W, H)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FallWallCopy(c.direction, c.unfold, c.scale, W, H, k), c.expected)
        << "direction " << c.direction << " unfold " << c.unfold << " scale " << c.scale;
}

TEST(TransitionGeometry, MoveApartBandsOpenAndCloseFromTheMiddle) {
  struct Case {
    bool vertical, increase;
    Integer t;
    TRect expected;
  };
  const Case cases[] = {
      {false, true, 0, Rect(50, 0, 50, 20)},  // W 101: the empty band
      {false, true, 50, Rect(25, 0, 75, 20)},
      {false, false, 0, Rect(0, 0, 101, 20)},  // the whole frame at the start
      {false, false, 50, Rect(25, 0, 76, 20)},
      {true, true, 10, Rect(0, 5, 101, 15)},
      {true, false, 10, Rect(0, 5, 101, 15)},
      {true, false, 0, Rect(0, 0, 101, 20)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveApartBand(c.vertical, c.increase, 101, 20, c.t), c.expected)
        << "vertical " << c.vertical << " increase " << c.increase << " t " << c.t;
}

TEST(TransitionGeometry, LineStripeBoundsRoundHalvesToEven) {
  // Three stripes over 10 rows: 3.33 and 6.67 round to 3 and 7.
  EXPECT_EQ(LineStripes(false, 3, 30, 10, 0, 3),
            (std::vector<TRect>{Rect(0, 0, 30, 3), Rect(0, 3, 30, 7), Rect(0, 7, 30, 10)}));
  // Two over 5 rows: 2.5 rounds to 2.
  EXPECT_EQ(LineStripes(false, 2, 30, 5, 0, 3), (std::vector<TRect>{Rect(0, 0, 30, 2), Rect(0, 2, 30, 5)}));
  // At position 2 of 3 the even stripes open 2 x (30 div 3) at the left,
  // the odd ones as much at the right.
  EXPECT_EQ(LineStripes(false, 2, 30, 5, 2, 3), (std::vector<TRect>{Rect(20, 0, 30, 2), Rect(0, 2, 10, 5)}));
  // Vertical, five lines over 100 columns, 40 rows, position 1 of 4.
  EXPECT_EQ(LineStripes(true, 5, 100, 40, 1, 4),
            (std::vector<TRect>{Rect(0, 0, 20, 30), Rect(20, 10, 40, 40), Rect(40, 0, 60, 30),
                                Rect(60, 10, 80, 40), Rect(80, 0, 100, 30)}));
}

TEST(TransitionChecks, RunsOutsideTheImageOrWithoutAStepAreRefused) {
  struct Case {
    Integer first, count, frames;
    bool divides;
    std::string expected;
  };
  const Case cases[] = {
      {1, 3, 3, true, ""},
      {4, 3, 6, true, ""},
      {2, 3, 3, true, kRangeMessage},  // ends after the last frame
      {0, 3, 3, true, kRangeMessage},  // first frame below 1
      {-5, 3, 3, false, kRangeMessage},
      {1, 0, 3, false, kRangeMessage},
      {1, -2, 3, false, kRangeMessage},
      {1, 1, 3, true, kStepMessage},  // the step would divide by 0
      {1, 1, 3, false, ""},            // rain: an empty run
      {2147483647, 2, 3, false, kRangeMessage},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckEffectRun(c.first, c.count, c.frames, c.divides), c.expected)
        << c.first << " " << c.count << " of " << c.frames;
}

// The run of the effect dialogs: first frame F (0-based) and count C.
TTransitionRun DialogRun(Integer first, Integer count, bool palette = false) {
  TTransitionRun run;
  run.First = first;
  run.Last = first + count - 1;
  run.SizeFrame = run.Last;
  run.Divisor = count - 1;
  run.UsePalette = palette;
  return run;
}

TEST(FallWallRun, StripsGrowByTheHeightOrWidthDividedByTheRun) {
  struct Case {
    TFallDirection direction;
    Integer width, height;
    std::vector<TRect> strips;  // of frames 0 .. 3
  };
  const Case cases[] = {
      {fdUpToDown, 6, 100, {TRect{}, Rect(0, 0, 6, 25), Rect(0, 0, 6, 50), Rect(0, 0, 6, 75)}},
      {fdUpToDown, 6, 99, {TRect{}, Rect(0, 0, 6, 24), Rect(0, 0, 6, 48), Rect(0, 0, 6, 72)}},
      {fdDownToUp, 6, 99, {TRect{}, Rect(0, 75, 6, 99), Rect(0, 51, 6, 99), Rect(0, 27, 6, 99)}},
      {fdLeftToRight, 100, 6, {TRect{}, Rect(0, 0, 25, 6), Rect(0, 0, 50, 6), Rect(0, 0, 75, 6)}},
      {fdRightToLeft, 99, 6, {TRect{}, Rect(75, 0, 99, 6), Rect(51, 0, 99, 6), Rect(27, 0, 99, 6)}},
  };
  for (const Case& c : cases) {
    for (const auto& [unfold, scale] : {std::pair{false, false}, {true, false}, {false, true}}) {
      auto project = BlackToWhite(c.width, c.height, 5);
      TGIFImage copy;
      copy.Assign(project.get());
      RecordingStore store{project.get()};
      RunFallWall(copy, DialogRun(0, 5), {c.direction, unfold, scale}, store.Store());
      EXPECT_EQ(store.stored, (std::vector<Integer>{0, 1, 2, 3}));
      for (Integer d = 0; d < 4; ++d) {
        EXPECT_EQ(Covered(*project, d, kWhite), c.strips[size_t(d)])
            << "direction " << c.direction << " unfold " << unfold << " scale " << scale << " frame " << d;
      }
      EXPECT_EQ(Covered(*project, 4, kWhite), Rect(0, 0, c.width, c.height)) << "the last frame is only read";
    }
  }
}

TEST(FallWallRun, UnfoldShowsThePartUnderTheStripAndScaleTheWholeFrame) {
  // The last frame: white above, red below (rows 0-49 and 50-99).
  auto project = Filled(4, 100, 3, {kBlack, kBlack, kWhite});
  {
    TBitmap* last = project->Images->FrameAt(2)->RenderedBitmap();
    last->Canvas()->Brush()->SetColor(kRed);
    last->Canvas()->FillRect(Rect(0, 50, 4, 100));
    project->Images->FrameAt(2)->ReplaceBitmap(last);
  }
  struct Case {
    bool unfold, scale;
    TRect white, red;  // of frame 1, strip of 50 rows from the top
  };
  const Case cases[] = {
      {false, false, TRect{}, Rect(0, 0, 4, 50)},        // the far edge slides in
      {true, false, Rect(0, 0, 4, 50), TRect{}},         // uncovered in place
      {false, true, Rect(0, 0, 4, 25), Rect(0, 25, 4, 50)},  // squeezed
  };
  for (const Case& c : cases) {
    TGIFImage copy;
    copy.Assign(project.get());
    RecordingStore store{project.get()};
    RunFallWall(copy, DialogRun(0, 3), {fdUpToDown, c.unfold, c.scale}, store.Store());
    EXPECT_EQ(Covered(*project, 1, kWhite), c.white) << "unfold " << c.unfold << " scale " << c.scale;
    EXPECT_EQ(Covered(*project, 1, kRed), c.red) << "unfold " << c.unfold << " scale " << c.scale;
  }
}

TEST(FallWallRun, ARunThatStartsLaterDrawsTheSameStripsAndLeavesTheOtherFrames) {
  auto project = Filled(4, 100, 7, {kRed, kRed, kRed, kBlack, kBlack, kWhite, kRed});
  TGIFImage copy;
  copy.Assign(project.get());
  RecordingStore store{project.get()};
  RunFallWall(copy, DialogRun(3, 3), {fdUpToDown, false, false}, store.Store());
  EXPECT_EQ(store.stored, (std::vector<Integer>{3, 4}));
  EXPECT_EQ(Covered(*project, 3, kWhite), TRect{});
  EXPECT_EQ(Covered(*project, 4, kWhite), Rect(0, 0, 4, 50));
  for (Integer other : {0, 1, 2, 6}) EXPECT_EQ(Covered(*project, other, kRed), Rect(0, 0, 4, 100));
}

TEST(MoveApartRun, BandsOfTheLastFrameOpenInTheMiddle) {
  auto project = BlackToWhite(101, 4, 3);
  TGIFImage copy;
  copy.Assign(project.get());
  RecordingStore store{project.get()};
  RunMoveApart(copy, DialogRun(0, 3), {false, true, false}, store.Store());
  EXPECT_EQ(Covered(*project, 0, kWhite), TRect{});
  EXPECT_EQ(Covered(*project, 1, kWhite), Rect(25, 0, 75, 4));

  auto fresh = BlackToWhite(101, 4, 3);
  TGIFImage closing;
  closing.Assign(fresh.get());
  RecordingStore closed{fresh.get()};
  RunMoveApart(closing, DialogRun(0, 3), {false, false, false}, closed.Store());
  EXPECT_EQ(Covered(*fresh, 0, kWhite), Rect(0, 0, 101, 4)) << "diminish starts with the whole last frame";
  EXPECT_EQ(Covered(*fresh, 1, kWhite), Rect(25, 0, 76, 4));
}

TEST(LinesRun, StripesOfTheFirstFrameUncoverTheLastOne) {
  // Frame 0 red, 1 and 2 black, 3 white; four frames as the dialog's run.
  for (const bool copyLast : {true, false}) {
    auto project = Filled(30, 6, 4, {kRed, kBlack, kBlack, kWhite});
    TGIFImage copy;
    copy.Assign(project.get());
    TTransitionRun run;
    run.First = 0;
    run.Last = 3;
    run.SizeFrame = 0;
    run.Divisor = 3;
    run.CopySource = copyLast ? 3 : -1;
    run.CopyOnFirst = false;
    RecordingStore store{project.get()};
    RunLines(copy, run, {false, 2}, store.Store());
    EXPECT_EQ(Covered(*project, 0, kRed), Rect(0, 0, 30, 6)) << "the first frame keeps its picture";
    // Frame 2: stripe 0 (rows 0-3) red from column 20, stripe 1 red up to 10.
    const TColor under = copyLast ? kWhite : kBlack;
    for (Integer x : {0, 19}) EXPECT_EQ(PixelOf(*project, 2, x, 1), under) << x;
    for (Integer x : {20, 29}) EXPECT_EQ(PixelOf(*project, 2, x, 1), kRed) << x;
    for (Integer x : {0, 9}) EXPECT_EQ(PixelOf(*project, 2, x, 4), kRed) << x;
    for (Integer x : {10, 29}) EXPECT_EQ(PixelOf(*project, 2, x, 4), under) << x;
  }
}

// A random source that walks through the frame and records the ranges asked.
struct ScriptedRandom {
  std::vector<Integer> ranges;
  Integer next = 0;
  TRandomSource previous;
  ScriptedRandom() {
    previous = SetRandomSource([this](Integer range) {
      ranges.push_back(range);
      return (next++ * 7) % range;
    });
  }
  ~ScriptedRandom() { SetRandomSource(previous); }
};

TEST(RainRun, StrewsHalfTheFramePlusOnePixelPerPositionFromTheLastFrame) {
  // The last frame in two colours, so that a copied pixel shows its place.
  auto project = Filled(6, 4, 3, {kBlack, kBlack, kWhite});
  {
    TBitmap* last = project->Images->FrameAt(2)->RenderedBitmap();
    last->Canvas()->Brush()->SetColor(kRed);
    last->Canvas()->FillRect(Rect(0, 0, 3, 4));
    project->Images->FrameAt(2)->ReplaceBitmap(last);
  }
  TGIFImage copy;
  copy.Assign(project.get());
  ScriptedRandom random;
  std::vector<Integer> progress;
  RecordingStore store{project.get()};
  RunRain(copy, DialogRun(0, 3), store.Store(), [&](Integer d) { progress.push_back(d); });
  EXPECT_EQ(progress, (std::vector<Integer>{0, 1}));
  // Frame 0: 12 + 1 drops, frame 1: 24 + 1; x before y each time.
  ASSERT_EQ(random.ranges.size(), size_t(2 * (13 + 25)));
  for (size_t i = 0; i < random.ranges.size(); ++i) EXPECT_EQ(random.ranges[i], i % 2 ? 4 : 6) << i;
  EXPECT_EQ(RainDropCount(0, 6, 4), 13);
  EXPECT_EQ(RainDropCount(1, 6, 4), 25);
  for (Integer d = 0; d < 2; ++d) {
    Integer changed = 0;
    for (Integer y = 0; y < 4; ++y)
      for (Integer x = 0; x < 6; ++x) {
        const TColor c = PixelOf(*project, d, x, y);
        if (c == kBlack) continue;
        ++changed;
        EXPECT_EQ(c, PixelOf(*project, 2, x, y)) << "frame " << d << " at " << x << "," << y;
      }
    EXPECT_GT(changed, 0) << d;
  }
}

TEST(RainRun, ACountOfOneRewritesNothing) {
  auto project = BlackToWhite(4, 4, 2);
  TGIFImage copy;
  copy.Assign(project.get());
  RecordingStore store{project.get()};
  RunRain(copy, DialogRun(1, 1), store.Store());
  EXPECT_TRUE(store.stored.empty());
}

// An 8-bit picture with only these colours in its table, filled with the first.
std::unique_ptr<TBitmap> Indexed(Integer width, Integer height, const std::vector<TColor>& table) {
  MAXLOGPALETTE entries{0x300, WORD(table.size()), {}};
  for (size_t i = 0; i < table.size(); ++i)
    entries.palPalEntry[i] = {Byte(table[i]), Byte(table[i] >> 8), Byte(table[i] >> 16), 0};
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf8bit);
  picture->SetPalette(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&entries)));
  picture->SetSize(width, height);
  picture->Canvas()->Brush()->SetColor(table[0]);
  picture->Canvas()->FillRect(Rect(0, 0, width, height));
  return picture;
}

TEST(PaletteOption, FramesTakeTheLastFramesColoursByColour) {
  // Frame 0 red in a table of red and green; frame 1 white over black in a
  // table of white and black. Red read as index 0 of the last frame's
  // table would turn white; by colour it is nearest to black.
  TGIFImage project;
  project.AppendFrame(Indexed(4, 4, {kRed, 0x00FF00}).get());
  auto last = Indexed(4, 4, {kWhite, kBlack});
  last->Canvas()->Brush()->SetColor(kBlack);
  last->Canvas()->FillRect(Rect(0, 2, 4, 4));
  project.AppendFrame(last.get());
  TGIFImage copy;
  copy.Assign(&project);
  RecordingStore store{&project};
  // At p = 0 the band of move apart is empty: frame 0 shows only its own
  // picture in the new colours.
  RunMoveApart(copy, DialogRun(0, 2, true), {false, true, false}, store.Store());
  EXPECT_EQ(Covered(project, 0, kBlack), Rect(0, 0, 4, 4));
  TGIFColorMap& table = project.Images->FrameAt(0)->ActiveColorTable();
  for (Integer i = 0; i < table.UsedEntries(); ++i) {
    const TColor c = table.GetEntry(i);
    EXPECT_TRUE(c == kBlack || c == kWhite) << std::hex << c;
  }
}

// The colours of a frame's rendering.
std::set<TColor> ColorsOf(TGIFImage& image, Integer frame) {
  std::set<TColor> colors;
  const std::unique_ptr<TBitmap> shown = Shown(image, frame);
  TBitmap& bitmap = *shown;
  for (Integer y = 0; y < bitmap.GetHeight(); ++y)
    for (Integer x = 0; x < bitmap.GetWidth(); ++x) colors.insert(bitmap.Canvas()->Pixels(x, y));
  return colors;
}


// Rain from a red frame through two grey ones to a blue one, each frame with
// the table of two colours of its own that ImageMagick writes: the drops
// are blue on grey (and on the first frame's red with the copy option), and
// the saved file shows them so to ImageMagick.
TEST(RainRun, DropsKeepTheirColourOnFramesWithSmallTablesOfTheirOwn) {
  constexpr TColor kBlue = 0xFF0000, kGrey = 0x7E7E7E;
  const std::string file = ::testing::TempDir() + "/rain_rgb.gif";
  const std::string saved = ::testing::TempDir() + "/rain_saved.gif";
  if (std::system(("convert -size 20x10 xc:red xc:gray xc:gray xc:blue '" + file + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "ImageMagick's convert is missing";
  for (const bool copyFirst : {false, true}) {
    SCOPED_TRACE(copyFirst ? "copy first frame" : "own pictures");
    TGIFImage project;
    project.LoadFromFile(file);
    ASSERT_EQ(project.Images->Count(), 4);
    ASSERT_EQ(project.Images->FrameAt(1)->LocalTable->UsedEntries(), 2) << "ImageMagick's own tables";
    TGIFImage copy;
    copy.Assign(&project);
    TTransitionRun run = DialogRun(0, 4);
    run.CopySource = copyFirst ? 0 : -1;
    RunRain(copy, run, [&](Integer index, TBitmap& picture) { ShowFramePictures(project, index, {&picture}); });
    for (Integer d = 1; d < 3; ++d) {
      const std::set<TColor> expected{copyFirst ? kRed : kGrey, kBlue};
      EXPECT_EQ(ColorsOf(project, d), expected) << "frame " << d;
    }
    EXPECT_EQ(ColorsOf(project, 0), (std::set<TColor>{kRed, kBlue}));
    project.SaveToFile(saved);
    const std::string seen = CommandOutput("convert '" + saved + "[2]' -unique-colors -depth 8 txt:- 2>/dev/null");
    EXPECT_NE(seen.find("#0000FF"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("#000000FF"), std::string::npos) << seen;
  }
}

// Frames that share the global table keep sharing it: the drops are of its
// colours.
TEST(RainRun, FramesSharingTheGlobalTableKeepIt) {
  giftest::GifSpec spec;
  spec.width = 12;
  spec.height = 8;
  spec.global = {{255, 0, 0}, {126, 126, 126}, {0, 0, 255}, {0, 0, 0}};
  const std::vector<Byte> fills = {0, 1, 1, 2};
  for (Byte fill : fills) {
    spec.frames.push_back({12, 8, {}, {}});
    spec.pixels.push_back(giftest::Bytes(12 * 8, fill));
  }
  const giftest::Bytes bytes = giftest::WriteGif(spec);
  TGIFImage project;
  TMemoryStream stream{giftest::Bytes(bytes)};
  project.LoadFromStream(stream);
  TGIFImage copy;
  copy.Assign(&project);
  RunRain(copy, DialogRun(0, 4), [&](Integer index, TBitmap& picture) { ShowFramePictures(project, index, {&picture}); });
  for (Integer d = 0; d < 3; ++d) {
    EXPECT_EQ(project.Images->FrameAt(d)->LocalTable->UsedEntries(), 0) << "frame " << d << " has a table of its own";
    EXPECT_TRUE(ColorsOf(project, d).count(0xFF0000)) << d;
  }
}

TEST(TransparentText, DrawsOnEveryDepthWithoutABoxAndFallsBackToAPresentFace) {
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    for (const std::string name : {"MS Sans Serif", "No Such Face At All"}) {
      TBitmap bitmap;
      bitmap.SetPixelFormat(format);
      bitmap.SetSize(80, 30);
      bitmap.Canvas()->Brush()->SetColor(kWhite);
      bitmap.Canvas()->FillRect(Rect(0, 0, 80, 30));
      TFont font;
      font.SetName(name);
      font.SetHeight(-16);
      font.SetColor(kBlack);
      DrawTransparentText(bitmap, font, 2, 2, "Pelisko");
      Integer black = 0, other = 0;
      for (Integer y = 0; y < 30; ++y)
        for (Integer x = 0; x < 80; ++x) {
          const TColor c = bitmap.Canvas()->Pixels(x, y);
          black += c == kBlack;
          other += c != kBlack && c != kWhite;
        }
      EXPECT_GT(black, 30) << name << " at format " << int(format);
      EXPECT_EQ(other, 0) << "aliased: only the text's and the picture's colours";
      EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), kWhite) << "no box behind the text";
      EXPECT_EQ(bitmap.Canvas()->Pixels(79, 29), kWhite);
      EXPECT_EQ(bitmap.Canvas()->Brush()->Style(), bsSolid);
    }
  }
}

}  // namespace
