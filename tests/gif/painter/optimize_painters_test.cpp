// Optimising and merging stop the image's painters first and keep new ones
// out while they work; afterwards painters start again.
#include <gtest/gtest.h>

#include <functional>

#include "gif/painter_support.h"

namespace {

Integer PainterCount(TGIFImage& image) {
  TThreadList<TGIFPainter*>::TLocked painters(image.Painters);
  return painters->Count();
}

}  // namespace

TEST(OptimizePainters, RunningPaintersAreStoppedFirst) {
  const std::pair<const char*, std::function<void(TGIFImage&)>> operations[] = {
      {"Streamline", [](TGIFImage& image) { image.Streamline(0x1F, rdWebSafe216, dtNearest, 8); }},
      {"merge", [](TGIFImage& image) { image.MergeColorTables(); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    TFakeClock clock;  // waits pass at once: the painter runs flat out
    TClockScope scope(clock);
    auto image = paintertest::MakeAnimation(4, 4, {{.disposal = 2, .width = 4, .height = 4, .color = 1},
                                                   {.left = 1, .width = 2, .height = 2, .color = 2},
                                                   {.left = 1, .width = 2, .height = 2, .color = 2}});
    Integer painted = 0;
    image->OnAfterFrame = [&](TPersistent*) { ++painted; };
    auto canvas = paintertest::MakeCanvas(4, 4, clWhite);
    const TAnimationFlags flags = afThreaded | afAnimate | afLoop | afLoopEndless | afTransparent;
    ASSERT_NE(paintertest::Start(*image, *canvas->Canvas(), flags), nullptr);
    while (painted < 5) CheckSynchronize(1);
    run(*image);
    EXPECT_EQ(image->CurrentPainter, nullptr);
    EXPECT_EQ(PainterCount(*image), 0);
    // The painters' lock is free again.
    ASSERT_NE(paintertest::Start(*image, *canvas->Canvas(), flags), nullptr);
    const Integer before = painted;
    while (painted < before + 3) CheckSynchronize(1);
    image->HaltAllPainters();
    EXPECT_EQ(PainterCount(*image), 0);
  }
}
