// Drawing an image on a canvas: the still paths, the buffered composed
// bitmap, empty rectangles and aborted renderings, and the dithering
// decision.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gif/draw_support.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "platform/classes/Clock.h"
#include "platform/classes/Threads.h"

using drawcheck::Rgb;

namespace {

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGrey{128, 128, 128};

// Two frames of a 4 x 2 screen: all red, then all blue.
drawcheck::Bytes TwoFrames() {
  // The pixel lists hold palette indices, eight for 4 x 2: zeros pick kRed, ones pick kBlue. A
  // single-coloured frame lets one pixel check tell which frame is showing.
  return drawcheck::EncodeGif(4, 2, {kRed, kBlue},
                              {{0, 0, 4, 2, std::vector<int>(8, 0), -1}, {0, 0, 4, 2, std::vector<int>(8, 1), -1}});
}

// Right and Bottom are exclusive, so TRect{2, 2, 10, 6} covers columns 2 to 9 and rows 2 to 5. An
// empty rectangle gives true without reading a pixel.
bool AllOf(TBitmap& bitmap, const TRect& r, Rgb color) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (!(drawcheck::PixelOf(bitmap, x, y) == color)) return false;
  return true;
}

struct StillCase {
  const char* name;
  int flags;
  bool oneFrame;
};

// A single frame, or afAnimate left out, has to give a plain drawing of frame 0, whether or not
// afUnbuffered is set. Each case gets a fresh image and target, so nothing carries over from the
// one before.
TEST(DrawImage, StillImagesShowTheFirstFrameScaledIntoTheRectangle) {
  const StillCase cases[] = {
      {"one frame, default options", DefaultDrawFlags, true},
      {"one frame, unbuffered", DefaultDrawFlags | afUnbuffered, true},
      {"two frames without afAnimate", DefaultDrawFlags & ~afAnimate, false},
      {"two frames without afAnimate, unbuffered", (DefaultDrawFlags & ~afAnimate) | afUnbuffered, false},
  };
  for (const StillCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    drawcheck::LoadImage(image, c.oneFrame ? drawcheck::EncodeGif(4, 2, {kRed, kBlue},
                                                                  {{0, 0, 4, 2, std::vector<int>(8, 0), -1}})
                                           : TwoFrames());
    image.DrawFlags = TAnimationFlags(c.flags);
    TBitmap target;
    drawcheck::FillBitmap(target, 20, 10, kGrey);
    image.Draw(*target.Canvas(), TRect{2, 2, 10, 6});
    // The rectangle is 8 x 4, twice the image each way, so red up to its far corner shows that the
    // frame was stretched and not merely copied.
    EXPECT_TRUE(AllOf(target, TRect{2, 2, 10, 6}, kRed));
    EXPECT_TRUE(AllOf(target, TRect{10, 0, 20, 10}, kGrey));
    EXPECT_TRUE(AllOf(target, TRect{0, 0, 20, 2}, kGrey));
    // A still image uses no composed bitmap and starts no painter.
    EXPECT_EQ(image.CurrentPainter, nullptr);
  }
}

// Serves the painters' calls until `done` holds (at most about ten seconds).
bool ServeUntil(const std::function<bool()>& done) {
  // Calls that a painter thread hands over run on this thread inside CheckSynchronize, so a test
  // that just slept would never see them served. The condition is tested before each of the 500
  // waits of 20 ms and once more at the end, so a stuck painter gives false instead of a hang.
  for (int i = 0; i < 500 && !done(); ++i) CheckSynchronize(20);
  return done();
}

TEST(DrawImage, BufferedAnimationGoesThroughTheComposedBitmap) {
  // Clock and scope are declared before the image and so are destroyed after it; the image never
  // outlives the clock its painters wait on.
  TFakeClock clock;
  TClockScope scope(clock);
  TGIFImage image;
  drawcheck::LoadImage(image, TwoFrames());
  // Without afThreaded the animation plays inside the Draw call, so the checks below need no
  // waiting.
  image.DrawFlags = TAnimationFlags(DefaultDrawFlags & ~afThreaded);
  int changes = 0;
  image.OnChange = [&](TPersistent*) { ++changes; };
  TBitmap target;
  drawcheck::FillBitmap(target, 8, 4, kGrey);
  image.Draw(*target.Canvas(), TRect{0, 0, 8, 4});
  // The unthreaded painter played the whole animation into the composed
  // bitmap, which the picture is told of; the next repaint shows it.
  EXPECT_EQ(image.CurrentPainter, nullptr);
  TBitmap* composite = image.CompositeBitmap();
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->Width(), 4);
  EXPECT_EQ(composite->Height(), 2);
  EXPECT_GT(changes, 0);
  // Blue is the second and last frame, so a blue bitmap shows that the playing reached the end.
  EXPECT_TRUE(AllOf(*composite, TRect{0, 0, 4, 2}, kBlue));
  // This repaint scales the finished 4 x 2 bitmap up to 8 x 4. The same pointer afterwards shows
  // that the bitmap was used again, not replaced.
  image.Draw(*target.Canvas(), TRect{0, 0, 8, 4});
  EXPECT_TRUE(AllOf(target, TRect{0, 0, 8, 4}, kBlue));
  EXPECT_EQ(image.CompositeBitmap(), composite);
}

TEST(DrawImage, ThreadedBufferedDrawShowsTheFirstFrameAtOnce) {
  // Nothing in this test advances the clock, so the blue frame does not fall due and the red check
  // cannot race with the painter.
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  TGIFImage image;
  drawcheck::LoadImage(image, TwoFrames());
  image.DrawFlags = DefaultDrawFlags;
  TBitmap target;
  drawcheck::FillBitmap(target, 8, 4, kGrey);
  image.Draw(*target.Canvas(), TRect{0, 0, 8, 4});
  // No calls are served between Draw and this check, so the first frame must already be on the
  // target when Draw returns.
  EXPECT_TRUE(AllOf(target, TRect{0, 0, 8, 4}, kRed));
  ASSERT_NE(image.CurrentPainter, nullptr);
  // The target is declared after the image and is destroyed first, so the painter is halted while
  // the canvas still exists.
  image.HaltPainter();
  EXPECT_EQ(image.CurrentPainter, nullptr);
}

TEST(DrawImage, UnbufferedPainterIsKeptForItsRectangleAndReplacedForAnother) {
  TFakeClock clock(0, TFakeClockMode::TestAdvances);
  TClockScope scope(clock);
  TGIFImage image;
  drawcheck::LoadImage(image, TwoFrames());
  image.DrawFlags = TAnimationFlags(DefaultDrawFlags | afUnbuffered);
  int starts = 0, ends = 0;
  image.OnAnimationStart = [&](TPersistent*) { ++starts; };
  image.OnAnimationEnd = [&](TPersistent*) { ++ends; };
  TBitmap target;
  drawcheck::FillBitmap(target, 8, 4, kGrey);

  image.Draw(*target.Canvas(), TRect{0, 0, 4, 2});
  TGIFPainter* first = image.CurrentPainter;
  ASSERT_NE(first, nullptr);
  // Painting is awaited before the next Draw, so that the repaint meets a painter that has already
  // shown its frame.
  ASSERT_TRUE(ServeUntil([&] { return first->HasPainted.load(); }));
  image.Draw(*target.Canvas(), TRect{0, 0, 4, 2});
  // The same rectangle keeps the running painter: same pointer, and still one start.
  EXPECT_EQ(image.CurrentPainter, first);
  EXPECT_EQ(starts, 1);

  image.Draw(*target.Canvas(), TRect{4, 2, 8, 4});
  ASSERT_NE(image.CurrentPainter, nullptr);
  TGIFPainter* second = image.CurrentPainter;
  ASSERT_TRUE(ServeUntil([&] { return second->HasPainted.load(); }));
  // The start count proves the replacement; comparing pointers would not, as a new object may get
  // the address of a freed one.
  EXPECT_EQ(starts, 2);
  // What the first painter drew stays on the target after its replacement, and the quarter that
  // neither rectangle covers stays grey.
  EXPECT_TRUE(AllOf(target, TRect{0, 0, 4, 2}, kRed));
  EXPECT_TRUE(AllOf(target, TRect{4, 2, 8, 4}, kRed));
  EXPECT_TRUE(AllOf(target, TRect{4, 0, 8, 2}, kGrey));
  image.HaltPainter();
  EXPECT_EQ(image.CurrentPainter, nullptr);
}

TEST(DrawImage, TiledCompositeRepeatsAtTheImageSize) {
  const Rgb green{0, 255, 0};
  TGIFImage image;
  // Left column red, the rest green, so the repeats show.
  drawcheck::LoadImage(image, drawcheck::EncodeGif(2, 2, {kRed, green},
                                                   {{0, 0, 2, 2, {0, 1, 0, 1}, -1}, {0, 0, 2, 2, {0, 1, 0, 1}, -1}}));
  // Both frames have the same pixels, so the expected pattern does not depend on which one is
  // showing.
  image.DrawFlags = TAnimationFlags((DefaultDrawFlags & ~afThreaded) | afTile);
  TBitmap target;
  drawcheck::FillBitmap(target, 7, 3, kGrey);
  // The first drawing plays the animation into the composed bitmap; the
  // repaint shows it.
  image.Draw(*target.Canvas(), TRect{0, 0, 5, 3});
  image.Draw(*target.Canvas(), TRect{0, 0, 5, 3});
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 3; ++y) {
      // Copies start at 0, 2 and 4 across and 0 and 2 down; the last ones
      // reach beyond the rectangle.
      const Rgb want = x >= 6 ? kGrey : (x % 2 == 0 ? kRed : green);
      // Column 5 lies outside the rectangle, yet it is green: the copy starting at 4 covers
      // columns 4 and 5 whole. Column 6 is the first one left grey.
      EXPECT_EQ(drawcheck::PixelOf(target, x, y), want) << x << "," << y;
    }
}

TEST(DrawImage, NothingIsDrawnForEmptyImagesRectanglesOrAbortedRenderings) {
  TBitmap target;
  drawcheck::FillBitmap(target, 8, 4, kGrey);

  TGIFImage empty;
  empty.Draw(*target.Canvas(), TRect{0, 0, 8, 4});
  EXPECT_TRUE(AllOf(target, TRect{0, 0, 8, 4}, kGrey));

  TGIFImage image;
  drawcheck::LoadImage(image, TwoFrames());
  image.DrawFlags = TAnimationFlags(DefaultDrawFlags | afUnbuffered);
  // In turn: no width, no height, and Left 6 beyond Right 2. With these flags a proper rectangle
  // would start a painter, so a null CurrentPainter shows that none was made.
  for (const TRect& r : {TRect{4, 0, 4, 4}, TRect{0, 3, 8, 3}, TRect{6, 0, 2, 4}}) {
    image.Draw(*target.Canvas(), r);
    EXPECT_EQ(image.CurrentPainter, nullptr);
  }
  EXPECT_TRUE(AllOf(target, TRect{0, 0, 8, 4}, kGrey));

  // A progress handler that aborts every rendering: there is no bitmap to
  // show, and nothing is drawn.
  TFakeClock clock;
  TClockScope scope(clock);
  TGIFImage aborted;
  drawcheck::LoadImage(aborted, TwoFrames());
  // Set after loading, so it cannot disturb the load. The EAbort thrown here must not escape from
  // Draw, or the test would fail.
  aborted.OnProgress = [](TPersistent*, TProgressStage stage, Byte, bool, const TRect&, const std::string& message) {
    if (stage == psStarting && message == "Rendering...") throw EAbort("");
  };
  // The three rounds take the still, the unthreaded and the threaded path.
  for (TAnimationFlags flags : {TAnimationFlags(DefaultDrawFlags & ~afAnimate),
                                TAnimationFlags(DefaultDrawFlags & ~afThreaded), TAnimationFlags(DefaultDrawFlags)}) {
    aborted.DrawFlags = flags;
    // Each round starts without a composed bitmap from the one before. Drawing twice matters
    // because a buffered animation may show its bitmap only at the repaint.
    aborted.ReleaseComposite();
    aborted.Draw(*target.Canvas(), TRect{0, 0, 8, 4});
    aborted.Draw(*target.Canvas(), TRect{0, 0, 8, 4});
    aborted.HaltPainter();
    EXPECT_TRUE(AllOf(target, TRect{0, 0, 8, 4}, kGrey)) << flags;
  }
  aborted.ReleaseComposite();
  TBitmap* composite = aborted.CompositeBitmap();
  ASSERT_NE(composite, nullptr);
  // After a release the bitmap can still be asked for, but with each rendering aborted it holds no
  // picture.
  EXPECT_TRUE(composite->Empty());
}

// Dithering needs afDither; afDitherOnPaletteDisplay narrows it to palette displays and does
// nothing alone. With both flags the answer follows the display: false, then true. With afDither
// alone it is true even where the display has no palette.
TEST(DrawImage, DitheringFollowsTheFlagsAndTheDisplay) {
  struct Case {
    int flags;
    bool paletteDisplay;
    bool wants;
  };
  const Case cases[] = {
      {afDither | afDitherOnPaletteDisplay, false, false},
      {afDither | afDitherOnPaletteDisplay, true, true},
      {afDither, false, true},
      {afDitherOnPaletteDisplay, true, false},
      {0, true, false},
  };
  // The display setting is shared by the whole program, so it is put back at the end. EXPECT lets
  // the loop go on after a mismatch, where ASSERT would return before the restore.
  const bool saved = DitherOnPaletteDisplay;
  for (const Case& c : cases) {
    DitherOnPaletteDisplay = c.paletteDisplay;
    TGIFImage image;
    image.DrawFlags = TAnimationFlags(c.flags);
    EXPECT_EQ(image.WantsDither(), c.wants) << c.flags << " " << c.paletteDisplay;
  }
  DitherOnPaletteDisplay = saved;
}

}  // namespace
