// Pixels, lines, rectangles, ellipses, fills: the exact pixel rules, and
// shapes drawn twice in the not-xor mode leaving no trace.
#include <gtest/gtest.h>

#include <functional>

#include "gdi_support.h"
#include "platform/gdi/Gdi.h"

namespace {
// These are 0xRRGGBB values, while a COLORREF keeps red in its low byte. Ref converts on the way
// into GDI and Rgb on the way back, so 0xFF0000 goes out as COLORREF 0x0000FF.
constexpr std::uint32_t kPen = 0xFF0000, kBrush = 0x0000FF, kPaper = 0xFFFFFF;

// A white 24-bit surface with a red pen and a blue brush; Picture() draws
// it as text: '#' pen, '+' brush, '.' paper, '?' anything else.
struct Sheet {
  Integer w, h;
  // Declared before dc, so it is destroyed after it: the DC lets go of the bitmap before the
  // bitmap is deleted.
  Owned<HBITMAP> bitmap;
  ScopedDC dc;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HGDIOBJ oldPen, oldBrush;

  // Selecting stock objects first yields the DC's original pen and brush, which the destructor
  // needs. SetPen and SetBrush then put in the sheet's own.
  Sheet(Integer width, Integer height, Integer bpp = 24, std::vector<std::uint32_t> table = {})
      : w(width), h(height), bitmap(MakeDib(width, height, bpp, table)), dc(bitmap) {
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SetPen(PS_SOLID, 1);
    SetBrush(CreateSolidBrush(Ref(kBrush)));
  }
  // Runs while dc is still alive. The original objects go back first, because GDI does not delete
  // a pen or brush properly while a DC has it selected.
  ~Sheet() {
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  // A stock pen takes the place of the current one, so that the old pen is out of the DC when it
  // is deleted. The first call finds pen null and has nothing to delete.
  void SetPen(Integer style, Integer width) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (pen) DeleteObject(pen);
    pen = CreatePen(style, width, Ref(kPen));
    SelectObject(dc, pen);
  }
  // Takes over b: the sheet deletes it at the next SetBrush or in the destructor, so the caller
  // must not delete it. The stock brush fills in during the swap, as in SetPen.
  void SetBrush(HBRUSH b) {
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    if (brush) DeleteObject(brush);
    brush = b;
    SelectObject(dc, brush);
  }
  // Reads colours through GetPixel, so two table entries of the same colour look alike here. Tests
  // that care about the index use Values instead.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (Integer y = 0; y < h; ++y) {
      std::string row;
      for (Integer x = 0; x < w; ++x) {
        const std::uint32_t c = Rgb(GetPixel(dc, x, y));
        row += c == kPen ? '#' : c == kBrush ? '+' : c == kPaper ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
};

using Rows = std::vector<std::string>;
}  // namespace

// In the shallow case y is 2x/5 rounded: x = 0 to 4 gives 0, 0.4, 0.8, 1.2 and 1.6, so rows 0, 0,
// 1, 1, 2. The pixel at x = 5 is the end point and stays paper.
TEST(GdiShapes, LinesLeaveOutTheirEndPoint) {
  struct Case {
    const char* what;
    TPoint from, to;
    Rows picture;
  };
  const Case cases[] = {
      {"across", {1, 1}, {5, 1}, {"......", ".####.", "......"}},
      {"back", {5, 1}, {1, 1}, {"......", "..####", "......"}},
      {"down", {0, 0}, {0, 3}, {"#.....", "#.....", "#.....", "......"}},
      {"diagonal", {0, 0}, {3, 3}, {"#.....", ".#....", "..#...", "......"}},
      {"one step up and left", {1, 1}, {2, 2}, {"......", ".#....", "......"}},
      {"no length", {2, 1}, {2, 1}, {"......", "......", "......"}},
      {"shallow", {0, 0}, {5, 2}, {"##....", "..##..", "....#."}},
  };
  for (const Case& c : cases) {
    // The sheet is as high as the expected picture has rows, so adding a row to a case also
    // enlarges its surface.
    Sheet s(6, Integer(c.picture.size()));
    MoveToEx(s.dc, c.from.X, c.from.Y, nullptr);
    LineTo(s.dc, c.to.X, c.to.Y);
    EXPECT_EQ(s.Picture(), c.picture) << c.what;
    TPoint now;
    // MoveToEx hands back the position it replaces, which is how the test reads where LineTo left
    // the pen.
    MoveToEx(s.dc, 0, 0, &now);
    EXPECT_EQ(now, c.to) << "the pen stands at the end point";
  }
}

// Right and bottom lie outside the box: {1, 1, 6, 5} covers columns 1 to 5 and rows 1 to 4. With a
// null pen the fill also loses the last column and row, leaving columns 1 to 4 and rows 1 to 3.
// Corners given in reverse draw the same picture.
TEST(GdiShapes, RectanglesAndEllipsesFillTheirBox) {
  struct Case {
    const char* what;
    bool ellipse;
    Integer penStyle;
    TRect box;
    Rows picture;
  };
  const Case cases[] = {
      {"rectangle", false, PS_SOLID, {1, 1, 6, 5}, {".......", ".#####.", ".#+++#.", ".#+++#.", ".#####.", "......."}},
      {"inverted rectangle", false, PS_SOLID, {6, 5, 1, 1},
       {".......", ".#####.", ".#+++#.", ".#+++#.", ".#####.", "......."}},
      {"rectangle without pen", false, PS_NULL, {1, 1, 6, 5},
       {".......", ".++++..", ".++++..", ".++++..", ".......", "......."}},
      {"thin rectangle", false, PS_SOLID, {1, 1, 2, 4}, {".......", ".#.....", ".#.....", ".#.....", ".......", "......."}},
      {"ellipse", true, PS_SOLID, {0, 0, 7, 5}, {"..###..", ".#+++#.", "#+++++#", ".#+++#.", "..###..", "......."}},
      {"ellipse without pen", true, PS_NULL, {0, 0, 7, 5},
       {"..++...", "++++++.", "++++++.", "..++...", ".......", "......."}},
      {"round", true, PS_SOLID, {0, 0, 7, 7},
       {"..###..", ".#+++#.", "#+++++#", "#+++++#", "#+++++#", ".#+++#.", "..###.."}},
  };
  for (const Case& c : cases) {
    Sheet s(7, Integer(c.picture.size()));
    // Replaces just the pen; the blue brush from the constructor stays selected and shows the fill
    // as '+'.
    s.SetPen(c.penStyle, 1);
    if (c.ellipse)
      Ellipse(s.dc, c.box.Left, c.box.Top, c.box.Right, c.box.Bottom);
    else
      Rectangle(s.dc, c.box.Left, c.box.Top, c.box.Right, c.box.Bottom);
    EXPECT_EQ(s.Picture(), c.picture) << c.what;
  }
}

TEST(GdiShapes, WidePensAndInsideFrames) {
  Sheet s(8, 8);
  // An inside-frame pen grows inwards from the box edge. The box covers 1 to 6, so a width of 2
  // takes columns 1, 2, 5 and 6 and leaves 3 and 4 open.
  s.SetPen(PS_INSIDEFRAME, 2);
  // The null brush paints no interior, so paper shows through and the thickness of the outline can
  // be read off.
  s.SetBrush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  Rectangle(s.dc, 1, 1, 7, 7);
  EXPECT_EQ(s.Picture(), (Rows{"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.",
                               ".######.", "........"}))
      << "the outline stays inside the box";
  Sheet t(9, 5);
  t.SetPen(PS_SOLID, 3);
  MoveToEx(t.dc, 2, 2, nullptr);
  // The tip reaches one pixel to every side of the points x = 2 to 5, which gives columns 1 to 6
  // and rows 1 to 3. Painting the end point x = 6 too would have reached column 7.
  LineTo(t.dc, 6, 2);
  EXPECT_EQ(t.Picture(), (Rows{".........", ".######..", ".######..", ".######..", "........."}))
      << "a round tip of width 3 at every point, the end point's left out";
}

TEST(GdiShapes, DashedPensAndTheirGaps) {
  Sheet s(14, 2);
  // The expected rows show three pixels on and three off: 0 to 2 drawn, 3 to 5 a gap, and so on,
  // with the third dash cut at the right edge.
  s.SetPen(PS_DOT, 1);
  SetBkMode(s.dc, TRANSPARENT);
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 14, 0);
  SetBkMode(s.dc, OPAQUE);
  // Gaps in opaque mode take the background colour. Blue makes them '+', which tells them apart
  // from untouched paper in the row above.
  SetBkColor(s.dc, Ref(kBrush));
  MoveToEx(s.dc, 0, 1, nullptr);
  LineTo(s.dc, 14, 1);
  EXPECT_EQ(s.Picture(), (Rows{"###...###...##", "###+++###+++##"}));
  // The mode is still opaque with a blue background, so any gap in this line would show as '+' in
  // row 0.
  s.SetPen(PS_DASH, 5);
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 14, 0);
  EXPECT_EQ(s.Picture()[0], "##############") << "wide pens are solid";
}

TEST(GdiShapes, BrushesFillAndFrame) {
  Sheet s(8, 8);
  const TRect box{1, 1, 7, 7};
  FillRect(s.dc, &box, s.brush);
  EXPECT_EQ(s.Picture()[1], ".++++++.");
  EXPECT_EQ(s.Picture()[7], "........");
  HBRUSH red = CreateSolidBrush(Ref(kPen));
  // The frame is one pixel wide and drawn with a brush, not the DC's pen. The blue inside is left
  // from the FillRect before.
  FrameRect(s.dc, &box, red);
  EXPECT_EQ(s.Picture(), (Rows{"........", ".######.", ".#++++#.", ".#++++#.", ".#++++#.", ".#++++#.",
                               ".######.", "........"}));
  const TRect inverted{5, 5, 2, 2};
  // Unlike Rectangle, FillRect does not put reversed corners in order. Had it done so, columns 2
  // to 4 of row 3 would be red.
  FillRect(s.dc, &inverted, red);
  EXPECT_EQ(s.Picture()[3], ".#++++#.") << "an inverted rectangle fills nothing";
  // The red brush was passed as an argument and never selected into the DC, so it can be deleted
  // directly.
  DeleteObject(red);

  // A hatch in the brush colour over the background colour, or over what
  // is there when the background mode is transparent.
  Sheet h(8, 2);
  h.SetBrush(CreateHatchBrush(HS_VERTICAL, Ref(kBrush)));
  // Here '#' is the red background between the hatch lines, not the pen. The vertical hatch has
  // its line at x = 0 and repeats after 8 pixels, so a row of 8 holds one '+'.
  SetBkColor(h.dc, Ref(kPen));
  const TRect row0{0, 0, 8, 1}, row1{0, 1, 8, 2};
  FillRect(h.dc, &row0, h.brush);
  SetBkMode(h.dc, TRANSPARENT);
  FillRect(h.dc, &row1, h.brush);
  EXPECT_EQ(h.Picture(), (Rows{"+#######", "+......."}));
}

// Not-xor replaces d with ~(p ^ d), and doing it again with the same p gives d back: 0x0F with
// 0x3C becomes 0xCC, then 0x0F again. This holds bit by bit at any depth, provided both drawings
// touch the same pixels with the same values.
TEST(GdiShapes, NotXorTwiceLeavesNoTrace) {
  struct Depth {
    const char* name;
    Integer bpp;
    std::vector<std::uint32_t> table;
  };
  const Depth depths[] = {{"24 bits", 24, {}},
                          {"8 bits, 5 colours", 8, {0xFFFFFF, 0xFF0000, 0x0000FF, 0x00FF00, 0x123456}},
                          {"4 bits", 4, {0xFFFFFF, 0xFF0000, 0x0000FF}},
                          {"1 bit", 1, {0x000000, 0xFFFFFF}}};
  // The line sets its own start, since the first drawing leaves the position at (17, 11) and a
  // bare second LineTo would have no length. The rectangle has left and right reversed, and the
  // last ellipse is one pixel wide.
  const std::function<void(HDC)> shapes[] = {
      [](HDC dc) { MoveToEx(dc, 2, 3, nullptr), LineTo(dc, 17, 11); },
      [](HDC dc) { Rectangle(dc, 15, 2, 3, 12); },
      [](HDC dc) { Ellipse(dc, 1, 1, 18, 13); },
      [](HDC dc) { Ellipse(dc, 4, 4, 5, 9); },
  };
  for (const Depth& d : depths) {
    // Walks the consecutive pen styles from solid to inside frame, PS_NULL among them. With 7
    // styles, 2 widths, 2 brushes and 4 shapes, each depth gets 112 combinations.
    for (Integer style = PS_SOLID; style <= Integer(PS_INSIDEFRAME); ++style) {
      for (Integer width : {1, 4}) {
        // -1 is no hatch style; it asks for the solid brush below.
        for (Integer hatch : {-1, HS_DIAGCROSS}) {
          for (size_t shape = 0; shape < std::size(shapes); ++shape) {
            // A new sheet for each combination keeps one failure from spoiling the next. The marks
            // fall on every fifth pixel, shifted by row: x = 0, 5, 10, 15 in row 0 and 1, 6, 11,
            // 16 in row 1.
            Sheet s(20, 14, d.bpp, d.table);
            // A background that is not plain.
            for (Integer y = 0; y < 14; ++y)
              for (Integer x = 0; x < 20; ++x)
                if ((x * 7 + y * 3) % 5 == 0) SetPixel(s.dc, x, y, RGB(0, 0, 255));
            s.SetPen(style, width);
            s.SetBrush(hatch < 0 ? CreateSolidBrush(RGB(0, 255, 0)) : CreateHatchBrush(hatch, RGB(255, 0, 0)));
            SetROP2(s.dc, R2_NOTXORPEN);
            // Raw values are compared because the mix may produce indices outside the colour
            // table, which colours could not tell apart reliably.
            const std::vector<std::uint32_t> before = Values(s.bitmap);
            shapes[shape](s.dc);
            // A shape that draws nothing would pass the comparison below as well, so the first
            // drawing must change something. PS_NULL is excused because a line with that pen
            // paints nothing.
            const bool changed = Values(s.bitmap) != before;
            shapes[shape](s.dc);
            const std::string what = std::string(d.name) + " style " + std::to_string(style) + " width " +
                                     std::to_string(width) + " shape " + std::to_string(shape);
            EXPECT_EQ(Values(s.bitmap), before) << what;
            EXPECT_TRUE(changed || style == Integer(PS_NULL)) << what << " drew nothing";
          }
        }
      }
    }
  }
}

TEST(GdiShapes, PenMixesActOnPixelValues) {
  // On a 5-colour table the not-xor of pen index 1 and paper index 0 is
  // the value 254, outside the table: values, not colours, are mixed.
  Sheet s(4, 1, 8, {0xFFFFFF, 0xFF0000, 0x0000FF, 0x00FF00, 0x123456});
  SetROP2(s.dc, R2_NOTXORPEN);
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 2, 0);
  EXPECT_EQ(Values(s.bitmap), (std::vector<std::uint32_t>{254, 254, 0, 0}));
  // Plain xor of the pen index 1 with the 254 left by the first line gives 255. The line ends at x
  // = 1, so just pixel 0 changes.
  SetROP2(s.dc, R2_XORPEN);
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 1, 0);
  EXPECT_EQ(Values(s.bitmap)[0], 255u);
}

TEST(GdiShapes, PixelsAndFloodFill) {
  // White is in the table twice, as index 0 and 1, so that the fills below can show whether they
  // go by colour or by index.
  Sheet s(6, 4, 8, {0xFFFFFF, 0xFFFFFF, 0x000000, 0x00FF00});
  EXPECT_EQ(SetPixel(s.dc, 0, 0, RGB(10, 250, 10)), RGB(0, 255, 0)) << "the nearest colour is set";
  EXPECT_EQ(GetPixel(s.dc, 6, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc, -1, 0), CLR_INVALID);
  // Paper of index 0 with a wall of black, and index 1 (also white) beyond.
  SetValues(s.bitmap, {0, 0, 2, 1, 1, 1,  //
                       0, 2, 0, 2, 1, 1,  //
                       2, 0, 2, 2, 0, 1,  //
                       0, 0, 0, 2, 1, 1});
  // Index 0 is expected here afterwards: of the two white entries, the first is the one set.
  SetPixel(s.dc, 0, 0, RGB(255, 255, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  SelectObject(s.dc, green);
  // A surface fill spreads over the given colour and needs the start pixel to have it. Here the
  // start is white and the colour asked for is black, so the call fails.
  EXPECT_FALSE(ExtFloodFill(s.dc, 0, 0, RGB(0, 0, 0), FLOODFILLSURFACE)) << "not the start's colour";
  ASSERT_TRUE(ExtFloodFill(s.dc, 1, 2, RGB(255, 255, 255), FLOODFILLSURFACE));
  // The region of index 0 around (1, 2), four-connected: not (2, 1), which
  // touches it only at a corner, nor (0, 0) beyond the wall, nor index 1
  // though it is white too.
  EXPECT_EQ(Values(s.bitmap), (std::vector<std::uint32_t>{0, 0, 2, 1, 1, 1,  //
                                                          0, 2, 0, 2, 1, 1,  //
                                                          2, 3, 2, 2, 0, 1,  //
                                                          3, 3, 3, 2, 1, 1}));
  // With FLOODFILLBORDER the colour names the wall, not the area. The fill runs over both white
  // indices until it meets black: (4, 0) held index 1 and (4, 2) index 0.
  ASSERT_TRUE(ExtFloodFill(s.dc, 4, 0, RGB(0, 0, 0), FLOODFILLBORDER));
  EXPECT_EQ(Values(s.bitmap)[4], 3u) << "up to the border colour";
  EXPECT_EQ(Values(s.bitmap)[2 * 6 + 4], 3u);
  EXPECT_EQ(Values(s.bitmap)[8], 0u) << "behind the border";
  // green was selected directly, past SetBrush, so the sheet's brush must go back into the DC
  // before green is deleted.
  SelectObject(s.dc, s.brush);
  DeleteObject(green);
}

namespace {

// The colours of a 6 x 5 sheet as text after an edge: 'D' dark shadow,
// 'S' shadow, 'L' light, 'H' highlight, '.' paper.
std::string EdgePicture(UINT edge, UINT flags, TRect& rect) {
  Owned<HBITMAP> bitmap(MakeDib(6, 5, 24));
  ScopedDC dc(bitmap);
  PatBlt(dc, 0, 0, 6, 5, WHITENESS);
  // rect is both input and result: it starts as the whole sheet on every call, and the caller
  // reads what DrawEdge left in it.
  rect = {0, 0, 6, 5};
  EXPECT_TRUE(DrawEdge(dc, &rect, edge, flags));
  std::string text;
  // Rows follow one another without a separator, six characters each, to match the joined string
  // literals in the test.
  for (std::uint32_t c : Colors(dc, 6, 5)) {
    const COLORREF ref = Ref(c);
    // The first match wins, so the order matters where system colours coincide. A white highlight
    // cannot be told from paper and reads as '.'.
    text += ref == GetSysColor(COLOR_3DDKSHADOW) ? 'D' : ref == GetSysColor(COLOR_BTNSHADOW) ? 'S'
            : ref == GetSysColor(COLOR_3DLIGHT) ? 'L' : ref == GetSysColor(COLOR_BTNHIGHLIGHT) && c != 0xFFFFFF ? 'H'
            : c == 0xFFFFFF ? '.' : '?';
  }
  return text;
}

}  // namespace

TEST(GdiShapes, EdgesOfEachKindAndTheAdjustedRectangle) {
  TRect rect;
  // Sunken inner: dark shadow at the top and left, light at the bottom and
  // right, which take the far corners.
  EXPECT_EQ(EdgePicture(BDR_SUNKENINNER, BF_RECT | BF_ADJUST, rect),
            "DDDDDL"
            "D....L"
            "D....L"
            "D....L"
            "LLLLLL");
  // A single border takes one pixel from each side: {0, 0, 6, 5} becomes {1, 1, 5, 4}.
  EXPECT_EQ(rect.Left, 1);
  EXPECT_EQ(rect.Top, 1);
  EXPECT_EQ(rect.Right, 5);
  EXPECT_EQ(rect.Bottom, 4);
  // Without BF_ADJUST the rectangle stays; raised inner is light (white
  // highlight, which reads as paper here) over shadow.
  EXPECT_EQ(EdgePicture(BDR_RAISEDINNER, BF_RECT, rect),
            ".....S"
            ".....S"
            ".....S"
            ".....S"
            "SSSSSS");
  EXPECT_EQ(rect.Right, 6);
  // A sunken edge: the outer border in shadow over highlight, then the
  // inner one; only the sides asked for.
  EXPECT_EQ(EdgePicture(EDGE_SUNKEN, BF_RECT | BF_ADJUST, rect),
            "SSSSS."
            "SDDDL."
            "SD..L."
            "SLLLL."
            "......");
  // Two borders take two pixels from each side, leaving {2, 2, 4, 3}.
  EXPECT_EQ(rect.Left, 2);
  EXPECT_EQ(rect.Bottom, 3);
  // The top and left lines stop one pixel short of the far corners, even though the right and
  // bottom sides are not drawn.
  EXPECT_EQ(EdgePicture(BDR_SUNKENINNER, BF_LEFT | BF_TOP, rect),
            "DDDDD."
            "D....."
            "D....."
            "D....."
            "......");
}

TEST(GdiShapes, PaletteIndexColoursTakeTheSelectedPalettesEntries) {
  Owned<HBITMAP> bitmap(MakeDib(4, 1, 24));
  ScopedDC dc(bitmap);
  // LOGPALETTE declares room for a single entry, so this struct repeats its layout with three and
  // is cast when passed.
  struct {
    WORD palVersion, palNumEntries;
    PALETTEENTRY entries[3];
  } table{0x300, 3, {{10, 20, 30, 0}, {200, 100, 50, 0}, {1, 2, 3, 0}}};
  Owned<HPALETTE> palette(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&table)));
  // Paints the single pixel x with a brush that names a palette entry rather than a colour.
  const auto fill = [&](Integer x, WORD index) {
    Owned<HBRUSH> brush(CreateSolidBrush(PALETTEINDEX(index)));
    const TRect r{x, 0, x + 1, 1};
    FillRect(dc, &r, brush);
  };
  // Without a palette of its own, the DC paints with the default palette.
  fill(0, 13);
  const HPALETTE previous = SelectPalette(dc, palette, FALSE);
  fill(1, 1);
  fill(2, 2);
  fill(3, 7);  // past the end: the first entry
  // palette is declared after dc and so destroyed before it; it has to leave the DC here.
  SelectPalette(dc, previous, FALSE);
  // Entry 1 is {200, 100, 50}, or 0xC86432, and entry 2 is 0x010203. Index 7 falls back to entry
  // 0, {10, 20, 30}, or 0x0A141E.
  EXPECT_EQ(Colors(dc, 4, 1), (std::vector<std::uint32_t>{0xFF0000, 0xC86432, 0x010203, 0x0A141E}));
}
