// The painter's paint steps: disposal methods through the frame buffer and
// restoring the background (at an offset on the target, by every way of
// playing: painter/offset_test.cpp).
#include <gtest/gtest.h>

#include "gif/painter_support.h"

using namespace paintertest;

namespace {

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
