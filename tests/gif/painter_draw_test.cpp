// Drawing an animated image hands it to a painter, also when its composed
// bitmap was made before for another reason.
#include <gtest/gtest.h>

#include "gif/painter_support.h"

using namespace paintertest;

TEST(PainterDraw, AnimatesAlthoughAThumbnailWasMadeFirst) {
  TFakeClock clock;
  TClockScope scope(clock);
  auto image = MakeAnimation(2, 1, {{.left = 0, .color = 1}, {.left = 1, .color = 2}});
  image->ChangeDrawFlags(afAnimate | afTransparent);  // unthreaded, buffered, once
  Recorder recorder;
  recorder.Attach(*image);
  ASSERT_NE(image->CompositeBitmap(), nullptr);  // as a thumbnail or a clipboard copy makes it
  auto canvas = MakeCanvas(2, 1, clWhite);
  image->Draw(*canvas->Canvas(), TRect{0, 0, 2, 1});
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1}));
  // The repaint that follows shows what the painter left; it does not play
  // again.
  image->Draw(*canvas->Canvas(), TRect{0, 0, 2, 1});
  EXPECT_EQ(recorder.Painted(), (std::vector<Integer>{0, 1}));
  EXPECT_EQ(canvas->Canvas()->Pixels(1, 0), clLime);
}
