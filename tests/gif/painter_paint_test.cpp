// The painter's paint steps: disposal methods through the frame buffer and
// restoring the background (at an offset on the target, by every way of
// playing: painter/offset_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>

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

// A pseudo-random animation on a 7 x 5 screen: two to six frames anywhere
// on it, of indices 0 to 5 (4 and 5 lie beyond the global table and show
// black), some with a local table or a palette of their own, some
// transparent, with disposals 0 to 3 and 5.
std::unique_ptr<TGIFImage> RandomAnimation(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](Integer n) { return static_cast<Integer>(random() % static_cast<unsigned>(n)); };
  auto image = MakeAnimation(7, 5, {});
  const Integer disposals[] = {0, 1, 2, 3, 5};
  const TColor local[] = {clYellow, clAqua, clFuchsia, clGray, clNavy, clOlive};
  for (Integer frames = 2 + pick(5); frames > 0; --frames) {
    FrameSpec spec{.disposal = disposals[pick(5)], .transparent = pick(3) == 0 ? -1 : pick(6)};
    spec.width = Word(1 + pick(7));
    spec.height = Word(1 + pick(5));
    spec.left = Word(pick(8 - spec.width));
    spec.top = Word(pick(6 - spec.height));
    TGIFSubImage* frame = AddFrame(*image, spec);
    for (Integer y = 0; y < spec.height; ++y)
      for (Integer x = 0; x < spec.width; ++x) frame->RowAt(y)[x] = Byte(pick(6));
    const Integer colours = pick(4);
    if (colours == 1)
      for (TColor c : local) frame->LocalTable->AppendColor(c);
    if (colours == 2) {
      MAXLOGPALETTE palette{0x300, 3, {}};
      for (Integer i = 0; i < 3; ++i)
        palette.palPalEntry[i] = {Byte(40 * i), Byte(200 - 30 * i), Byte(90 + i), 0};
      frame->ReplacePalette(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette)));
    }
  }
  return image;
}

// Every pixel of the target after each frame; `watched` (may be none) is
// called after each, with the number of frames seen.
std::vector<std::vector<TColor>> PlayAndWatchAll(TGIFImage& image, TBitmap& target, const TRect& rect,
                                                 TAnimationFlags flags,
                                                 const std::function<void(std::size_t)>& watched = nullptr) {
  TFakeClock clock;
  TClockScope scope(clock);
  std::vector<std::vector<TColor>> seen;
  image.OnAfterFrame = [&](TPersistent*) {
    std::vector<TColor>& picture = seen.emplace_back();
    for (Integer y = 0; y < target.GetHeight(); ++y)
      for (Integer x = 0; x < target.GetWidth(); ++x) picture.push_back(target.Canvas()->Pixels(x, y));
    if (watched) watched(seen.size());
  };
  TGIFPainter* painter = nullptr;
  image.LaunchPainter(painter, *target.Canvas(), flags, rect);
  return seen;
}

// A 9 x 7 bitmap in stripes of two colours.
std::unique_ptr<TBitmap> StripedBitmap(TPixelFormat format) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(9, 7);
  for (Integer y = 0; y < 7; ++y)
    for (Integer x = 0; x < 9; ++x) bitmap->Canvas()->SetPixels(x, y, (x + y) % 3 == 0 ? clSilver : clTeal);
  return bitmap;
}

}  // namespace

TEST(PainterPaint, FramesDrawnFromTheirIndicesShowWhatTheirBitmapsShow) {
  // Frames rendered before the play are drawn through their bitmaps; into a
  // 32-bit target the frames of a fresh image go straight from their
  // indices where they are not stretched. Both must show the same after
  // every frame, also when the image has a progress handler: drawing from
  // the indices makes no bitmap, so it reports no rendering, and a handler
  // that aborts every rendering stops nothing of it. A stretched frame is
  // drawn through its bitmap, whose rendering reports.
  const TAnimationFlags flagSets[] = {afAnimate | afTransparent, afAnimate, afAnimate | afTransparent | afTile,
                                      afAnimate | afClearFirst | afTransparent, afAnimate | afClearFirst};
  const TRect rects[] = {{0, 0, 7, 5}, {2, 1, 9, 6}, {0, 0, 9, 7}};  // the last one stretches
  enum class Handler { none, listens, aborts };
  for (unsigned seed = 1; seed <= 40; ++seed) {
    for (TAnimationFlags flags : flagSets) {
      for (const TRect& rect : rects) {
        const bool stretched = rect.Width() != 7 || rect.Height() != 5;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", flags " + std::to_string(flags) + ", left " +
                     std::to_string(rect.Left) + ", right " + std::to_string(rect.Right));
        auto through = RandomAnimation(seed);
        for (Integer i = 0; i < through->Images->GetCount(); ++i) through->Images->FrameAt(i)->SetBitmapCached(true);
        auto throughTarget = StripedBitmap(pf32bit);
        const auto expected = PlayAndWatchAll(*through, *throughTarget, rect, flags);

        for (Handler handler : {Handler::none, Handler::listens, Handler::aborts}) {
          if (handler == Handler::aborts && stretched) continue;  // nothing of a stretched frame is drawn
          SCOPED_TRACE("handler " + std::to_string(int(handler)));
          auto straight = RandomAnimation(seed);
          std::vector<TPersistent*> renderings;  // the frame of each rendering's start
          if (handler != Handler::none)
            straight->OnProgress = [&, handler](TPersistent* sender, TProgressStage stage, Byte, bool, const TRect&,
                                                const std::string& text) {
              EXPECT_EQ(text, "Rendering...");
              if (stage != psStarting) return;
              renderings.push_back(sender);
              if (handler == Handler::aborts) throw EAbort("");
            };
          auto straightTarget = StripedBitmap(pf32bit);
          EXPECT_EQ(PlayAndWatchAll(*straight, *straightTarget, rect, flags), expected);
          // Unstretched frames went straight from their indices: none has a
          // bitmap, and none was rendered. Each bitmap made was reported.
          for (Integer i = 0; i < straight->Images->GetCount(); ++i) {
            TGIFSubImage* frame = straight->Images->FrameAt(i);
            if (!stretched) {
              EXPECT_FALSE(frame->BitmapCached()) << i;
            }
            if (handler == Handler::listens) {
              EXPECT_EQ(std::count(renderings.begin(), renderings.end(), frame) > 0, frame->BitmapCached()) << i;
            }
          }
          if (!stretched) {
            EXPECT_TRUE(renderings.empty());
          }
        }
      }
    }
  }
}

// A target that stops taking indices in the middle of a play, with frames
// that the painter draws on the target itself (none restores the
// background or what was there before): the frames after the change are
// drawn through their bitmaps, and every frame shows what a play through
// bitmaps alone shows on the same target.
TEST(PainterPaint, ATargetThatStopsTakingIndicesGetsTheFramesThroughTheirBitmaps) {
  const TAnimationFlags flagSets[] = {afAnimate | afTransparent, afAnimate};
  const auto onTheTarget = [](unsigned seed) {
    auto image = RandomAnimation(seed);
    for (Integer i = 0; i < image->Images->GetCount(); ++i)
      if (TGIFGraphicControlExtension* control = image->Images->FrameAt(i)->ControlExtension)
        control->StoreDisposal(control->QueryDisposal() % 2);
    return image;
  };
  for (unsigned seed = 1; seed <= 20; ++seed) {
    for (TAnimationFlags flags : flagSets) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", flags " + std::to_string(flags));
      // After the first frame the target becomes a 24-bit bitmap, whose
      // rows take no indices.
      const auto play = [&](TGIFImage& image, TBitmap& target) {
        return PlayAndWatchAll(image, target, TRect{0, 0, 7, 5}, flags, [&](std::size_t seen) {
          if (seen == 1) target.SetPixelFormat(pf24bit);
        });
      };
      auto through = onTheTarget(seed);
      for (Integer i = 0; i < through->Images->GetCount(); ++i) through->Images->FrameAt(i)->SetBitmapCached(true);
      auto throughTarget = StripedBitmap(pf32bit);
      const auto expected = play(*through, *throughTarget);
      auto straight = onTheTarget(seed);
      auto straightTarget = StripedBitmap(pf32bit);
      EXPECT_EQ(play(*straight, *straightTarget), expected);
      EXPECT_FALSE(straight->Images->FrameAt(0)->BitmapCached());
      for (Integer i = 1; i < straight->Images->GetCount(); ++i)
        EXPECT_TRUE(straight->Images->FrameAt(i)->BitmapCached()) << i;
    }
  }
}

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
