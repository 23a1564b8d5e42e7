// Rounded rectangles, arcs, single pixels, palettes, bitmap transfers,
// pattern brushes and region painting, each built record by record and
// checked pixel by pixel where the records place them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/metafile_support.h"

namespace {

// WMF record functions.
constexpr Word kRoundRect = 0x061C, kArc = 0x0817, kSetPixel = 0x041F, kCreatePalette = 0x00F7,
               kSelectPalette = 0x0234, kSetPalEntries = 0x0037, kBitBlt = 0x0922,
               kStretchBlt = 0x0B23, kDIBBitBlt = 0x0940, kDIBStretchBlt = 0x0B41,
               kSetDIBToDev = 0x0D33, kStretchDIB = 0x0F43, kDIBCreatePatternBrush = 0x0142,
               kCreateRegion = 0x06FF, kFillRegion = 0x0228, kFrameRegion = 0x0429,
               kInvertRegion = 0x012A, kPaintRegion = 0x012B;
// EMF record types.
constexpr Cardinal kEmrSetPixelV = 15, kEmrSetTextColor = 24, kEmrSetBkColor = 25,
                   kEmrSelectObject = 37, kEmrCreateBrush = 39, kEmrRectangle = 43,
                   kEmrRoundRect = 44, kEmrArc = 45, kEmrSelectPalette = 48, kEmrCreatePalette = 49,
                   kEmrSetArcDirection = 57, kEmrFillRgn = 71, kEmrFrameRgn = 72, kEmrInvertRgn = 73,
                   kEmrPaintRgn = 74, kEmrCreateMonoBrush = 93, kEmrCreateDIBPatternBrushPt = 94;
constexpr Integer kNullPen = 5, kNullPenStock = Integer(0x80000008);
constexpr Cardinal kPatCopy = 0x00F00021, kDstInvert = 0x00550009, kSrcCopy = 0x00CC0020;
constexpr Cardinal PaletteIndex(Word i) { return 0x01000000u | i; }

using TPixels = std::function<TRasterColor(Integer x, Integer y)>;

// Every pixel of the played picture against the expected colours.
void ExpectPixels(const TPlayed& p, const TPixels& want, const std::string& name) {
  Integer wrong = 0;
  for (Integer y = 0; y < p.Height; ++y)
    for (Integer x = 0; x < p.Width; ++x)
      if (p.At(x, y) != want(x, y) && wrong++ == 0)
        ADD_FAILURE() << name << ": first at " << x << "," << y << ": " << std::hex << p.At(x, y)
                      << " instead of " << want(x, y);
  EXPECT_EQ(wrong, 0) << name << ": pixels differing";
}

bool In(Integer x, Integer y, Integer x0, Integer y0, Integer x1, Integer y1) {
  return x >= x0 && y >= y0 && x < x1 && y < y1;
}

// A WMF of w x h logical units; the tests play it onto surfaces of the same
// size or twice as large.
TWmfBuilder Picture(Integer w, Integer h) {
  TWmfBuilder b;
  b.Placeable(0, 0, w, h, 96).Window(0, 0, w, h);
  return b;
}

// An EMF whose reference pixels (0.1 mm) are those of a w x h surface.
TEmfBuilder PictureEmf(Integer w, Integer h) { return TEmfBuilder(w * 10, h * 10, 1000, 100); }

// A 1-bit DIB from a two-colour table and bits given top row first.
std::vector<Byte> Dib1(Integer width, Integer height, TRasterColor zero, TRasterColor one,
                       const std::vector<int>& topDown) {
  TBytes b;
  b.U32(40).I32(width).I32(height).U16(1).U16(1).U32(0).U32(Cardinal(4 * height)).I32(0).I32(0).U32(2).U32(0);
  b.U32(zero).U32(one);
  for (Integer y = height - 1; y >= 0; --y) {
    Cardinal row = 0;
    for (Integer x = 0; x < width; ++x)
      if (topDown[size_t(y * width + x)]) row |= 0x80000000u >> x;
    b.U8(Byte(row >> 24)).U8(Byte(row >> 16)).U8(Byte(row >> 8)).U8(Byte(row));
  }
  return b.Get();
}

// A WMF region of two bands in the shape of an L: logical units 2 .. 13 x
// 2 .. 5 over 2 .. 5 x 6 .. 13.
TBytes LRegion() {
  TBytes scans;
  scans.U16(2).I16(2).I16(6).I16(2).I16(14).U16(2);
  scans.U16(2).I16(6).I16(14).I16(2).I16(6).U16(2);
  TBytes region;
  region.U16(0).U16(6).U32(0).U16(Word(22 + scans.Size())).U16(2).U16(2);
  return region.I16(2).I16(2).I16(14).I16(14).Add(scans.Get());
}

// A 3 x 2 picture of six colours, top row first.
const std::vector<TRasterColor> kSix = {kRed, kGreen, kBlue, kBlack, 0x808080, 0xFFFF00};
TRasterColor Six(Integer col, Integer row) { return kSix[size_t(row * 3 + col)]; }

}  // namespace

TEST(MetafileRecords, RoundRectanglesKeepTheirCornersOut) {
  struct Case {
    const char* name;
    std::vector<Byte> file;
    std::vector<std::pair<Integer, Integer>> red, black, white;
  };
  auto wmf = [](Integer w, Integer h, bool pen) {
    TWmfBuilder b = Picture(41, 41);
    b.Brush(0, Ref(kRed)).Select(0).Pen(pen ? 0 : kNullPen, 0, 0).Select(1);
    return b.Words(kRoundRect, {h, w, 41, 41, 0, 0}).Bytes();
  };
  TEmfBuilder emf = PictureEmf(41, 41);
  emf.Ints(kEmrCreateBrush, {1, 0, Integer(Ref(kRed)), 0}).Ints(kEmrSelectObject, {1});
  emf.Ints(kEmrSelectObject, {kNullPenStock}).Ints(kEmrRoundRect, {0, 0, 41, 41, 20, 20});
  // The box 0 .. 40; corners of radius 10 centred at 10 and 30. Without a
  // pen the right and bottom edges stay unpainted.
  const std::vector<std::pair<Integer, Integer>> round = {{20, 20}, {4, 4}, {2, 6}, {1, 20}, {20, 1}, {39, 20}, {36, 36}};
  const std::vector<std::pair<Integer, Integer>> corners = {{1, 1}, {39, 1}, {1, 39}, {38, 38}, {40, 20}, {20, 40}};
  const Case cases[] = {
      {"WMF, round corners", wmf(20, 20, false), round, {}, corners},
      {"EMF, round corners", emf.Bytes(), round, {}, corners},
      // Corners 40 wide and 10 high: flat at the top, steep at the sides.
      {"WMF, wide corners", wmf(40, 10, false), {{1, 4}, {20, 1}, {1, 20}}, {}, {{4, 1}, {1, 1}, {39, 2}}},
      {"WMF, outlined", wmf(20, 20, true), {{20, 20}, {4, 4}}, {{20, 0}, {0, 20}, {40, 20}, {20, 40}}, {{0, 0}, {1, 1}, {40, 40}}},
  };
  for (const Case& c : cases) {
    const TPlayed p = Play(c.file, 41, 41);
    for (auto [x, y] : c.red) EXPECT_EQ(p.At(x, y), kRed) << c.name << " at " << x << "," << y;
    for (auto [x, y] : c.black) EXPECT_EQ(p.At(x, y), kBlack) << c.name << " at " << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_EQ(p.At(x, y), kWhite) << c.name << " at " << x << "," << y;
  }
}

TEST(MetafileRecords, ArcsDrawTheirPartOfTheEllipseOnly) {
  // The box 0 .. 60 x 0 .. 30: pixel positions centred at 29.5, 14.5 with
  // radii 29.5 and 14.5. East is (60, 15), north (30, 0).
  struct Case {
    const char* name;
    std::vector<Byte> file;
    bool quarter;  // the upper right quarter only, else the other three
  };
  auto wmf = [](Integer xs, Integer ys, Integer xe, Integer ye) {
    TWmfBuilder b = Picture(60, 30);
    b.Brush(0, Ref(kRed)).Select(0);  // an arc is not filled
    return b.Words(kArc, {ye, xe, ys, xs, 30, 60, 0, 0}).Bytes();
  };
  TEmfBuilder clockwise = PictureEmf(60, 30);
  clockwise.Ints(kEmrSetArcDirection, {2}).Ints(kEmrArc, {0, 0, 60, 30, 60, 15, 30, 0});
  const Case cases[] = {
      {"WMF, east to north", wmf(60, 15, 30, 0), true},
      {"WMF, north to east", wmf(30, 0, 60, 15), false},
      {"EMF, east to north clockwise", clockwise.Bytes(), false},
  };
  for (const Case& c : cases) {
    const TPlayed p = Play(c.file, 60, 30);
    EXPECT_EQ(p.Count(kRed), 0) << c.name;
    EXPECT_EQ(p.Count(kBlack) + p.Count(kWhite), 60 * 30) << c.name;
    // Every pixel drawn lies on the ellipse: none on the chord or inside.
    for (Integer y = 0; y < 30; ++y)
      for (Integer x = 0; x < 60; ++x) {
        if (p.At(x, y) != kBlack) continue;
        const double r = std::hypot((x - 29.5) / 29.5, (y - 14.5) / 14.5);
        EXPECT_NEAR(r, 1.0, 0.1) << c.name << " at " << x << "," << y;
      }
    // Both ends are reached; the upper right quarter is drawn or left out.
    EXPECT_GT(p.Count(kBlack, 55, 11, 60, 18), 0) << c.name;
    EXPECT_GT(p.Count(kBlack, 26, 0, 34, 2), 0) << c.name;
    const Integer upperRight = p.Count(kBlack, 34, 0, 60, 11);
    const Integer rest = p.Count(kBlack) - p.Count(kBlack, 29, 0, 60, 16);
    if (c.quarter) {
      EXPECT_GT(upperRight, 20) << c.name;
      EXPECT_EQ(rest, 0) << c.name;
    } else {
      EXPECT_EQ(upperRight, 0) << c.name;
      EXPECT_GT(rest, 70) << c.name;
    }
  }
}

TEST(MetafileRecords, PixelsAndPaletteColoursLandWhereMapped) {
  // Logical units of 2 x 2 pixels: logical (5, 7) is pixel (10, 14).
  TBytes palette;  // three entries: red, green, blue, flags
  palette.U16(0x0300).U16(3).U8(0x12).U8(0x34).U8(0x56).U8(0).U8(0x20).U8(0x40).U8(0x60).U8(0);
  palette.U8(0xAB).U8(0xCD).U8(0xEF).U8(0);
  auto withPalette = [&] {
    TWmfBuilder b = Picture(20, 20);
    b.Record(kCreatePalette, palette).Words(kSelectPalette, {0}).Delete(0);  // stays selected
    return b;
  };
  auto pixel = [](Cardinal color) { return TBytes().U32(color).I16(7).I16(5); };
  // An 8-bit bitmap whose colour table holds indices into the palette.
  TBytes stretch;
  stretch.U32(kSrcCopy).U16(1).I16(1).I16(2).I16(0).I16(0).I16(1).I16(2).I16(7).I16(5);
  stretch.U32(40).I32(2).I32(1).U16(1).U16(8).U32(0).U32(4).I32(0).I32(0).U32(2).U32(0);
  stretch.U16(2).U16(0).U8(1).U8(0).U8(0).U8(0);  // table: entries 2, 0; pixels: table 1, 0

  TEmfBuilder emf = PictureEmf(40, 40);
  emf.Ints(kEmrSetPixelV, {10, 14, Integer(Ref(kBlue))});
  TBytes emfPalette;
  emfPalette.U32(1).Add(palette.Get());
  TEmfBuilder emfIndexed = PictureEmf(40, 40);
  emfIndexed.Record(kEmrCreatePalette, emfPalette).Ints(kEmrSelectPalette, {1});
  emfIndexed.Ints(kEmrSetPixelV, {10, 14, Integer(PaletteIndex(2))});

  TBytes changed;  // entry 1 becomes yellow
  changed.U16(1).U16(1).U8(0xFF).U8(0xFF).U8(0).U8(0);
  TWmfBuilder filled = withPalette();
  filled.Record(kSetPalEntries, changed).Brush(0, PaletteIndex(1)).Pen(kNullPen, 0, 0);
  filled.Select(0).Select(1).Rectangle(5, 7, 8, 9);  // the brush took slot 0 again

  auto one = [](TRasterColor c) -> TPixels {
    return [c](Integer x, Integer y) { return x == 10 && y == 14 ? c : kWhite; };
  };
  struct Case {
    const char* name;
    std::vector<Byte> file;
    TPixels want;
  };
  const Case cases[] = {
      {"WMF pixel", Picture(20, 20).Record(kSetPixel, pixel(Ref(kBlue))).Bytes(), one(kBlue)},
      {"EMF pixel", emf.Bytes(), one(kBlue)},
      {"index into the default palette", Picture(20, 20).Record(kSetPixel, pixel(PaletteIndex(13))).Bytes(), one(kRed)},
      {"index into the selected palette", withPalette().Record(kSetPixel, pixel(PaletteIndex(2))).Bytes(), one(0xABCDEF)},
      {"EMF index into the selected palette", emfIndexed.Bytes(), one(0xABCDEF)},
      {"brush of a changed entry", filled.Bytes(),
       [](Integer x, Integer y) { return In(x, y, 10, 14, 15, 17) ? 0xFFFF00 : kWhite; }},
      {"bitmap of palette indices", withPalette().Record(kStretchDIB, stretch).Bytes(),
       [](Integer x, Integer y) { return In(x, y, 10, 14, 14, 16) ? x < 12 ? 0x123456 : 0xABCDEF : kWhite; }},
  };
  for (const Case& c : cases) ExpectPixels(Play(c.file, 40, 40), c.want, c.name);
}

TEST(MetafileRecords, BitmapTransfersPlaceAndStretchTheirPixels) {
  // Logical units of 2 x 2 pixels; the bitmap is kSix.
  const std::vector<Byte> dib = Dib24(3, 2, kSix);
  auto dibBlt = [&](Integer x, Integer y) {
    return TBytes().U32(kSrcCopy).I16(0).I16(0).I16(2).I16(3).I16(y).I16(x).Add(dib);
  };
  auto dibStretch = [&](Integer x, Integer y, Integer w, Integer h) {
    return TBytes().U32(kSrcCopy).I16(2).I16(3).I16(0).I16(0).I16(h).I16(w).I16(y).I16(x).Add(dib);
  };
  // Of a bitmap of four rows only the scans 1 and 2 (counted from the bottom)
  // are in the record: the destination's first and last rows stay as they were.
  const std::vector<Byte> tall = Dib24(3, 4, {kRed, kRed, kRed, kGreen, kGreen, kBlue, kBlack, kBlack, kBlack, kRed, kRed, kRed});
  TBytes scans;
  scans.U16(0).U16(2).U16(1).I16(0).I16(0).I16(4).I16(3).I16(5).I16(2);
  scans.Add(std::vector<Byte>(tall.begin(), tall.begin() + 40)).Add(std::vector<Byte>(tall.begin() + 40 + 12, tall.end() - 12));
  struct Case {
    const char* name;
    std::vector<Byte> file;
    TRasterColor background;
    TPixels want;
  };
  TWmfBuilder pattern = Picture(20, 20);
  pattern.Brush(0, Ref(kBlue)).Select(0).Record(kBitBlt, TBytes().U32(kPatCopy).I16(0).I16(0).I16(0).I16(2).I16(3).I16(6).I16(1));
  const Case cases[] = {
      {"DIBBitBlt", Picture(20, 20).Record(kDIBBitBlt, dibBlt(2, 3)).Bytes(), kWhite,
       [](Integer x, Integer y) { return In(x, y, 4, 6, 10, 10) ? Six((x - 4) / 2, (y - 6) / 2) : kWhite; }},
      {"DIBStretchBlt", Picture(20, 20).Record(kDIBStretchBlt, dibStretch(1, 1, 9, 4)).Bytes(), kWhite,
       [](Integer x, Integer y) { return In(x, y, 2, 2, 20, 10) ? Six((x - 2) / 6, (y - 2) / 4) : kWhite; }},
      {"DIBStretchBlt mirrored", Picture(20, 20).Record(kDIBStretchBlt, dibStretch(10, 1, -9, 4)).Bytes(), kWhite,
       [](Integer x, Integer y) { return In(x, y, 2, 2, 20, 10) ? Six(2 - (x - 2) / 6, (y - 2) / 4) : kWhite; }},
      {"SetDIBToDev of two scans", Picture(20, 20).Record(kSetDIBToDev, scans).Bytes(), kWhite,
       [](Integer x, Integer y) {
         if (In(x, y, 4, 12, 10, 14)) return x < 8 ? kGreen : kBlue;
         return In(x, y, 4, 14, 10, 16) ? kBlack : kWhite;
       }},
      {"BitBlt of the brush", pattern.Bytes(), kWhite,
       [](Integer x, Integer y) { return In(x, y, 2, 12, 8, 16) ? kBlue : kWhite; }},
      {"StretchBlt inverting", Picture(20, 20).Record(kStretchBlt, TBytes().U32(kDstInvert).I16(0).I16(0).I16(0).I16(0).I16(0).I16(5).I16(4).I16(1).I16(2)).Bytes(),
       kGreen, [](Integer x, Integer y) { return In(x, y, 4, 2, 12, 12) ? 0xFF00FF : kGreen; }},
  };
  for (const Case& c : cases) ExpectPixels(Play(c.file, 40, 40, c.background), c.want, c.name);
}

TEST(MetafileRecords, PatternBrushesRepeatFromTheSurfaceOrigin) {
  // A 3 x 2 pattern over a box that starts off the pattern's grid; the
  // pattern is not scaled with the picture.
  const std::vector<int> bits = {0, 1, 1, 1, 0, 0};
  auto emfBrush = [](Cardinal type, const std::vector<Byte>& dib) {
    TBytes p;
    p.U32(1).U32(0).U32(32).U32(48).U32(80).U32(Cardinal(dib.size() - 48)).Add(dib);
    TEmfBuilder b = PictureEmf(30, 30);
    b.Record(type, p).Ints(kEmrSelectObject, {1}).Ints(kEmrSelectObject, {kNullPenStock});
    b.Ints(kEmrSetTextColor, {Integer(Ref(kGreen))}).Ints(kEmrSetBkColor, {Integer(Ref(kBlue))});
    return b.Ints(kEmrRectangle, {5, 5, 25, 17}).Bytes();
  };
  auto wmf = [](Integer scale) {
    TWmfBuilder b = Picture(30 / scale, 30 / scale);
    b.Record(kDIBCreatePatternBrush, TBytes().U16(5).U16(0).Add(Dib24(3, 2, kSix))).Select(0);
    b.Pen(kNullPen, 0, 0).Select(1);
    if (scale == 1) b.Rectangle(5, 5, 25, 17);
    else b.Rectangle(2, 2, 12, 9);  // pixels 4 .. 23 x 4 .. 17
    return b.Bytes();
  };
  auto inside = [](Integer x, Integer y, Integer x0, Integer y0, Integer x1, Integer y1, TPixels pattern) {
    return In(x, y, x0, y0, x1, y1) ? pattern(x, y) : kWhite;
  };
  auto six = [](Integer x, Integer y) { return Six(x % 3, y % 2); };
  auto twoColours = [&](TRasterColor zero, TRasterColor one) -> TPixels {
    return [=](Integer x, Integer y) { return bits[size_t(y % 2 * 3 + x % 3)] ? one : zero; };
  };
  struct Case {
    const char* name;
    std::vector<Byte> file;
    TPixels want;
  };
  const Case cases[] = {
      {"WMF DIB pattern", wmf(1), [&](Integer x, Integer y) { return inside(x, y, 5, 5, 24, 16, six); }},
      {"WMF DIB pattern, picture scaled", wmf(2), [&](Integer x, Integer y) { return inside(x, y, 4, 4, 23, 17, six); }},
      {"EMF DIB pattern of two colours", emfBrush(kEmrCreateDIBPatternBrushPt, Dib1(3, 2, kRed, kBlack, bits)),
       [&](Integer x, Integer y) { return inside(x, y, 5, 5, 24, 16, twoColours(kRed, kBlack)); }},
      {"EMF monochrome pattern in text and background colours", emfBrush(kEmrCreateMonoBrush, Dib1(3, 2, kBlack, kWhite, bits)),
       [&](Integer x, Integer y) { return inside(x, y, 5, 5, 24, 16, twoColours(kGreen, kBlue)); }},
  };
  for (const Case& c : cases) ExpectPixels(Play(c.file, 30, 30), c.want, c.name);
}

TEST(MetafileRecords, RegionsAreFilledFramedPaintedAndInverted) {
  // An L of two bands: pixels 4 .. 27 x 4 .. 11 over 4 .. 11 x 12 .. 27.
  // The WMF gives it in logical units of 2 x 2 pixels, the EMF in pixels.
  auto inL = [](Integer x, Integer y) { return In(x, y, 4, 4, 28, 12) || In(x, y, 4, 12, 12, 28); };
  const TBytes region = LRegion();
  auto wmf = [&](Word function, std::initializer_list<Integer> words) {
    TWmfBuilder b = Picture(20, 20);
    b.Record(kCreateRegion, region).Brush(0, Ref(kBlue)).Brush(0, Ref(kRed)).Select(2);
    return b.Words(function, words).Bytes();
  };
  TBytes rgnData;
  rgnData.U32(32).U32(1).U32(2).U32(32).I32(4).I32(4).I32(28).I32(28);
  rgnData.I32(4).I32(4).I32(28).I32(12).I32(4).I32(12).I32(12).I32(28);
  auto emf = [&](Cardinal type, std::initializer_list<Integer> more) {
    TBytes p;
    p.I32(4).I32(4).I32(27).I32(27).U32(Cardinal(rgnData.Size()));
    for (Integer v : more) p.I32(v);
    p.Add(rgnData.Get());
    TEmfBuilder b = PictureEmf(40, 40);
    b.Ints(kEmrCreateBrush, {1, 0, Integer(Ref(kBlue)), 0}).Ints(kEmrCreateBrush, {2, 0, Integer(Ref(kRed)), 0});
    return b.Ints(kEmrSelectObject, {2}).Record(type, p).Bytes();
  };
  // A frame 2 pixels wide and 4 high: region pixels that a step of that
  // size to a side takes out of the region. The bands' common edge is inside.
  auto frame = [&](Integer x, Integer y) {
    return inL(x, y) && !(inL(x - 2, y) && inL(x + 2, y) && inL(x, y - 4) && inL(x, y + 4));
  };
  struct Case {
    const char* name;
    std::vector<Byte> file;
    TRasterColor background;
    TPixels want;
  };
  const Case cases[] = {
      {"WMF fill", wmf(kFillRegion, {0, 1}), kWhite, [&](Integer x, Integer y) { return inL(x, y) ? kBlue : kWhite; }},
      {"WMF paint", wmf(kPaintRegion, {0}), kWhite, [&](Integer x, Integer y) { return inL(x, y) ? kRed : kWhite; }},
      {"WMF invert", wmf(kInvertRegion, {0}), kGreen, [&](Integer x, Integer y) { return inL(x, y) ? 0xFF00FF : kGreen; }},
      {"WMF frame", wmf(kFrameRegion, {0, 1, 2, 1}), kWhite, [&](Integer x, Integer y) { return frame(x, y) ? kBlue : kWhite; }},
      {"EMF fill", emf(kEmrFillRgn, {1}), kWhite, [&](Integer x, Integer y) { return inL(x, y) ? kBlue : kWhite; }},
      {"EMF paint", emf(kEmrPaintRgn, {}), kWhite, [&](Integer x, Integer y) { return inL(x, y) ? kRed : kWhite; }},
      {"EMF invert", emf(kEmrInvertRgn, {}), kGreen, [&](Integer x, Integer y) { return inL(x, y) ? 0xFF00FF : kGreen; }},
      {"EMF frame", emf(kEmrFrameRgn, {1, 2, 4}), kWhite, [&](Integer x, Integer y) { return frame(x, y) ? kBlue : kWhite; }},
  };
  for (const Case& c : cases) ExpectPixels(Play(c.file, 40, 40, c.background), c.want, c.name);
}

TEST(MetafileRecords, ImageMagickFillsTheSameRegionsAndRoundRectangles) {
  const std::string convert = "/usr/bin/convert";
  if (!ProgramExists(convert)) GTEST_SKIP() << "ImageMagick's convert is not installed";
  if (RunCommand(convert + " -list format | grep -q ' WMF '") != 0)
    GTEST_SKIP() << "ImageMagick reads no WMF files here";
  // 20 x 20 units at 48 per inch: 40 x 40 pixels for both. A background
  // over the whole box fixes the size ImageMagick renders. A region filled
  // with a brush given by the record, one with the selected brush, and a
  // rounded rectangle.
  TWmfBuilder b;
  b.Placeable(0, 0, 20, 20, 48).Window(0, 0, 20, 20);
  b.Pen(kNullPen, 0, 0).Select(0).Brush(0, Ref(kGreen)).Select(1).Rectangle(0, 0, 20, 20);
  b.Record(kCreateRegion, LRegion()).Brush(0, Ref(kBlue)).Words(kFillRegion, {2, 3});
  b.Brush(0, Ref(kRed)).Select(4).Words(kRoundRect, {4, 4, 9, 20, 1, 14});
  TBytes box;  // one scan: 15 .. 18 x 15 .. 18
  box.U16(0).U16(6).U32(0).U16(22 + 12).U16(1).U16(2).I16(15).I16(15).I16(19).I16(19);
  box.U16(2).I16(15).I16(19).I16(15).I16(19).U16(2);
  b.Record(kCreateRegion, box).Words(kPaintRegion, {5});
  const std::vector<Byte> file = b.Bytes();

  const std::string dir = TempFolder("metafile-peer");
  WriteFile(dir + "/in.wmf", file);
  ASSERT_EQ(RunCommand(convert + " -density 96 +antialias " + dir + "/in.wmf -depth 8 rgb:" + dir + "/out.rgb"), 0);
  const std::vector<Byte> peer = ReadFile(dir + "/out.rgb");
  ASSERT_EQ(peer.size(), size_t(40 * 40 * 3));
  auto at = [&](Integer x, Integer y) {
    const size_t i = size_t(y * 40 + x) * 3;
    return TRasterColor(peer[i] << 16 | peer[i + 1] << 8 | peer[i + 2]);
  };
  // ImageMagick places edges up to two pixels apart and blends them: only
  // pixels amid a 5 x 5 block of their own colour are compared.
  const TPlayed p = Play(file, 40, 40);
  Integer compared = 0;
  for (Integer y = 2; y < 38; ++y)
    for (Integer x = 2; x < 38; ++x) {
      bool uniform = true;
      for (Integer dy = -2; dy <= 2; ++dy)
        for (Integer dx = -2; dx <= 2; ++dx) uniform = uniform && at(x + dx, y + dy) == at(x, y);
      if (!uniform) continue;
      ++compared;
      EXPECT_EQ(p.At(x, y), at(x, y)) << "at " << x << "," << y;
    }
  for (TRasterColor c : {kBlue, kRed, kGreen}) EXPECT_GT(p.Count(c), 40) << std::hex << c;
  EXPECT_GT(compared, 40 * 40 / 3);
}
