#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gif/ColorReduction.h"
#include "gif/Octree.h"
#include "tests/gif/colour_support.h"

namespace {

using Colour = std::array<int, 3>;  // red, green, blue

std::vector<Byte> Row(const std::vector<Colour>& colours) {
  std::vector<Byte> row;
  for (const Colour& c : colours) row.insert(row.end(), {Byte(c[2]), Byte(c[1]), Byte(c[0])});
  return row;
}

std::vector<Colour> Table(const TColorQuantizer& quantizer) {
  std::array<RGBQUAD, 256> table;
  table.fill(RGBQUAD{9, 9, 9, 9});
  quantizer.FillColorTable(table);
  std::vector<Colour> colours;
  for (const RGBQUAD& q : table) {
    EXPECT_EQ(q.rgbReserved, 0);
    colours.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
  }
  return colours;
}

}  // namespace

TEST(Octree, FewColoursGiveOneExactLeafEachInTreeOrderThenBlack) {
  TColorQuantizer quantizer(256, 8);
  const std::vector<Colour> picture = {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}, {0, 0, 255},
                                       {0, 255, 0},     {255, 0, 0}, {0, 0, 0}};
  const auto row = Row(picture);
  quantizer.ScanRow(row.data(), Integer(picture.size()));
  EXPECT_EQ(quantizer.LeafTotal(), 5);
  const auto table = Table(quantizer);
  const std::vector<Colour> want = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
  EXPECT_EQ(std::vector<Colour>(table.begin(), table.begin() + 5), want);
  EXPECT_TRUE(std::all_of(table.begin() + 5, table.end(), [](const Colour& c) { return c == Colour{}; }));
}

TEST(Octree, The257thColourMergesTheNewestDeepestNode) {
  // (i, 0, 0) for i = 0..255 fill 256 leaves under 128 level-7 nodes; the
  // newest of them holds (254, 0, 0) and (255, 0, 0). (0, 0, 1) joins the
  // oldest level-7 node and makes the 257th leaf.
  std::vector<Colour> picture;
  for (int i = 0; i < 256; ++i) picture.push_back({i, 0, 0});
  picture.push_back({0, 0, 1});
  const auto row = Row(picture);
  TColorQuantizer quantizer(256, 8);
  quantizer.ScanRow(row.data(), 256);
  EXPECT_EQ(quantizer.LeafTotal(), 256);
  quantizer.ScanRow(row.data() + 256 * 3, 1);
  EXPECT_EQ(quantizer.LeafTotal(), 256);

  const auto table = Table(quantizer);
  auto count = [&](Colour c) { return std::count(table.begin(), table.end(), c); };
  EXPECT_EQ(count({254, 0, 0}), 1);  // truncated mean of 254 and 255
  EXPECT_EQ(count({255, 0, 0}), 0);
  EXPECT_EQ(count({253, 0, 0}), 1);
  EXPECT_EQ(count({0, 0, 1}), 1);
}

TEST(Octree, ManyColoursStayWithinTheLimit) {
  std::vector<Colour> picture;
  for (int i = 0; i < 5000; ++i) picture.push_back({(i * 37) % 256, (i * 91) % 256, (i * 13 + i / 256) % 256});
  const auto row = Row(picture);
  for (Integer limit : {256, 64, 16, 8, 2, 1}) {
    TColorQuantizer quantizer(limit, 8);
    quantizer.ScanRow(row.data(), Integer(picture.size()));
    EXPECT_LE(quantizer.LeafTotal(), limit);
    EXPECT_GE(quantizer.LeafTotal(), std::max(1, limit - 7)) << limit;
  }
}

TEST(Octree, LimitsOutsideTheirRangeAreClampedAndMergingStopsAtTheRoot) {
  const auto row = Row({{0, 0, 0}, {255, 255, 255}, {10, 200, 30}});
  for (Integer limit : {0, -5}) {
    TColorQuantizer quantizer(limit, 8);
    EXPECT_EQ(quantizer.ColorLimit(), 1);
    quantizer.ScanRow(row.data(), 3);
    EXPECT_EQ(quantizer.LeafTotal(), 1);
    EXPECT_FALSE(quantizer.MergeDeepest());  // the root is a leaf already
    EXPECT_EQ(Table(quantizer)[0], (Colour{88, 151, 95}));
  }
  EXPECT_EQ(TColorQuantizer(1000, 8).ColorLimit(), 256);
  TColorQuantizer empty(16, 8);
  EXPECT_FALSE(empty.MergeDeepest());
  EXPECT_EQ(Table(empty)[0], Colour{});
}

TEST(Octree, LeafTotalsDoNotOverflowOnLargePictures) {
  // 9 million white pixels sum to more than 2^31 per component.
  TColorQuantizer quantizer(16, 8);
  const auto row = Row(std::vector<Colour>(1 << 16, Colour{255, 255, 255}));
  for (int i = 0; i < 140; ++i) quantizer.ScanRow(row.data(), 1 << 16);
  const auto merged = Row({{10, 0, 0}, {11, 0, 0}});
  TColorQuantizer pair(1, 8);
  pair.ScanRow(merged.data(), 2);
  EXPECT_EQ(Table(quantizer)[0], (Colour{255, 255, 255}));
  EXPECT_EQ(Table(pair)[0], (Colour{10, 0, 0}));
}

namespace {

std::vector<std::array<int, 4>> EntriesOf(HPALETTE palette) {
  std::vector<std::array<int, 4>> entries;
  for (const PALETTEENTRY& e : colourtest::EntriesOf(palette))
    entries.push_back({e.peRed, e.peGreen, e.peBlue, e.peFlags});
  return entries;
}

}  // namespace

TEST(FixedPalettes, LayoutAndFlags) {
  const colourtest::PaletteOwner web{MakeWebSafePalette()}, grey256{MakeGray256Palette()},
      blackWhite{MakeBlackWhitePalette()}, grey4{MakeGray4Palette()}, halftone{MakeHalftonePalette()};
  const auto cube = EntriesOf(web.handle);
  ASSERT_EQ(cube.size(), 216u);
  const std::pair<size_t, std::array<int, 4>> cubeEntries[] = {
      {0, {0, 0, 0, 0}}, {215, {255, 255, 255, 0}}, {36, {51, 0, 0, 0}}, {6, {0, 51, 0, 0}}, {1, {0, 0, 51, 0}},
      {43, {51, 51, 51, 0}}};
  for (const auto& [index, entry] : cubeEntries) EXPECT_EQ(cube[index], entry) << index;

  const auto greys = EntriesOf(grey256.handle);
  ASSERT_EQ(greys.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(greys[size_t(i)], (std::array<int, 4>{i, i, i, PC_NOCOLLAPSE}));
  EXPECT_EQ(EntriesOf(blackWhite.handle),
            (std::vector<std::array<int, 4>>{{0, 0, 0, PC_NOCOLLAPSE}, {255, 255, 255, PC_NOCOLLAPSE}}));
  EXPECT_EQ(EntriesOf(grey4.handle), (std::vector<std::array<int, 4>>{{0, 0, 0, 4}, {128, 128, 128, 4},
                                                                       {192, 192, 192, 4}, {255, 255, 255, 4}}));
  EXPECT_EQ(EntriesOf(halftone.handle).size(), 256u);
}

TEST(OctreePalette, OptimisedColoursAndTheSystemFrame) {
  const std::vector<std::vector<colourtest::Rgb>> rows = {
      {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}}, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}};
  const auto system = EntriesOf(HPALETTE(GetStockObject(DEFAULT_PALETTE)));
  ASSERT_EQ(system.size(), 20u);
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed);
    auto picture = colourtest::BitmapOf(rows);
    picture->SetPixelFormat(pf8bit);
    const colourtest::PaletteOwner palette{OctreePaletteOfBitmap(*picture, 16, 8, framed)};
    EXPECT_EQ(picture->PixelFormat(), pf24bit);
    const auto entries = EntriesOf(palette.handle);
    ASSERT_EQ(entries.size(), framed ? 256u : 16u);
    const size_t start = framed ? 10 : 0;
    const std::vector<std::array<int, 4>> five = {
        {0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    EXPECT_TRUE(std::equal(five.begin(), five.end(), entries.begin() + long(start)));
    EXPECT_TRUE(std::all_of(entries.begin() + long(start + 5), entries.end() - (framed ? 10 : 0),
                            [](const auto& e) { return e == std::array<int, 4>{0, 0, 0, 0}; }));
    if (framed) {
      EXPECT_TRUE(std::equal(system.begin(), system.begin() + 10, entries.begin()));
      EXPECT_TRUE(std::equal(system.begin() + 10, system.end(), entries.begin() + 246));
    }
  }
  // Colour counts outside 1..256 are clamped.
  auto picture = colourtest::BitmapOf(rows);
  EXPECT_EQ(EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, 1000, 8, false)}.handle).size(), 256u);
  EXPECT_EQ(EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, 0, 8, false)}.handle).size(), 1u);
}

// Black, white and red in two entries: the three meet only at the root, so
// one leaf serves them all with their mean; the spare entry takes the
// colour that loses most there (white: 50 x (116² + 140² + 140²), black
// 50 x (139² + 115² + 115²), red 10 x (116² + 115² + 115²)). With room for
// four, every colour gets an exact entry, and what is left stays black.
TEST(Octree, EntriesAfterTheLeavesTakeTheWorstServedColours) {
  std::vector<colourtest::Rgb> row(50, {0, 0, 0});
  row.insert(row.end(), 50, {255, 255, 255});
  row.insert(row.end(), 10, {255, 0, 0});
  auto picture = colourtest::BitmapOf({row});
  const auto two = EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, 2, 8, false)}.handle);
  EXPECT_EQ(two, (std::vector<std::array<int, 4>>{{139, 115, 115, 0}, {255, 255, 255, 0}}));
  const auto three = EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, 3, 8, false)}.handle);
  EXPECT_EQ(three, (std::vector<std::array<int, 4>>{{0, 0, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}}))
      << "three colours fit three leaves";
  const auto eight = EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, 8, 8, false)}.handle);
  ASSERT_EQ(eight.size(), 8u);
  EXPECT_TRUE(std::all_of(eight.begin() + 3, eight.end(), [](const auto& e) { return e == std::array<int, 4>{}; }));
}

// Black, (0, 64, 0) and (127, 127, 127) share the first octant and end in one
// leaf, their mean (42, 63, 42); (128, 128, 128) keeps a leaf of its own.
// The grey (127, 127, 127) is far from its own leaf but next to the other
// one, so the colour served worst is black: the spare entry starts there and
// moves half way to (0, 64, 0), where it serves both better than their leaf
// does. Were the grey measured against its own leaf only, it would take the
// spare entry and waste it beside (128, 128, 128).
TEST(Octree, EntriesAfterTheLeavesCountEveryEntryAsServing) {
  std::vector<colourtest::Rgb> row;
  for (const colourtest::Rgb& c : {colourtest::Rgb{0, 0, 0}, {0, 64, 0}, {127, 127, 127}, {128, 128, 128}})
    row.insert(row.end(), 10, c);
  auto picture = colourtest::BitmapOf({row});
  const auto entries = EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, 3, 8, false)}.handle);
  EXPECT_EQ(entries, (std::vector<std::array<int, 4>>{{42, 63, 42, 0}, {128, 128, 128, 0}, {0, 32, 0, 0}}));
}

// On a photograph the spare entries move to where they serve the picture,
// but the leaf colours before them are the quantiser's, in its order. The
// picture reduced to the palette comes out nearer the original, by nearest
// colour and dithered, than with black in those entries.
TEST(Octree, SpareEntriesLeaveTheLeavesAsTheyAre) {
  for (Integer colours : {256, 32, 16, 4}) {
    SCOPED_TRACE(colours);
    auto picture = colourtest::PhotoLikeBitmap(96, 64, 1);
    TColorQuantizer quantizer(colours, 8);
    for (const auto& pixels : colourtest::PixelsOf(*picture)) {
      std::vector<Byte> row;
      for (const colourtest::Rgb& c : pixels) row.insert(row.end(), {c[2], c[1], c[0]});
      quantizer.ScanRow(row.data(), Integer(pixels.size()));
    }
    ASSERT_LT(quantizer.LeafTotal(), colours) << "the picture should leave spare entries";
    const auto table = Table(quantizer);
    const auto entries = EntriesOf(colourtest::PaletteOwner{OctreePaletteOfBitmap(*picture, colours, 8, false)}.handle);
    ASSERT_EQ(entries.size(), size_t(colours));
    for (Integer i = 0; i < quantizer.LeafTotal(); ++i) {
      const Colour& leaf = table[size_t(i)];
      EXPECT_EQ(entries[size_t(i)], (std::array<int, 4>{leaf[0], leaf[1], leaf[2], 0})) << i;
    }
    std::vector<PALETTEENTRY> spare, black;
    for (Integer i = 0; i < colours; ++i) {
      const auto& e = entries[size_t(i)];
      spare.push_back(PALETTEENTRY{Byte(e[0]), Byte(e[1]), Byte(e[2]), 0});
      black.push_back(i < quantizer.LeafTotal() ? spare.back() : PALETTEENTRY{});
    }
    const auto original = colourtest::PixelsOf(*picture);
    for (TDitherKind dither : {dtNearest, dtFloydSteinberg}) {
      auto reduced = [&](const std::vector<PALETTEENTRY>& palette) {
        const colourtest::PaletteOwner owner{MakePalette(palette)};
        return colourtest::Psnr(original,
                                colourtest::PixelsOf(*ReduceToPalette(*picture, rdCustom, dither, 8, owner.handle)));
      };
      EXPECT_GT(reduced(spare), reduced(black)) << int(dither);
    }
  }
}
