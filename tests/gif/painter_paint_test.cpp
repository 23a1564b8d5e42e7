// The painter's paint steps: disposal methods through the frame buffer and
// restoring the background, also at an offset on the target.
#include <gtest/gtest.h>

#include "gif/painter_support.h"

using namespace paintertest;

namespace {

// The row of the target as letters: w white, y yellow, R red, G green, B blue.
std::string Row(TCanvas& canvas, Integer left, Integer top, Integer width) {
  std::string row;
  for (Integer x = left; x < left + width; ++x) {
    const TColor c = canvas.Pixels(x, top);
    row += c == clWhite ? 'w' : c == clYellow ? 'y' : c == clRed ? 'R' : c == clLime ? 'G' : c == clBlue ? 'B' : '?';
  }
  return row;
}

// What the target shows after each frame.
std::vector<std::string> PlayAndWatch(TGIFImage& image, TCanvas& canvas, const TRect& rect,
                                      TAnimationFlags flags) {
  TFakeClock clock;
  TClockScope scope(clock);
  std::vector<std::string> seen;
  image.OnAfterFrame = [&](TPersistent*) {
    seen.push_back(Row(canvas, rect.Left, rect.Top, rect.Right - rect.Left));
  };
  TGIFPainter* painter = nullptr;
  image.LaunchPainter(painter, canvas, flags, rect);
  return seen;
}

}  // namespace

TEST(PainterPaint, DisposalByPreviousDisposal) {
  struct Case {
    Integer previous, disposal;  // of frames A (red, x 0) and B (green, x 1)
    const char* afterA;
    const char* afterB;
    const char* afterC;  // C: blue at x 2, disposal 1
  };
  const Case cases[] = {
      {1, 1, "Rww", "RGw", "RGB"},  // everything stays
      {0, 0, "Rww", "RGw", "RGB"},
      {1, 2, "Rww", "RGw", "RwB"},  // B's area cleared after it was shown
      {2, 1, "Rww", "wGw", "wGB"},  // A's area cleared before B
      {1, 3, "Rww", "RGw", "RwB"},  // B straight on the target, the buffer without it
      {2, 3, "Rww", "wGw", "wwB"},  // B through the scratch buffer
      {3, 3, "Rww", "wGw", "wwB"},
      {5, 3, "www", "www", "wwB"},  // nothing drawn for undefined disposals
      {1, 5, "Rww", "Rww", "RwB"},
      {1, 7, "Rww", "Rww", "RwB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("A disposal " + std::to_string(c.previous) + ", B disposal " + std::to_string(c.disposal));
    auto image = MakeAnimation(3, 1,
                               {{.disposal = c.previous, .left = 0, .color = 1},
                                {.disposal = c.disposal, .left = 1, .color = 2},
                                {.disposal = 1, .left = 2, .color = 3}});
    auto target = MakeCanvas(3, 1, clWhite);
    // afClearFirst: every case paints through the frame buffer.
    const auto seen = PlayAndWatch(*image, *target->Canvas(), TRect{0, 0, 3, 1}, afAnimate | afClearFirst);
    EXPECT_EQ(seen, (std::vector<std::string>{c.afterA, c.afterB, c.afterC}));
  }
}

TEST(PainterPaint, RestoresTheFrameAreaAtAnOffset) {
  struct Case {
    const char* name;
    TAnimationFlags flags;
    const char* restored;  // what frame 0's area shows after frame 1
  };
  // The target shows yellow before the animation; the backdrop is white.
  const Case cases[] = {
      {"opaque: the backdrop colour", afAnimate, "wwG"},
      {"transparent: what the target showed", afAnimate | afTransparent, "yyG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = MakeAnimation(3, 1,
                               {{.disposal = 2, .left = 0, .width = 2, .color = 1},
                                {.disposal = 1, .left = 2, .color = 2}});
    auto target = MakeCanvas(10, 4, clYellow);
    const TRect rect{5, 2, 8, 3};
    const auto seen = PlayAndWatch(*image, *target->Canvas(), rect, c.flags);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "RRy");
    EXPECT_EQ(seen[1], c.restored);
    // Nothing outside the rectangle was touched.
    EXPECT_EQ(Row(*target->Canvas(), 0, 2, 5), "yyyyy");
    EXPECT_EQ(Row(*target->Canvas(), 0, 0, 10), "yyyyyyyyyy");
  }
}

TEST(PainterPaint, ClearFirstRestoresFrameZeroEveryPass) {
  auto image = MakeAnimation(2, 1, {{.left = 0, .color = 1, .loop = 2}, {.left = 1, .color = 2}});
  auto target = MakeCanvas(2, 1, clWhite);
  // On the second pass frame 0's area is cleared before frame 0 is painted
  // again; frame 1 stays from the first pass.
  const auto seen =
      PlayAndWatch(*image, *target->Canvas(), TRect{0, 0, 2, 1}, afAnimate | afLoop | afClearFirst);
  EXPECT_EQ(seen, (std::vector<std::string>{"Rw", "RG", "RG", "RG"}));
}

TEST(PainterPaint, CheckTargetStopsAPainterOnABitmap) {
  auto image = MakeAnimation(2, 1, {{.disposal = 2}, {}});
  auto target = MakeCanvas(2, 1, clWhite);
  const auto seen =
      PlayAndWatch(*image, *target->Canvas(), TRect{0, 0, 2, 1}, afAnimate | afCheckTarget);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Row(*target->Canvas(), 0, 0, 2), "ww");
}
