// Frame drawing: the frame's place scaled into a target, tiling, masked
// drawing unscaled and stretched, and drawing what has no rendering.
#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "tests/gif/colour_support.h"
#include "tests/gif/render_support.h"

using colourtest::PixelsOf;
using rendertest::AddControl;
using rendertest::AddFrame;
using rendertest::Rgb;

namespace {

const Rgb kGrey = {128, 128, 128};
const std::vector<Rgb> kColours = {{255, 0, 0}, {0, 0, 255}, {255, 255, 0}};

// A 24-bit surface of one colour.
std::unique_ptr<TBitmap> Surface(Integer width, Integer height, const Rgb& colour = kGrey) {
  return colourtest::BitmapOf(std::vector<std::vector<Rgb>>(size_t(height), std::vector<Rgb>(size_t(width), colour)));
}

Rgb At(TBitmap& bitmap, Integer x, Integer y) { return PixelsOf(bitmap)[size_t(y)][size_t(x)]; }

// A 2 x 2 frame: red, blue / yellow, red; index 2 (yellow) may be made
// transparent.
struct Scene {
  TGIFImage image;
  TGIFSubImage* frame;
  Scene(Integer screenWidth, Integer screenHeight, Integer left = 0, Integer top = 0) {
    image.DrawFlags = afTransparent;
    frame = AddFrame(image, 2, 2, {0, 1, 2, 0}, kColours, left, top);
    image.Header->SetScreenWidth(Word(screenWidth));
    image.Header->SetScreenHeight(Word(screenHeight));
  }
  Rgb Pixel(Integer x, Integer y) const { return kColours[frame->Pixels()[y * 2 + x]]; }
};

}  // namespace

TEST(RenderDraw, ScaledBounds) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image, 20, 10, std::vector<Byte>(200, 0), kColours, 10, 0);
  image.Header->SetScreenWidth(40);
  EXPECT_EQ(frame->ScaledBounds(Rect(0, 0, 80, 20)), Rect(20, 0, 60, 20));
  EXPECT_EQ(frame->ScaledBounds(Rect(5, 7, 45, 17)), Rect(15, 7, 35, 17));
  // Halves round away from zero: 10 x 3 / 40 = 0.75 -> 1, 30 x 3 / 40 = 2.25 -> 2.
  EXPECT_EQ(frame->ScaledBounds(Rect(0, 0, 3, 1)), Rect(1, 0, 2, 1));
  // A logical screen of size 0 gives an empty rectangle one off the corner.
  image.Header->SetScreenWidth(0);
  image.Header->SetScreenHeight(0);
  EXPECT_EQ(frame->ScaledBounds(Rect(4, 6, 80, 20)), Rect(3, 5, 3, 5));
}

TEST(RenderDraw, OpaqueFrameScaledIntoItsPlace) {
  Scene s(4, 2, 2, 0);  // the frame fills the right half of the screen
  auto surface = Surface(8, 4);
  s.frame->PaintOn(*surface->Canvas(), Rect(0, 0, 8, 4), false, false);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 8; ++x)
      EXPECT_EQ(At(*surface, x, y), x < 4 ? kGrey : s.Pixel((x - 4) / 2, y / 2)) << x << "," << y;
}

TEST(RenderDraw, TilesRepeatAtTheScreensSize) {
  // A 2 x 2 frame at (1, 0) of a 3 x 2 screen tiled over (0, 0, 7, 3) of a
  // larger canvas: columns at 1, 4 and 7 are not all inside; the ones that
  // start inside are drawn whole.
  Scene s(3, 2, 1, 0);
  auto surface = Surface(10, 6);
  s.frame->PaintOn(*surface->Canvas(), Rect(0, 0, 7, 3), false, true);
  for (Integer y = 0; y < 6; ++y)
    for (Integer x = 0; x < 10; ++x) {
      const bool covered = x >= 1 && x < 7 && (x - 1) % 3 < 2 && y < 4;
      EXPECT_EQ(At(*surface, x, y), covered ? s.Pixel((x - 1) % 3, y % 2) : kGrey) << x << "," << y;
    }
}

TEST(RenderDraw, TilingOnAScreenOfSizeZeroDrawsOneTile) {
  Scene s(0, 0);
  auto surface = Surface(6, 6);
  s.frame->PaintOn(*surface->Canvas(), Rect(0, 0, 6, 6), false, true);
  EXPECT_EQ(At(*surface, 1, 1), s.Pixel(1, 1));
  EXPECT_EQ(At(*surface, 2, 0), kGrey);
  EXPECT_EQ(At(*surface, 0, 2), kGrey);
}

TEST(RenderDraw, TransparentFramesKeepTheBackground) {
  // Unscaled (one masked transfer), stretched (the AND/OR path), and tiled.
  struct Case {
    TRect target;
    bool tile;
    Integer scale;
  };
  for (const Case& c : {Case{Rect(0, 0, 2, 2), false, 1}, Case{Rect(0, 0, 6, 6), false, 3},
                        Case{Rect(0, 0, 4, 4), true, 1}}) {
    Scene s(2, 2);
    AddControl(*s.frame, 2);
    auto surface = Surface(6, 6);
    HDC dc = surface->Canvas()->Handle();
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    s.frame->PaintOn(*surface->Canvas(), c.target, true, c.tile);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
    for (Integer y = 0; y < 6; ++y)
      for (Integer x = 0; x < 6; ++x) {
        const bool inside = x < c.target.Right && y < c.target.Bottom;
        const Integer fx = (c.tile ? x % 2 : x / c.scale), fy = (c.tile ? y % 2 : y / c.scale);
        const bool transparent = inside && s.frame->Pixels()[fy * 2 + fx] == 2;
        EXPECT_EQ(At(*surface, x, y), inside && !transparent ? s.Pixel(fx, fy) : kGrey)
            << c.scale << (c.tile ? " tiled " : " ") << x << "," << y;
      }
  }
}

TEST(RenderDraw, ATransparentFrameWithoutMaskIsDrawnOpaque) {
  Scene s(2, 2);
  AddControl(*s.frame, 1);
  s.frame->Pixels()[1] = 0;  // no pixel holds index 1 any more
  auto surface = Surface(2, 2);
  s.frame->PaintOn(*surface->Canvas(), Rect(0, 0, 2, 2), true, false);
  EXPECT_EQ(s.frame->MaskBitmap, nullptr);
  EXPECT_EQ(At(*surface, 1, 0), kColours[0]);
  EXPECT_EQ(At(*surface, 0, 1), kColours[2]);
}

TEST(RenderDraw, NothingIsDrawnWithoutARendering) {
  // An aborted rendering, and an empty frame.
  for (bool empty : {false, true}) {
    Scene s(2, 2);
    AddControl(*s.frame, 2);
    if (empty) s.frame->SetPlacement(0, 0, 0, 0);
    s.image.OnProgress = [](TPersistent*, TProgressStage, Byte, bool, const TRect&, const std::string&) {
      throw EAbort("");
    };
    auto surface = Surface(4, 4);
    for (bool transparent : {false, true})
      for (bool tile : {false, true}) s.frame->PaintOn(*surface->Canvas(), Rect(0, 0, 4, 4), transparent, tile);
    EXPECT_EQ(PixelsOf(*surface), PixelsOf(*Surface(4, 4))) << empty;
    EXPECT_FALSE(s.frame->BitmapCached());
  }
}

TEST(RenderDraw, FramesComposedFromTheirIndicesShowTheirTablesColoursAsTheyAreNow) {
  // Drawing from the indices keeps the colours it made last: a change of
  // the table, in place or by copying another's colours, shows at once.
  Scene s(2, 2);
  TBitmap surface;
  surface.SetPixelFormat(pf32bit);
  surface.SetSize(2, 2);
  const auto drawn = [&] {
    EXPECT_TRUE(s.frame->ComposesOn(*surface.Canvas(), Rect(0, 0, 2, 2), false));
    s.frame->PaintOn(*surface.Canvas(), Rect(0, 0, 2, 2), false, false);
    return At(surface, 0, 0);
  };
  TGIFColorMap& table = *s.frame->LocalTable;
  EXPECT_EQ(drawn(), kColours[0]);
  table.SetEntry(0, TGIFColorMap::JoinColor(0, 255, 0));
  EXPECT_EQ(drawn(), (Rgb{0, 255, 0}));
  TGIFImage other;
  TGIFSubImage* second = AddFrame(other, 1, 1, {0}, {{9, 8, 7}});
  table.CopyColors(*second->LocalTable);
  EXPECT_EQ(drawn(), (Rgb{9, 8, 7}));
  second->LocalTable->SetEntry(0, TGIFColorMap::JoinColor(1, 2, 3));  // the shared colours are copied first
  EXPECT_EQ(drawn(), (Rgb{9, 8, 7}));
}

