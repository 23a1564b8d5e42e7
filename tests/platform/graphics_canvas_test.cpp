// TColor, pens, brushes, fonts and TCanvas on a bitmap.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gdi_support.h"
#include "platform/graphics/Graphics.h"

namespace {
// New bitmaps are white, and many checks below count on white wherever nothing was drawn.
std::unique_ptr<TBitmap> Paper(Integer w, Integer h, TPixelFormat format = pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  return b;
}

std::vector<std::uint32_t> Pixels(TBitmap& b) { return Colors(b.Canvas()->Handle(), b.Width(), b.Height()); }
}  // namespace

TEST(TColor, ValuesAndSystemColours) {
  EXPECT_EQ(clRed, 0x0000FF) << "red in the low byte";
  EXPECT_EQ(clBlue, 0xFF0000);
  EXPECT_EQ(ColorToRGB(clLime), 0x00FF00);
  // System colours have 0xFF in the top byte and an index in the low one, here 15; ColorToRGB
  // looks up the real colour.
  EXPECT_EQ(clBtnFace, TColorOf(0xFF00000F));
  struct Case {
    TColor color;
    Integer rgb;
  };
  // Values are blue, green, red from the top: 0xC8D0D4 is red D4, green D0, blue C8.
  for (Case c : {Case{clWindow, 0xFFFFFF}, Case{clWindowText, 0x000000}, Case{clBtnFace, 0xC8D0D4},
                 Case{clBtnShadow, 0x808080}, Case{clHighlight, 0x6A240A}, Case{clInfoBk, 0xE1FFFF}})
    EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
  EXPECT_EQ(ColorToRGB(clNone), clNone) << "not a system colour";
}

TEST(TCanvas, ToolsRemakeTheirHandlesAfterChanges) {
  TPen pen;
  int changes = 0;
  pen.OnChange = [&](TPersistent*) { ++changes; };
  HPEN first = pen.Handle();
  // The handle is made on request and kept until a property changes.
  EXPECT_EQ(pen.Handle(), first);
  pen.SetColor(clRed);
  // Setting the colour it already has is no change and sends no report, so the count stays at 1.
  pen.SetColor(clRed);
  EXPECT_EQ(changes, 1);
  // Judged by its contents, not by differing from the first handle, since a handle value may be
  // used again.
  HPEN second = pen.Handle();
  LOGPEN lp{};
  ASSERT_EQ(GetObject(second, sizeof(lp), &lp), Integer(sizeof(lp)));
  EXPECT_EQ(lp.lopnColor, RGB(255, 0, 0));
  TBrush brush;
  brush.SetStyle(bsDiagCross);
  brush.SetColor(clBtnShadow);
  LOGBRUSH lb{};
  GetObject(brush.Handle(), sizeof(lb), &lb);
  EXPECT_EQ(lb.lbStyle, BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, std::uintptr_t(HS_DIAGCROSS));
  EXPECT_EQ(lb.lbColor, RGB(128, 128, 128)) << "system colours are resolved";
  TFont font;
  EXPECT_EQ(font.Size(), 8);
  font.SetSize(12);
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels; the minus sign means character
  // height, not cell height.
  EXPECT_EQ(font.Height(), -16);
  font.SetStyle({fsBold, fsItalic});
  LOGFONTA lf{};
  GetObject(font.Handle(), sizeof(lf), &lf);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

TEST(TCanvas, DrawsWithItsPenAndBrush) {
  auto b = Paper(6, 5);
  TCanvas* c = b->Canvas();
  EXPECT_EQ(c->Pen()->Color(), clBlack);
  EXPECT_EQ(c->Brush()->Color(), clWhite);
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  // Right and bottom edges are left out: it covers columns 0 to 3 and rows 0 to 2, so (4, 0) stays
  // white.
  c->Rectangle(0, 0, 4, 3);
  EXPECT_EQ(c->Pixels(0, 0), clRed);
  EXPECT_EQ(c->Pixels(1, 1), clBlue);
  EXPECT_EQ(c->Pixels(4, 0), clWhite);
  c->Pen()->SetWidth(1);
  c->MoveTo(0, 4);
  // The end point is not drawn but becomes the pen position, here one column beyond the bitmap.
  c->LineTo(6, 4);
  EXPECT_EQ(c->PenPos(), (TPoint{6, 4}));
  EXPECT_EQ(c->Pixels(5, 4), clRed);
  c->Brush()->SetColor(clLime);
  c->FillRect(Rect(4, 0, 6, 2));
  EXPECT_EQ(c->Pixels(5, 1), clLime);
  c->Brush()->SetColor(clFuchsia);
  // Frames are drawn with the brush, not the pen, and so cover the red line at (0, 4).
  c->FrameRect(Rect(0, 0, 6, 5));
  EXPECT_EQ(c->Pixels(0, 4), clFuchsia);
  c->Brush()->SetColor(clYellow);
  // Spreads over connected blue pixels, which are just (1, 1) and (2, 1) inside the red outline.
  c->FloodFill(1, 1, clBlue, fsSurface);
  EXPECT_EQ(c->Pixels(2, 1), clYellow);
  c->SetPixels(3, 3, clAqua);
  EXPECT_EQ(c->Pixels(3, 3), clAqua);
  // Without an outline the ellipse shows the brush alone.
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clBlack);
  c->Ellipse(0, 0, 6, 5);
  EXPECT_EQ(c->Pixels(2, 2), clBlack);
}

TEST(TCanvas, RubberBandsUndoThemselves) {
  auto b = Paper(30, 20, pf8bit);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clTeal);
  c->FillRect(Rect(5, 5, 25, 15));
  const std::vector<std::uint32_t> before = Pixels(*b);
  // This mode gives NOT (pen XOR target), and doing it twice restores the target: with pen 0, 0x5A
  // becomes 0xA5 and then 0x5A again.
  c->Pen()->SetMode(pmNotXor);
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetStyle(bsClear);
  for (int pass = 0; pass < 2; ++pass) {
    c->Rectangle(2, 3, 27, 18);
    // The corners are given in reverse, and both passes must still touch the same pixels.
    c->Ellipse(27, 18, 2, 3);
    c->MoveTo(1, 1);
    c->LineTo(28, 19);
  }
  // Each shape was drawn twice, so overlaps between shapes cancel out as well.
  EXPECT_EQ(Pixels(*b), before);
}

TEST(TCanvas, PicturesAndCopies) {
  auto picture = Paper(2, 2);
  picture->Canvas()->SetPixels(0, 0, clRed);
  picture->Canvas()->SetPixels(1, 1, clBlue);
  auto b = Paper(6, 4);
  TCanvas* c = b->Canvas();
  c->Draw(1, 1, picture.get());
  EXPECT_EQ(c->Pixels(1, 1), clRed);
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
  // Each source pixel fills a 2 x 2 block: red covers columns 2 and 3 of rows 0 and 1, blue
  // columns 4 and 5 of rows 2 and 3.
  c->StretchDraw(Rect(2, 0, 6, 4), picture.get());
  EXPECT_EQ(Pixels(*b)[2], 0xFF0000u) << "stretched to 2 x 2 pixels each";
  EXPECT_EQ(c->Pixels(3, 1), clRed);
  EXPECT_EQ(c->Pixels(5, 3), clBlue);
  auto target = Paper(3, 2);
  target->Canvas()->SetCopyMode(cmNotSrcCopy);
  // Source (0, 0) is white and (2, 0) is red from the stretched picture; their inverses are black
  // and aqua.
  target->Canvas()->CopyRect(Rect(0, 0, 3, 2), c, Rect(0, 0, 3, 2));
  EXPECT_EQ(target->Canvas()->Pixels(0, 0), clBlack) << "inverted white";
  EXPECT_EQ(target->Canvas()->Pixels(2, 0), clAqua) << "inverted red";
  // A transparent bitmap leaves the target where it has its transparent
  // colour (the bottom-left pixel's, white here).
  auto sticker = Paper(2, 2);
  sticker->Canvas()->SetPixels(1, 0, clGreen);
  sticker->SetTransparent(true);
  auto wall = Paper(4, 4);
  wall->Canvas()->Brush()->SetColor(clPurple);
  wall->Canvas()->FillRect(Rect(0, 0, 4, 4));
  wall->Canvas()->Draw(0, 0, sticker.get());
  EXPECT_EQ(wall->Canvas()->Pixels(0, 0), clPurple);
  EXPECT_EQ(wall->Canvas()->Pixels(1, 0), clGreen);
  // The green pixel (1, 0) grows to columns 2 and 3 of rows 0 and 1; the rest is transparent and
  // leaves the wall purple.
  wall->Canvas()->StretchDraw(Rect(0, 0, 4, 4), sticker.get());
  EXPECT_EQ(wall->Canvas()->Pixels(3, 1), clGreen);
  EXPECT_EQ(wall->Canvas()->Pixels(0, 3), clPurple);
}

TEST(TCanvas, NotificationsAndLocks) {
  auto b = Paper(3, 3);
  TCanvas* c = b->Canvas();
  int changing = 0, changed = 0, bitmapChanged = 0;
  c->OnChanging = [&](TPersistent*) { ++changing; };
  c->OnChange = [&](TPersistent*) { ++changed; };
  b->OnChange = [&](TPersistent*) { ++bitmapChanged; };
  c->FillRect(Rect(0, 0, 1, 1));
  c->LineTo(2, 2);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  // The test's own handler took the place of the canvas's link to its bitmap, so the two drawings
  // above did not reach the bitmap. This handler passes the change on, hence a count of 1.
  c->OnChange = [&](TPersistent*) { b->Changed(b.get()); };
  c->SetPixels(0, 0, clRed);
  EXPECT_EQ(bitmapChanged, 1);

  c->Lock();
  c->Lock();
  EXPECT_EQ(c->LockCount(), 2);
  std::atomic<bool> got{true};
  // The try needs another thread, because the owner may lock again, as the nested lock shows.
  // Joining first makes the result ready to read.
  std::thread([&] { got = c->TryLock(); }).join();
  EXPECT_FALSE(got) << "another thread waits";
  c->Unlock();
  c->Unlock();
  std::thread([&] {
    got = c->TryLock();
    // The lock belongs to the thread that took it, so that thread must release it before it ends.
    if (got) c->Unlock();
  }).join();
  EXPECT_TRUE(got);

  // A canvas with no bitmap behind it has nothing to draw on and must raise an error.
  TCanvas detached;
  EXPECT_THROW(detached.LineTo(1, 1), EInvalidOperation);
}

TEST(TCanvas, CanvasSurvivesTheBitmapsChanges) {
  auto b = Paper(2, 2, pf8bit);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clRed);
  c->SetPixels(0, 0, clBlue);
  b->SetPixelFormat(pf24bit);
  b->SetSize(4, 4);
  // Callers may keep the canvas pointer: both changes replace the pixels underneath, not the
  // canvas object.
  EXPECT_EQ(b->Canvas(), c);
  EXPECT_EQ(c->Pixels(0, 0), clBlue);
  c->MoveTo(0, 3);
  c->LineTo(4, 3);
  EXPECT_EQ(c->Pixels(3, 3), clRed) << "the pen stays";
  TBitmap other;
  other.Assign(b.get());
  EXPECT_EQ(other.Canvas()->Pixels(3, 3), clRed);
}
