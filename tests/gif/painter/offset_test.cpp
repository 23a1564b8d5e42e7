// An animation whose rectangle does not start at the target's corner: the
// disposal that restores the background restores the frame's own area, and
// nothing outside the rectangle is touched, whichever way the image plays.
#include <gtest/gtest.h>

#include "gif/painter_support.h"

using namespace paintertest;

TEST(PainterOffset, RestoresTheFrameAreaAtAnOffset) {
  struct Way {
    const char* name;
    bool draw;  // through the image's drawing, else a painter launched on the rectangle
    bool unbuffered, threaded;
  };
  // A painter launched by itself ignores afUnbuffered: it paints through its
  // frame buffer onto the rectangle either way. The image's drawing paints
  // unbuffered straight onto the rectangle, buffered into the composed
  // bitmap, whose every change makes the picture repaint. (An unthreaded
  // buffered drawing plays inside the drawing call, so nothing repaints
  // before it has ended: DrawImage.BufferedAnimationGoesThroughTheComposedBitmap.)
  const Way ways[] = {
      {"painter", false, false, false},
      {"painter, afUnbuffered", false, true, false},
      {"threaded painter", false, false, true},
      {"threaded painter, afUnbuffered", false, true, true},
      {"drawing, unbuffered", true, true, false},
      {"threaded drawing, unbuffered", true, true, true},
      {"threaded drawing, buffered", true, false, true},
  };
  struct Look {
    const char* name;
    TAnimationFlags flags;
    const char* restored;  // what frame 0's area shows after frame 1
  };
  // The target shows yellow before the animation; the backdrop is white.
  const Look looks[] = {
      {"opaque: the backdrop colour", afAnimate, "wwG"},
      {"transparent: what the target showed", afAnimate | afTransparent, "yyG"},
  };
  for (const Way& way : ways) {
    for (const Look& look : looks) {
      SCOPED_TRACE(std::string(way.name) + ", " + look.name);
      TFakeClock clock;  // waits pass at once
      TClockScope scope(clock);
      auto image = MakeAnimation(3, 1,
                                 {{.disposal = 2, .left = 0, .width = 2, .color = 1},
                                  {.disposal = 1, .left = 2, .color = 2}});
      auto target = MakeCanvas(10, 4, clYellow);
      TCanvas& canvas = *target->Canvas();
      const TRect rect{5, 2, 8, 3};
      std::vector<std::string> seen;
      image->OnAfterFrame = [&](TPersistent*) { seen.push_back(Row(canvas, 5, 2, 3)); };
      const TAnimationFlags flags =
          look.flags | (way.unbuffered ? afUnbuffered : 0) | (way.threaded ? afThreaded : 0);
      if (way.draw) {
        image->DrawFlags = flags;
        if (!way.unbuffered) image->OnChange = [&](TPersistent*) { image->Draw(canvas, rect); };
        image->Draw(canvas, rect);
      } else {
        Start(*image, canvas, flags, rect);
      }
      RunToEnd(*image);
      EXPECT_EQ(seen, (std::vector<std::string>{"RRy", look.restored}));
      EXPECT_EQ(Row(canvas, 5, 2, 3), look.restored);
      // Nothing outside the rectangle was touched.
      for (Integer y = 0; y < 4; ++y) {
        EXPECT_EQ(Row(canvas, 0, y, 5), "yyyyy") << "row " << y;
        EXPECT_EQ(Row(canvas, 8, y, 2), "yy") << "row " << y;
        if (y != 2) {
          EXPECT_EQ(Row(canvas, 5, y, 3), "yyy") << "row " << y;
        }
      }
      image->OnChange = nullptr;
      image->HaltAllPainters();
    }
  }
}
