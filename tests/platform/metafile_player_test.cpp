/*
 * Plays hand-built WMF and EMF records onto a small raster surface and checks the resulting
 * pixels. The builders turn records into file bytes, Play renders those bytes at a given size over
 * a background, and the result is read by single pixel, by colour count or by the bounding box
 * from Extent. Records act in file order on shared state, so a mode, clip or selected object holds
 * for the shapes after it. WMF objects are known by the slot they get on creation, EMF objects by
 * the index in their creating record.
 */
#include <gtest/gtest.h>

#include "platform/metafile_support.h"

namespace {

// WMF record functions.
constexpr Word kSetBkColor = 0x0201, kSetBkMode = 0x0102, kSetRop2 = 0x0104, kSetPolyFillMode = 0x0106,
               kSetTextColor = 0x0209, kSetMapMode = 0x0103, kSetViewportExt = 0x020E,
               kSaveDC = 0x001E, kRestoreDC = 0x0127, kIntersectClip = 0x0416,
               kExcludeClip = 0x0415, kPie = 0x081A, kChord = 0x0830, kPolygon = 0x0324,
               kPolyPolygon = 0x0538, kStretchDIB = 0x0F43, kCreateFont = 0x02FB,
               kMoveTo = 0x0214, kLineTo = 0x0213;
// EMF record types.
constexpr Cardinal kEmrSetWindowExt = 9, kEmrSetWindowOrg = 10, kEmrSetViewportExt = 11,
                   kEmrSetViewportOrg = 12, kEmrSetMapMode = 17, kEmrSelectObject = 37,
                   kEmrCreateBrush = 39, kEmrRectangle = 43, kEmrSetWorldTransform = 35,
                   kEmrMoveTo = 27, kEmrLineTo = 54, kEmrBeginPath = 59, kEmrEndPath = 60,
                   kEmrCloseFigure = 61, kEmrFillPath = 62, kEmrStretchDIBits = 81,
                   kEmrExtTextOutW = 84, kEmrCreateFont = 82;
// The high bit of kNullPenStock marks a stock object instead of an index into the file's own
// table. The cast is needed because the value is too large for a positive Integer.
constexpr Integer kNullPen = 5, kHatched = 2, kNullPenStock = Integer(0x80000008);

// A WMF whose logical units are the surface's pixels, with a red brush and
// no pen selected (objects 0 and 1).
TWmfBuilder Unit(Integer size) {
  TWmfBuilder b;
  b.Placeable(0, 0, size, size, 96).Window(0, 0, size, size);
  b.Brush(0, Ref(kRed)).Select(0).Pen(kNullPen, 0, 0).Select(1);
  return b;
}

// An EMF whose reference pixels are the surface's pixels on a 100 x 100
// surface, with a red brush and no pen selected.
TEmfBuilder UnitEmf() {
  // The frame is 25.4 mm square and the reference device has 1000 pixels on 254 mm, so the frame
  // spans 100 reference pixels. Played at 100 x 100, one logical unit is one pixel.
  TEmfBuilder b(2540, 2540, 1000, 254);
  // The first value of a creating record is the object's index. It starts at 1, since index 0 is
  // not open to objects and creating it raises an error.
  b.Ints(kEmrCreateBrush, {1, 0, Integer(Ref(kRed)), 0}).Ints(kEmrSelectObject, {1});
  b.Ints(kEmrSelectObject, {kNullPenStock});
  return b;
}

// The box of pixels of a colour; empty when there are none.
struct TFound {
  // X1 and Y1 lie one past the last pixel found. The start values are beyond any coordinate used
  // here, so the first match replaces all four; without a match they stay as they are, and two
  // empty results compare equal.
  Integer X0 = 1 << 30, Y0 = 1 << 30, X1 = -1, Y1 = -1;
  bool operator==(const TFound&) const = default;
};
TFound Extent(const TPlayed& p, TRasterColor c) {
  TFound f;
  for (Integer y = 0; y < p.Height; ++y)
    for (Integer x = 0; x < p.Width; ++x)
      if (p.At(x, y) == c) f.X0 = std::min(f.X0, x), f.Y0 = std::min(f.Y0, y), f.X1 = std::max(f.X1, x + 1), f.Y1 = std::max(f.Y1, y + 1);
  return f;
}

}  // namespace

TEST(MetafilePlayer, RectangleLandsAtItsMappedPlaceWithOutlineAndFill) {
  // The window (0, 0, 100, 100) onto a 50 x 50 surface: half size.
  TWmfBuilder b;
  b.Placeable(0, 0, 100, 100, 96).Window(0, 0, 100, 100).Brush(0, Ref(kRed)).Select(0);
  // No pen is selected, so the default black pen draws the outline. The corners 20 and 60 halve to
  // 10 and 30.
  b.Rectangle(20, 20, 60, 60);
  const TPlayed p = Play(b.Bytes(), 50, 50);
  // Box 10 .. 29: the pen's outline on its edges, the brush inside.
  EXPECT_EQ(Extent(p, kBlack), (TFound{10, 10, 30, 30}));
  EXPECT_EQ(Extent(p, kRed), (TFound{11, 11, 29, 29}));
  EXPECT_EQ(p.Count(kRed), 18 * 18);
  // An outline one pixel wide around a 20 x 20 box has 4 * 19 = 76 pixels, as each corner belongs
  // to two sides. With the 18 * 18 = 324 inside that makes the 400 missing from the white.
  EXPECT_EQ(p.Count(kBlack), 4 * 19);
  EXPECT_EQ(p.Count(kWhite), 50 * 50 - 20 * 20);
}

TEST(MetafilePlayer, MappingModesWindowsAndViewports) {
  // Each case fills a box that lands on surface pixels 10 .. 29 (no pen: the
  // last row and column stay unpainted).
  struct Case {
    const char* name;
    std::vector<std::pair<Cardinal, std::vector<Integer>>> setup;
    Integer l, t, r, b;
  };
  // The modes are 5 for thousandths of an inch, 7 for isotropic and 8 for anisotropic. Isotropic
  // has scales 100 / 200 across and 100 / 100 down and uses 0.5 for both, so 62 becomes 31. In
  // mode 5 the reference device's 100 pixels per inch make 10 units a pixel, so 310 becomes 31,
  // and y is negative because it counts upwards. A window origin of -10 moves logical 0 to pixel
  // 10.
  const Case cases[] = {
      {"text mode", {}, 10, 10, 31, 31},
      {"anisotropic, window twice the viewport",
       {{kEmrSetMapMode, {8}}, {kEmrSetWindowExt, {200, 200}}, {kEmrSetViewportExt, {100, 100}}},
       20, 20, 62, 62},
      {"anisotropic, window origin moved",
       {{kEmrSetMapMode, {8}}, {kEmrSetWindowOrg, {-10, -10}}}, 0, 0, 21, 21},
      {"viewport origin moved", {{kEmrSetViewportOrg, {10, 10}}}, 0, 0, 21, 21},
      {"isotropic keeps the smaller scale",
       {{kEmrSetMapMode, {7}}, {kEmrSetWindowExt, {200, 100}}, {kEmrSetViewportExt, {100, 100}}},
       20, 20, 62, 62},
      {"anisotropic, y flipped",
       {{kEmrSetMapMode, {8}}, {kEmrSetWindowExt, {100, -100}}, {kEmrSetViewportExt, {100, 100}}},
       10, -10, 31, -31},
      {"thousandths of an inch, y upwards", {{kEmrSetMapMode, {5}}}, 100, -100, 310, -310},
      {"window extent in text mode is ignored", {{kEmrSetWindowExt, {200, 200}}}, 10, 10, 31, 31},
  };
  for (const Case& c : cases) {
    TEmfBuilder b = UnitEmf();
    // Setup records are written in the order listed. The mapping mode has to come before the
    // extents, because extents set in text mode have no effect, as the last case shows.
    for (const auto& [type, values] : c.setup) {
      TBytes params;
      for (Integer v : values) params.I32(v);
      b.Record(type, params);
    }
    b.Ints(kEmrRectangle, {c.l, c.t, c.r, c.b});
    const TPlayed p = Play(b.Bytes(), 100, 100);
    EXPECT_EQ(Extent(p, kRed), (TFound{10, 10, 30, 30})) << c.name;
    // The extent alone would accept a box with holes; 20 * 20 pixels inside it prove that it is
    // solid.
    EXPECT_EQ(p.Count(kRed), 400) << c.name;
  }
}

TEST(MetafilePlayer, WorldTransformMovesAndTurnsShapes) {
  TEmfBuilder moved = UnitEmf();
  // The six numbers are m11, m12, m21, m22, dx and dy, with x' = x * m11 + y * m21 + dx and y' = x
  // * m12 + y * m22 + dy. This one adds 10 to x and 20 to y.
  moved.Record(kEmrSetWorldTransform, TBytes().F32(1).F32(0).F32(0).F32(1).F32(10).F32(20));
  moved.Ints(kEmrRectangle, {0, 0, 11, 11});
  EXPECT_EQ(Extent(Play(moved.Bytes(), 100, 100), kRed), (TFound{10, 20, 20, 30}));

  // A quarter turn: (x, y) -> (50 - y, x). The box 0..20 x 0..10 stands upright.
  TEmfBuilder turned = UnitEmf();
  turned.Record(kEmrSetWorldTransform, TBytes().F32(0).F32(1).F32(-1).F32(0).F32(50).F32(0));
  turned.Ints(kEmrRectangle, {0, 0, 20, 10});
  const TPlayed p = Play(turned.Bytes(), 100, 100);
  EXPECT_EQ(p.At(45, 10), kRed);
  EXPECT_EQ(p.At(45, 25), kWhite);
  EXPECT_EQ(p.At(35, 10), kWhite);
  // The turned box covers x 40 .. 50 and y 0 .. 20, an area of 200. The tolerance leaves room for
  // how its edges are rounded: losing one row and one column gives 19 * 9 = 171.
  EXPECT_NEAR(p.Count(kRed), 200, 30);
}

TEST(MetafilePlayer, EllipsePieAndChordFillTheirParts) {
  struct Case {
    const char* name;
    Word function;  // 0: ellipse
    std::vector<std::pair<Integer, Integer>> inside, outside;
  };
  // Box 0..40; arcs run counter-clockwise from the east point to the north point.
  const Case cases[] = {
      {"ellipse", 0, {{20, 20}, {3, 20}, {20, 36}}, {{1, 1}, {38, 38}, {1, 38}}},
      {"pie", kPie, {{30, 10}, {22, 18}, {35, 15}}, {{10, 30}, {10, 10}, {30, 30}}},
      {"chord", kChord, {{33, 7}, {36, 12}}, {{22, 18}, {10, 30}, {30, 30}}},
  };
  for (const Case& c : cases) {
    TWmfBuilder b = Unit(40);
    // WMF parameters are stored last to first, and y before x: the end point (20, 0), the start
    // point (40, 20), then bottom, right, top and left of the box.
    if (c.function) b.Words(c.function, {0, 20, 20, 40, 40, 40, 0, 0});
    else b.Ellipse(0, 0, 40, 40);
    const TPlayed p = Play(b.Bytes(), 40, 40);
    for (auto [x, y] : c.inside) EXPECT_EQ(p.At(x, y), kRed) << c.name << " at " << x << "," << y;
    for (auto [x, y] : c.outside) EXPECT_EQ(p.At(x, y), kWhite) << c.name << " at " << x << "," << y;
  }
}

TEST(MetafilePlayer, PolygonFillModesAndOutlines) {
  // Two nested squares of the same direction: alternate leaves the hole.
  TBytes pp;
  // The record holds the number of polygons, then the point count of each, then all points in one
  // run.
  pp.U16(2).U16(4).U16(4);
  for (auto [x, y] : std::vector<std::pair<Integer, Integer>>{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {30, 10}, {30, 30}, {10, 30}})
    pp.I16(x).I16(y);
  for (Integer mode : {1, 2}) {
    TWmfBuilder b = Unit(41);
    b.Words(kSetPolyFillMode, {mode}).Record(kPolyPolygon, pp);
    const TPlayed p = Play(b.Bytes(), 41, 41);
    EXPECT_EQ(p.At(5, 5), kRed) << mode;
    // The centre lies inside both squares. Mode 1, alternate, counts two crossings and leaves it
    // empty; mode 2, winding, adds two turns in the same direction and fills it.
    EXPECT_EQ(p.At(20, 20), mode == 1 ? kWhite : kRed) << mode;
  }
  // A triangle with a pen: the outline covers its corners, the fill its inside.
  TWmfBuilder t;
  t.Placeable(0, 0, 41, 41, 96).Window(0, 0, 41, 41).Brush(0, Ref(kRed)).Select(0);
  // Width 0 gives a pen one pixel wide. The slanted side runs along x + y = 40, which is why (20,
  // 20) below must be blue while (10, 10) is inside and (30, 30) outside.
  t.Pen(0, 0, Ref(kBlue)).Select(1).Polygon(kPolygon, {{0, 0}, {40, 0}, {0, 40}});
  const TPlayed p = Play(t.Bytes(), 41, 41);
  for (auto [x, y] : std::vector<std::pair<Integer, Integer>>{{0, 0}, {40, 0}, {0, 40}, {20, 0}, {20, 20}})
    EXPECT_EQ(p.At(x, y), kBlue) << x << "," << y;
  EXPECT_EQ(p.At(10, 10), kRed);
  EXPECT_EQ(p.At(30, 30), kWhite);
}

TEST(MetafilePlayer, HatchedBrushesPaintGapsOnlyWithOpaqueBackground) {
  for (Integer mode : {1, 2}) {  // transparent, opaque
    TWmfBuilder b;
    b.Placeable(0, 0, 32, 32, 96).Window(0, 0, 32, 32);
    // The background colour is set in both rounds, but the hatch may use it only in mode 2; in
    // mode 1 the gaps must keep the white of the surface.
    b.Words(kSetBkMode, {mode}).Record(kSetBkColor, TBytes().U32(Ref(kGreen)));
    b.Brush(kHatched, Ref(kBlue), 0).Select(0).Pen(kNullPen, 0, 0).Select(1).Rectangle(0, 0, 33, 33);
    const TPlayed p = Play(b.Bytes(), 32, 32);
    for (Integer y = 0; y < 32; ++y)
      EXPECT_EQ(p.At(5, y), y % 8 == 0 ? kBlue : mode == 2 ? kGreen : kWhite) << mode << " row " << y;
  }
  // A cross hatch has both directions.
  TWmfBuilder c;
  c.Placeable(0, 0, 32, 32, 96).Window(0, 0, 32, 32).Words(kSetBkMode, {1});
  c.Brush(kHatched, Ref(kBlue), 4).Select(0).Pen(kNullPen, 0, 0).Select(1).Rectangle(0, 0, 33, 33);
  const TPlayed p = Play(c.Bytes(), 32, 32);
  // Four rows and four columns of 32 pixels cross at 16 points, which would otherwise be counted
  // twice: 128 + 128 - 16 = 240.
  EXPECT_EQ(p.Count(kBlue), 4 * 32 + 4 * 32 - 16);
}

TEST(MetafilePlayer, MixModesActOnPixelValues) {
  // Drawing with exclusive-or twice gives back the background.
  for (Integer times : {1, 2}) {
    TWmfBuilder b = Unit(10);
    // Mode 7 combines the drawn colour with the surface by exclusive-or. One pass leaves white ^
    // red, and the second pass cancels the red again.
    b.Words(kSetRop2, {7});
    for (Integer i = 0; i < times; ++i) b.Rectangle(0, 0, 11, 11);
    const TPlayed p = Play(b.Bytes(), 10, 10);
    EXPECT_EQ(p.Count(times == 1 ? (kWhite ^ kRed) : kWhite), 100) << times;
  }
}

TEST(MetafilePlayer, FloodFillsStopAtTheBorderOrTheSurfaceColour) {
  // A black ring (an ellipse outline) with the fill point inside it.
  for (Word mode : {0, 1}) {  // border, surface
    TWmfBuilder b;
    // Brush style 1 is hollow, so the ellipse leaves its inside white for the fill. The outline
    // comes from the default black pen.
    b.Placeable(0, 0, 40, 40, 96).Window(0, 0, 40, 40).Brush(1, 0).Select(0).Ellipse(5, 5, 35, 35);
    b.Brush(0, Ref(kBlue)).Select(1);
    // The record holds the mode, a colour, then y and x of the start point. Mode 0 spreads until
    // it meets the colour, here the black ring; mode 1 spreads as long as it finds the colour,
    // here white. Both must fill the same area, with no leak to (1, 1).
    b.Record(0x0548, TBytes().U16(mode).U32(mode == 0 ? Ref(kBlack) : Ref(kWhite)).I16(20).I16(20));
    const TPlayed p = Play(b.Bytes(), 40, 40);
    EXPECT_EQ(p.At(20, 20), kBlue) << mode;
    EXPECT_EQ(p.At(8, 20), kBlue) << mode;
    EXPECT_EQ(p.At(1, 1), kWhite) << mode;
    EXPECT_EQ(p.At(5, 20), kBlack) << mode;
  }
}

TEST(MetafilePlayer, ObjectsTakeTheLowestFreeSlot) {
  TWmfBuilder b;
  b.Placeable(0, 0, 10, 10, 96).Window(0, 0, 10, 10).Pen(kNullPen, 0, 0).Select(0);
  // The pen holds slot 0, red gets 1 and green 2. Deleting slot 1 frees it for blue, while green
  // keeps its number, so Select(1) means blue and Select(2) green.
  b.Brush(0, Ref(kRed)).Brush(0, Ref(kGreen)).Delete(1).Brush(0, Ref(kBlue));  // blue into slot 1
  b.Select(1).Rectangle(0, 0, 6, 11).Select(2).Rectangle(5, 0, 11, 11);
  const TPlayed p = Play(b.Bytes(), 10, 10);
  EXPECT_EQ(p.At(2, 5), kBlue);
  EXPECT_EQ(p.At(7, 5), kGreen);
  EXPECT_EQ(p.Count(kRed), 0);
}

TEST(MetafilePlayer, ClippingAndSavedStates) {
  TWmfBuilder b;
  b.Placeable(0, 0, 40, 40, 96).Window(0, 0, 40, 40).Pen(kNullPen, 0, 0).Select(0);
  b.Brush(0, Ref(kBlue)).Select(1).Brush(0, Ref(kRed));  // red is object 2
  // Clip boxes are stored as bottom, right, top, left. Clipping to 10 .. 19 and taking out 10 ..
  // 14 leaves 100 - 25 = 75 pixels. The state is saved first, while blue is selected and nothing
  // is clipped.
  b.Words(kSaveDC, {}).Words(kIntersectClip, {20, 20, 10, 10}).Words(kExcludeClip, {15, 15, 10, 10});
  b.Select(2).Rectangle(0, 0, 41, 41);
  // The value -1 restores the state saved last, which must bring back both the brush and the
  // clipping. The rectangle lies outside the old clip box, so it shows only if that was undone.
  b.Words(kRestoreDC, {-1}).Rectangle(0, 0, 5, 5);  // blue again, not clipped
  const TPlayed p = Play(b.Bytes(), 40, 40);
  EXPECT_EQ(Extent(p, kRed), (TFound{10, 10, 20, 20}));
  EXPECT_EQ(p.Count(kRed), 100 - 25);
  EXPECT_EQ(p.At(12, 12), kWhite);
  EXPECT_EQ(Extent(p, kBlue), (TFound{0, 0, 4, 4}));
}

TEST(MetafilePlayer, LinesLeaveOutTheirEndPoint) {
  TWmfBuilder b;
  b.Placeable(0, 0, 20, 20, 96).Window(0, 0, 20, 20);
  // Points are stored y first: from (2, 5) to (12, 5), then down to (12, 15). The corner (12, 5)
  // is left out by the first line and painted as the start of the second, so the count is 10 + 10
  // with no overlap.
  b.Words(kMoveTo, {5, 2}).Words(kLineTo, {5, 12}).Words(kLineTo, {15, 12});
  const TPlayed p = Play(b.Bytes(), 20, 20);
  EXPECT_EQ(Extent(p, kBlack), (TFound{2, 5, 13, 15}));
  EXPECT_EQ(p.Count(kBlack), 10 + 10);
  EXPECT_EQ(p.At(12, 15), kWhite);
  // A wide pen is as wide as its width in pixels.
  TEmfBuilder e(2540, 2540, 1000, 254);
  // Record 38 creates a pen: index 1, solid style, width 5. Centred on row 50 it covers rows 48 ..
  // 52.
  e.Ints(38, {1, 0, 5, 0, 0}).Ints(kEmrSelectObject, {1});
  e.Ints(kEmrMoveTo, {10, 50}).Ints(kEmrLineTo, {90, 50});
  const TPlayed w = Play(e.Bytes(), 100, 100);
  for (Integer y = 44; y <= 56; ++y) EXPECT_EQ(w.At(50, y), y >= 48 && y <= 52 ? kBlack : kWhite) << y;
  // A geometric dashed pen keeps its dashes when wide: three widths on, one off.
  TEmfBuilder d(2540, 2540, 1000, 254);
  // Record 95 creates an extended pen; 0x10000 makes it geometric and 1 dashed, and its width is
  // 4. Dashes are thus 12 long with gaps of 4: x = 31 is the last of the first dash, 32 .. 35 is
  // the gap, and 36 starts the next.
  d.Ints(95, {1, 0, 0, 0, 0, 0x10000 | 1, 4, 0, 0, 0, 0}).Ints(kEmrSelectObject, {1});
  d.Ints(kEmrMoveTo, {20, 50}).Ints(kEmrLineTo, {90, 50});
  const TPlayed dashed = Play(d.Bytes(), 100, 100);
  for (Integer x = 22; x < 84; ++x)
    EXPECT_EQ(dashed.At(x, 50), (x - 20) % 16 < 12 ? kBlack : kWhite) << x;
  EXPECT_EQ(dashed.At(33, 48), kWhite);
  EXPECT_EQ(dashed.At(30, 48), kBlack);
}

TEST(MetafilePlayer, PathsAreFilledAsFigures) {
  TEmfBuilder b = UnitEmf();
  // Between the begin and end records, moves and lines collect into a path. Closing the figure
  // adds the side from (10, 30) back to (10, 10), and the fill record then paints with the
  // selected brush.
  b.Ints(kEmrBeginPath, {}).Ints(kEmrMoveTo, {10, 10}).Ints(kEmrLineTo, {30, 10});
  b.Ints(kEmrLineTo, {30, 30}).Ints(kEmrLineTo, {10, 30}).Ints(kEmrCloseFigure, {});
  b.Ints(kEmrEndPath, {}).Ints(kEmrFillPath, {0, 0, 0, 0});
  const TPlayed p = Play(b.Bytes(), 100, 100);
  EXPECT_EQ(Extent(p, kRed), (TFound{10, 10, 30, 30}));
  EXPECT_EQ(p.Count(kRed), 400);
  EXPECT_EQ(p.Count(kBlack), 0);  // the lines went into the path, not onto the surface
}

TEST(MetafilePlayer, DibRecordsDrawTheirPixelsStretched) {
  // 2 x 2: red, green over blue, black; rows are stored bottom-up.
  const std::vector<Byte> dib = Dib24(2, 2, {kRed, kGreen, kBlue, kBlack});
  TBytes w;
  // After the raster operation and colour usage come the source height, width, y and x, then the
  // same four for the destination, and the bitmap last.
  w.U32(0x00CC0020).U16(0).I16(2).I16(2).I16(0).I16(0).I16(20).I16(20).I16(0).I16(0).Add(dib);
  TBytes e;
  // Offsets count from the start of the record: 8 bytes of type and size, then 18 fixed values of
  // 4 bytes. The pixel rows follow the 40-byte bitmap header directly, as 24-bit pixels need no
  // palette.
  const Cardinal bmiAt = 8 + 72, bitsAt = bmiAt + 40;
  e.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(2).I32(2);
  e.U32(bmiAt).U32(40).U32(bitsAt).U32(Cardinal(dib.size() - 40)).U32(0).U32(0x00CC0020).I32(20).I32(20);
  e.Add(dib);
  const TEmfBuilder emfBase(2540 * 20 / 100, 2540 * 20 / 100, 1000, 254);
  struct Case {
    const char* name;
    std::vector<Byte> file;
  };
  const Case cases[] = {
      {"WMF StretchDIB", TWmfBuilder().Placeable(0, 0, 20, 20, 96).Window(0, 0, 20, 20).Record(kStretchDIB, w).Bytes()},
      {"EMF StretchDIBits", TEmfBuilder(emfBase).Record(kEmrStretchDIBits, e).Bytes()},
  };
  for (const Case& c : cases) {
    const TPlayed p = Play(c.file, 20, 20);
    EXPECT_EQ(Extent(p, kRed), (TFound{0, 0, 10, 10})) << c.name;
    EXPECT_EQ(Extent(p, kGreen), (TFound{10, 0, 20, 10})) << c.name;
    EXPECT_EQ(Extent(p, kBlue), (TFound{0, 10, 10, 20})) << c.name;
    EXPECT_EQ(Extent(p, kBlack), (TFound{10, 10, 20, 20})) << c.name;
  }
  // The source's lower half only (source rectangles count from the bottom row).
  TBytes half;
  // A source height of 1 with y = 0 picks the bottom row, blue and black. Stretched to the full 20
  // x 20, each takes a 10 x 20 half, so 200 pixels.
  half.U32(0x00CC0020).U16(0).I16(1).I16(2).I16(0).I16(0).I16(20).I16(20).I16(0).I16(0).Add(dib);
  const TPlayed p = Play(TWmfBuilder().Placeable(0, 0, 20, 20, 96).Window(0, 0, 20, 20).Record(kStretchDIB, half).Bytes(), 20, 20);
  EXPECT_EQ(p.Count(kBlue), 200);
  EXPECT_EQ(p.Count(kBlack), 200);
}

TEST(MetafilePlayer, MaskAndImageBitmapsLeaveTheBackgroundAroundThePicture) {
  // The usual pair: a monochrome mask ANDed (black where the picture is),
  // then the picture ORed (black around it), both stretched from 2 x 1.
  TBytes mask, image;
  mask.U32(40).I32(2).I32(1).U16(1).U16(1).U32(0).U32(4).I32(0).I32(0).U32(2).U32(0);
  // The palette is black, then white. The top two bits of 0x40 are 0 and 1, so pixel 0 is black
  // and pixel 1 white; the other three bytes pad the row to four.
  mask.U32(0x000000).U32(0xFFFFFF).U8(0x40).U8(0).U8(0).U8(0);  // pixels 0, 1
  image.U32(40).I32(2).I32(1).U16(1).U16(8).U32(0).U32(4).I32(0).I32(0).U32(2).U32(0);
  image.U8(0).U8(0).U8(255).U8(0).U32(0).U8(0).U8(1).U8(0).U8(0);  // red, black
  auto stretch = [](Cardinal rop, const TBytes& dib) {
    TBytes p;
    p.U32(rop).I16(1).I16(2).I16(0).I16(0).I16(10).I16(20).I16(0).I16(0).Add(dib.Get());
    return p;
  };
  TWmfBuilder b;
  b.Placeable(0, 0, 20, 10, 96).Window(0, 0, 20, 10);
  // On the left, green AND black gives black, and OR red gives red. On the right, green AND white
  // stays green, and OR black changes nothing. In the opposite order the mask would wipe out the
  // picture.
  b.Record(0x0B41, stretch(0x008800C6, mask)).Record(0x0B41, stretch(0x00EE0086, image));
  const TPlayed p = Play(b.Bytes(), 20, 10, kGreen);
  EXPECT_EQ(Extent(p, kRed), (TFound{0, 0, 10, 10}));
  EXPECT_EQ(Extent(p, kGreen), (TFound{10, 0, 20, 10}));
}

TEST(MetafilePlayer, RunLengthBitmapsAreDecoded) {
  // 4 x 2, 8-bit runs, rows bottom-up: four blue; then red, red, blue, blue.
  const std::vector<Byte> runs = {4, 1, 0, 0, 2, 0, 2, 1, 0, 0, 0, 1};
  TBytes p;
  p.U32(0x00CC0020).U16(0).I16(2).I16(4).I16(0).I16(0).I16(20).I16(40).I16(0).I16(0);
  p.U32(40).I32(4).I32(2).U16(1).U16(8).U32(1).U32(Cardinal(runs.size())).I32(0).I32(0).U32(2).U32(0);
  p.U8(0).U8(0).U8(255).U8(0).U8(255).U8(0).U8(0).U8(0).Add(runs);
  const TPlayed played = Play(TWmfBuilder().Placeable(0, 0, 40, 20, 96).Window(0, 0, 40, 20).Record(kStretchDIB, p).Bytes(), 40, 20);
  EXPECT_EQ(Extent(played, kRed), (TFound{0, 0, 20, 10}));
  // Each source pixel becomes 10 x 10. Six of the eight are blue, so 600, and the two red ones
  // fill the upper left.
  EXPECT_EQ(played.Count(kBlue), 600);
}

TEST(MetafilePlayer, ClippingToARegionOfSeveralRectangles) {
  TBytes region;
  // The size covers a 32-byte region header and two rectangles of 16 bytes. The header repeats the
  // count and gives the bounds 0 .. 60, which must not be taken for the clip itself: (30, 30) is
  // within them but in neither rectangle.
  region.U32(2 * 16 + 32).U32(5);  // size of the region data, RGN_COPY
  region.U32(32).U32(1).U32(2).U32(32).I32(0).I32(0).I32(60).I32(60);
  region.I32(0).I32(0).I32(10).I32(10).I32(50).I32(50).I32(60).I32(60);
  TEmfBuilder b = UnitEmf();
  b.Record(75, region).Ints(kEmrRectangle, {0, 0, 101, 101});
  const TPlayed p = Play(b.Bytes(), 100, 100);
  EXPECT_EQ(p.Count(kRed), 200);
  EXPECT_EQ(Extent(p, kRed), (TFound{0, 0, 60, 60}));
  EXPECT_EQ(p.At(30, 30), kWhite);
  // An empty region of the copy mode ends the clipping.
  TEmfBuilder off = UnitEmf();
  // The second clip record has a data size of 0 and mode 5, copy, so the whole 100 x 100 surface
  // can be painted again.
  off.Record(75, region).Ints(75, {0, 5}).Ints(kEmrRectangle, {0, 0, 101, 101});
  EXPECT_EQ(Play(off.Bytes(), 100, 100).Count(kRed), 10000);
}

TEST(MetafilePlayer, TextIsDrawnInTheTextColourFromItsReferencePoint) {
  TBytes font;
  // The fields are height, width, escapement, orientation and weight, 700 for bold, then eight
  // single bytes and the face name with its closing zero.
  font.I16(-20).I16(0).I16(0).I16(0).I16(700).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).Text("Arial").U8(0);
  TWmfBuilder b;
  b.Placeable(0, 0, 80, 40, 96).Window(0, 0, 80, 40).Record(kCreateFont, font).Select(0);
  b.Words(kSetBkMode, {1}).Record(kSetTextColor, TBytes().U32(Ref(kBlue))).TextOut(10, 5, "HI");
  const TPlayed p = Play(b.Bytes(), 80, 40);
  const TFound ink = Extent(p, kBlue);
  EXPECT_GT(p.Count(kBlue), 40);
  EXPECT_EQ(p.Count(kBlue) + p.Count(kWhite), 80 * 40);  // aliased: text colour only
  EXPECT_GE(ink.X0, 10);
  EXPECT_LE(ink.X1, 40);
  EXPECT_GE(ink.Y0, 5);
  EXPECT_LE(ink.Y1, 27);

  // Unicode text of an EMF, right-aligned at its reference point.
  TBytes lf;
  lf.I32(1).I32(-20).I32(0).I32(0).I32(0).I32(400).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
  // The face name is stored in 16-bit units. The zeros added after it fill the font description to
  // 92 bytes, behind the 4 bytes of the object index.
  for (char ch : std::string("Arial")) lf.U16(Word(ch));
  while (lf.Size() < 4 + 92) lf.U8(0);
  TBytes t;
  t.I32(0).I32(0).I32(0).I32(0).U32(1).F32(1).F32(1);
  // After the reference point (90, 10) come the character count and the text's offset from the
  // record's start: 8 bytes of type and size plus 17 fixed values of 4 bytes.
  t.I32(90).I32(10).U32(2).U32(8 + 68).U32(0).I32(0).I32(0).I32(0).I32(0).U32(0);
  t.U16(0x00C5).U16(0x0042);  // "ÅB"
  TEmfBuilder e(2540, 2540, 1000, 254);
  // Record 18 sets a transparent background and record 22 right alignment, so the ink must end
  // near x = 90 instead of starting there.
  e.Record(kEmrCreateFont, lf).Ints(kEmrSelectObject, {1}).Ints(18, {1}).Ints(22, {2});
  e.Record(kEmrExtTextOutW, t);
  const TPlayed q = Play(e.Bytes(), 100, 100);
  const TFound ink2 = Extent(q, kBlack);
  EXPECT_GT(q.Count(kBlack), 40);
  EXPECT_LE(ink2.X1, 91);
  EXPECT_GE(ink2.X0, 55);
}

TEST(MetafilePlayer, UndrawnAreaStaysAsTheBackgroundWas) {
  // Played on white and on black, pixels the picture paints agree and the
  // others keep the background: what frame import makes transparent.
  TWmfBuilder b;
  b.Placeable(0, 0, 40, 40, 96).Window(0, 0, 40, 40).Words(kSetBkMode, {1});
  b.Brush(kHatched, Ref(kRed), 5).Select(0).Ellipse(0, 0, 40, 40).TextOut(5, 5, "x");
  const TPlayed w = Play(b.Bytes(), 40, 40, kWhite), k = Play(b.Bytes(), 40, 40, kBlack);
  Integer drawn = 0, undrawn = 0;
  for (size_t i = 0; i < w.Pixels.size(); ++i) {
    // Equal pixels give 0 and an untouched white and black pair gives 0xFFFFFF. Anything else
    // would be a pixel mixed with the background, which is neither drawn nor undrawn.
    const TRasterColor x = w.Pixels[i] ^ k.Pixels[i];
    ASSERT_TRUE(x == 0 || x == 0xFFFFFF) << i;
    (x == 0 ? drawn : undrawn)++;
  }
  EXPECT_EQ(w.At(0, 0) ^ k.At(0, 0), 0xFFFFFFu);  // outside the ellipse
  EXPECT_EQ(w.At(20, 0), kBlack);                  // its outline
  EXPECT_GT(drawn, 100);
  EXPECT_GT(undrawn, 400);
}

TEST(MetafilePlayer, DamagedRecordsRaise) {
  struct Case {
    const char* name;
    std::vector<Byte> file;
    const char* message;
  };
  TBytes shortDib;
  shortDib.U32(0x00CC0020).U16(0).I16(2).I16(2).I16(0).I16(0).I16(20).I16(20).I16(0).I16(0);
  const std::vector<Byte> dib = Dib24(2, 2, {kRed, kGreen, kBlue, kBlack});
  // A row of two 24-bit pixels takes 6 bytes, padded to 8, so dropping 4 bytes leaves the last
  // stored row incomplete.
  shortDib.Add(std::vector<Byte>(dib.begin(), dib.end() - 4));
  TBytes hugeDib;
  hugeDib.U32(0x00CC0020).U16(0).I16(2).I16(2).I16(0).I16(0).I16(20).I16(20).I16(0).I16(0);
  // The rows of such a bitmap would need almost 2^64 bytes, more than a signed 64-bit number can
  // hold, so a size check has to cope with overflow.
  hugeDib.U32(40).I32(0x7FFFFFFF).I32(0x7FFFFFFF).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  const Case cases[] = {
      {"rectangle with two parameters", Unit(10).Words(0x041B, {1, 2}).Bytes(), "needs"},
      {"selecting an object beyond the table", Unit(10).Objects(4).Select(9).Bytes(), "refers to object 9"},
      {"polygon counting more points than it holds", Unit(10).Words(kPolygon, {100, 0, 0}).Bytes(), "100 points"},
      {"bitmap rows cut short", Unit(10).Record(kStretchDIB, shortDib).Bytes(), "bitmap rows"},
      {"absurd bitmap size", Unit(10).Record(kStretchDIB, hugeDib).Bytes(), "bitmap rows"},
      {"EMF object 0", TEmfBuilder(100, 100).Ints(kEmrCreateBrush, {0, 0, 0, 0}).Bytes(), "creates object 0"},
      {"EMF object beyond the table", TEmfBuilder(100, 100).Handles(3).Ints(kEmrSelectObject, {7}).Bytes(), "refers to object 7"},
      {"EMF text beyond the record", TEmfBuilder(100, 100).Ints(kEmrExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1000, 76, 0, 0, 0, 0, 0, 0}).Bytes(), "needs"},
  };
  for (const Case& c : cases) {
    // The message must contain the expected words, so that a file refused for some unrelated
    // reason does not pass. A missing exception is recorded without leaving the loop, and the
    // remaining cases still run.
    try {
      Play(c.file, 10, 10);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(MetafilePlayer, UnknownRecordsAreSkipped) {
  TWmfBuilder b = Unit(10);
  // The rectangle comes last on purpose: it is painted only if the player stepped over the earlier
  // records by their exact size, including one with no parameters.
  b.Words(0x0626, {1, 2, 3, 4}).Words(0x7777, {}).Rectangle(0, 0, 11, 11);  // escape, unknown
  EXPECT_EQ(Play(b.Bytes(), 10, 10).Count(kRed), 100);
  TEmfBuilder e = UnitEmf();
  e.Ints(70, {4, 0x2B464D45}).Ints(9999, {1, 2, 3}).Ints(kEmrRectangle, {0, 0, 11, 11});  // comment, unknown
  EXPECT_EQ(Play(e.Bytes(), 100, 100).Count(kRed), 100);
}
