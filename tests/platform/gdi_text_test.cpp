// Text: faces, extents and metrics, aliased output in table colours,
// background modes, alignment, clipping and the canvas's text methods.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <set>
#include <thread>

#include "gdi_support.h"
#include "platform/graphics/Graphics.h"

namespace {
// A DC on a white 24-bit bitmap with a font selected.
struct Page {
  // Destroyed after dc, which has it selected.
  Owned<HBITMAP> bitmap;
  ScopedDC dc;
  HFONT font = nullptr;
  HGDIOBJ oldFont;
  Page(Integer w, Integer h, LONG height, const char* face = "MS Sans Serif", LONG weight = FW_NORMAL,
       Integer bpp = 24, std::vector<std::uint32_t> table = {})
      : bitmap(MakeDib(w, h, bpp, table)), dc(bitmap) {
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    // lf starts zeroed and the last byte is not written, so a long face name is cut but still
    // terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    oldFont = SelectObject(dc, font);
  }
  // The font has to leave the DC before it is deleted.
  ~Page() {
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
  TSize Extent(const std::string& text) {
    TSize size;
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text.data(), Integer(text.size()), &size));
    return size;
  }
  // The box around every pixel that is not white.
  TRect Ink(Integer w, Integer h) {
    // The box starts inside out, so a page without ink returns Right and Bottom as -1. Otherwise
    // both lie one past the last inked pixel: ink ending at x = 4 gives 5.
    TRect box{w, h, -1, -1};
    const std::vector<std::uint32_t> c = Colors(dc, w, h);
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x)
        if (c[size_t(y * w + x)] != 0xFFFFFF)
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
    return box;
  }
};
}  // namespace

TEST(GdiText, ExtentsAndMetrics) {
  // Negative heights ask for a character height and the positive 30 for a cell height; the metrics
  // at the end check the two meanings.
  Page small(10, 10, -11), large(10, 10, -24), bold(10, 10, -24, "MS Sans Serif", FW_BOLD), cell(10, 10, 30);
  const TSize a = small.Extent("Hello"), b = large.Extent("Hello"), c = bold.Extent("Hello");
  EXPECT_GT(a.cx, 15);
  EXPECT_GE(a.cy, 11) << "the cell holds the 11-pixel characters and their leading";
  // The sizes are 24 to 11, a ratio of about 2.2; asking for 1.5 leaves room for rounded glyph
  // widths.
  EXPECT_GT(b.cx, a.cx * 3 / 2);
  EXPECT_GE(c.cx, b.cx) << "bold is no narrower";
  EXPECT_EQ(small.Extent("").cx, 0);
  EXPECT_EQ(small.Extent("HelloHello").cx, 2 * a.cx);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(cell.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 30, 1) << "a positive height is the cell height";
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  ASSERT_TRUE(GetTextMetricsA(large.dc, &tm));
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 24) << "a negative height is the character height";
}

TEST(GdiText, InkStaysInItsCellInTableColours) {
  const std::vector<std::uint32_t> table = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  Page p(120, 40, -20, "Times New Roman", FW_NORMAL, 8, table);
  SetTextColor(p.dc, RGB(250, 10, 10));
  // An opaque background would count as ink in the measurements below if it were not white, and
  // would add its own table index to the values.
  SetBkMode(p.dc, TRANSPARENT);
  const std::string text = "Gyp Wizard";
  ASSERT_TRUE(TextOutA(p.dc, 5, 3, text.data(), Integer(text.size())));
  const TSize size = p.Extent(text);
  const TRect ink = p.Ink(120, 40);
  EXPECT_GE(ink.Left, 5);
  EXPECT_GE(ink.Top, 3);
  // Two pixels of slack let the last glyph lean out past its advance width.
  EXPECT_LE(ink.Right, 5 + size.cx + 2);
  EXPECT_LE(ink.Bottom, 3 + size.cy);
  EXPECT_GT(ink.Bottom, 3 + size.cy * 3 / 4) << "the descenders reach down";
  std::set<std::uint32_t> values;
  for (std::uint32_t v : Values(p.bitmap)) values.insert(v);
  // Index 2 is red, the nearest entry to (250, 10, 10). Any smoothing of the glyph edges would
  // bring in further indices.
  EXPECT_EQ(values, (std::set<std::uint32_t>{0, 2})) << "paper and the nearest entry to the text colour only";
}

TEST(GdiText, BackgroundModesAndAlignment) {
  Page p(100, 60, -16);
  SetBkColor(p.dc, RGB(0, 0, 255));
  const TSize size = p.Extent("Ab");
  TextOutA(p.dc, 10, 10, "Ab", 2);
  const std::vector<std::uint32_t> c = Colors(p.dc, 100, 60);
  // Pixels are found at y * 100 + x. The cell starts at (10, 10) and ends before (10 + cx, 10 +
  // cy), so the next two lines test its last pixel and the row just below it.
  EXPECT_EQ(c[size_t(10 * 100 + 10)], 0x0000FFu) << "an opaque DC fills the cell";
  EXPECT_EQ(c[size_t((10 + size.cy - 1) * 100 + 10 + size.cx - 1)], 0x0000FFu);
  EXPECT_EQ(c[size_t((10 + size.cy) * 100 + 10)], 0xFFFFFFu);
  EXPECT_EQ(p.Ink(100, 60), (TRect{10, 10, 10 + size.cx, 10 + size.cy}));

  Page q(100, 60, -16);
  SetBkMode(q.dc, TRANSPARENT);
  TEXTMETRICA tm{};
  GetTextMetricsA(q.dc, &tm);
  // The point (60, 40) now marks the right end of the baseline instead of the top left corner of
  // the cell.
  SetTextAlign(q.dc, TA_BASELINE | TA_RIGHT);
  TextOutA(q.dc, 60, 40, "Hx", 2);
  const TRect ink = q.Ink(100, 60);
  EXPECT_LE(ink.Right, 61);
  // The lower bound allows for the blank space a glyph may keep on its right side.
  EXPECT_GE(ink.Right, 55);
  EXPECT_LE(ink.Bottom, 41) << "no descender in Hx: the ink stands on the baseline";
  EXPECT_GE(ink.Top, 40 - tm.tmAscent);
}

TEST(GdiText, ClippingAndCharacterSets) {
  Page p(80, 30, -16);
  SetBkMode(p.dc, TRANSPARENT);
  const TRect clip{0, 0, 12, 30};
  // Five wide letters would run far past x = 12, so the clip is what stops the ink there.
  ExtTextOutA(p.dc, 2, 2, ETO_CLIPPED, &clip, "WWWWW", 5, nullptr);
  EXPECT_LE(p.Ink(80, 30).Right, 12);
  Page utf8(40, 30, -16), latin(40, 30, -16);
  TextOutA(utf8.dc, 2, 2, "\xC3\xA9", 2);  // e acute in UTF-8
  TextOutA(latin.dc, 2, 2, "\xE9", 1);     // and in Windows-1252
  // Both spellings must give the same pixels: the two bytes are read as one UTF-8 character, while
  // a lone 0xE9, not valid UTF-8, still yields the same letter.
  EXPECT_EQ(Values(utf8.bitmap), Values(latin.bitmap));
  // Two blank pages would be equal too; -1 is what Ink returns for a blank page.
  EXPECT_NE(utf8.Ink(40, 30).Right, -1) << "something is drawn";
}

TEST(GdiText, TheCanvasWritesWithItsFontAndBrush) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(120, 40);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clYellow);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(12);
  c->Font()->SetColor(clBlue);
  const Integer w = c->TextWidth("Pelisko"), h = c->TextHeight("Pelisko");
  EXPECT_GT(w, 30);
  EXPECT_GE(h, 16);
  c->TextOut(4, 4, "Pelisko");
  // The corner of the cell is free of glyph ink, so it shows the background.
  EXPECT_EQ(c->Pixels(4, 4), clYellow) << "a solid brush fills the cell";
  // TextOut moves the pen position right by the text's width, so that further output can follow
  // on.
  EXPECT_EQ(c->PenPos(), (TPoint{4 + w, 4}));
  c->Brush()->SetStyle(bsClear);
  c->TextOut(4, 22, "Pelisko");
  EXPECT_EQ(c->Pixels(4, 22), clWhite) << "a clear brush leaves what is there";
  // One pixel of exactly the font colour is enough to show that the second text was drawn, since
  // the corner test above would pass without it.
  bool blue = false;
  for (Integer y = 22; y < 22 + h; ++y)
    for (Integer x = 4; x < 4 + w; ++x) blue = blue || c->Pixels(x, y) == clBlue;
  EXPECT_TRUE(blue);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clLime);
  c->TextRect(Rect(100, 0, 110, 10), 100, 0, "XXXX");
  // The rectangle ends before (110, 10), so (109, 9) is its last pixel and must be filled even
  // where no glyph reaches.
  EXPECT_EQ(c->Pixels(109, 9), clLime);
  EXPECT_EQ(c->Pixels(110, 2), clWhite) << "cut to the rectangle";
}

TEST(GdiText, ThreadsDrawTextAtTheSameTime) {
  // Every call builds its own bitmap, DC and font, so the threads share no handles and meet only
  // inside the text layer.
  auto draw = [](Integer size) {
    Page p(60, 20, -size);
    TextOutA(p.dc, 1, 1, "thread", 6);
    return Values(p.bitmap);
  };
  std::vector<std::vector<std::uint32_t>> expected;
  // The reference pictures are drawn before any thread starts, for sizes 10 to 14 in that order.
  for (Integer size = 10; size < 15; ++size) expected.push_back(draw(size));
  std::atomic<int> mismatches{0};
  auto run = [&] {
    // Round i = 7 draws size 12 and compares it with expected[2]. In 40 rounds each thread draws
    // every size 8 times.
    for (int i = 0; i < 40; ++i)
      if (draw(10 + i % 5) != expected[size_t(i % 5)]) ++mismatches;
  };
  std::thread a(run), b(run);
  // Both threads use expected and mismatches by reference, so they must end before the count is
  // read and the test returns.
  a.join();
  b.join();
  EXPECT_EQ(mismatches, 0);
}
