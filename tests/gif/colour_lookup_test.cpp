/*
 * Pins down which palette index and which colour each lookup class answers for a given colour. The
 * fixed lookups (web-safe cube, grey scale, monochrome) are checked at their rounding limits.
 * TFastColorLookup searches a given palette and remembers answers per cell of similar colours, so
 * the order of queries on one object matters and some tests need a fresh object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gif/ColorLookup.h"

namespace {

struct Query {
  Byte r, g, b;
  Byte index;
  Byte outR, outG, outB;
};

void ExpectMatches(TColorLookup& lookup, std::initializer_list<Query> queries) {
  for (const Query& q : queries) {
    // Starts at 1, a value no query expects, so an output the lookup fails to set shows up.
    Byte r = 1, g = 1, b = 1;
    EXPECT_EQ(lookup.MatchColor(q.r, q.g, q.b, r, g, b), q.index)
        << int(q.r) << "," << int(q.g) << "," << int(q.b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{q.outR, q.outG, q.outB}))
        << int(q.r) << "," << int(q.g) << "," << int(q.b);
  }
}

std::vector<PALETTEENTRY> Entries(std::initializer_list<std::array<Byte, 3>> colours) {
  std::vector<PALETTEENTRY> entries;
  for (const auto& c : colours) entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return entries;
}

}  // namespace

// The index is 36 x red level + 6 x green level + blue level: (47, 48, 252) has levels 0, 1 and 5,
// giving 11. A component reaches a level three below its value, so 48 already counts as 51 while
// 47 falls to 0.
TEST(ColourLookups, WebSafeCubeRoundsUpOnlyWithinThreeOfALevel) {
  TNetscapeColorLookup lookup;
  EXPECT_EQ(lookup.ColorCount(), 216);
  ExpectMatches(lookup, {{255, 255, 255, 215, 255, 255, 255},
                         {47, 48, 252, 11, 0, 51, 255},
                         {30, 30, 30, 0, 0, 0, 0}});
  // Level boundaries of one component (red, index 36 per level).
  const std::pair<int, int> bounds[] = {{0, 0},   {47, 0},  {48, 1},  {98, 1},  {99, 2},  {149, 2},
                                        {150, 3}, {200, 3}, {201, 4}, {251, 4}, {252, 5}, {255, 5}};
  for (auto [value, level] : bounds) {
    Byte r, g, b;
    EXPECT_EQ(lookup.MatchColor(Byte(value), 0, 0, r, g, b), 36 * level) << value;
    EXPECT_EQ(r, 51 * level) << value;
  }
}

// The single components give 76 + 149 + 28 = 253, yet white must give 255, so fractions may be
// dropped only after the three shares are added.
TEST(ColourLookups, GreyScaleByLuminance) {
  TGrayScaleLookup lookup;
  EXPECT_EQ(lookup.ColorCount(), 256);
  ExpectMatches(lookup, {{255, 0, 0, 76, 76, 76, 76},
                         {0, 255, 0, 149, 149, 149, 149},
                         {0, 0, 255, 28, 28, 28, 28},
                         {255, 255, 255, 255, 255, 255, 255}});
}

TEST(ColourLookups, MonochromeThresholdIsOnTheUnshiftedSum) {
  TMonochromeLookup lookup;
  EXPECT_EQ(lookup.ColorCount(), 2);
  ExpectMatches(lookup, {{127, 127, 127, 0, 0, 0, 0},
                         {128, 128, 128, 1, 255, 255, 255},
                         {127, 128, 127, 1, 255, 255, 255},  // Y would be 127
                         {0, 255, 0, 1, 255, 255, 255},
                         {255, 0, 0, 0, 0, 0, 0}});
}

TEST(ColourLookups, FastLookupNearestByAbsoluteDifferencesCachedPerCell) {
  // A cell is the top five bits of each component: 100, 103 and 97 all shift down to 12.
  const auto greys = Entries({{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}});
  TFastColorLookup lookup(greys);
  EXPECT_EQ(lookup.ColorCount(), 4);
  // Distance 84 against 300; the second query shares the 5-5-5 cell.
  ExpectMatches(lookup, {{100, 100, 100, 1, 128, 128, 128}, {103, 100, 97, 1, 128, 128, 128}});
}

TEST(ColourLookups, FastLookupFirstQueryOfAnEmptyCellDecidesTheCell) {
  // (8,8,8) and (15,15,15) share a cell that no palette colour occupies;
  // the first is nearer black, the second nearer (22,22,22).
  const auto palette = Entries({{0, 0, 0}, {22, 22, 22}});
  // From (8, 8, 8) black is 24 away and (22, 22, 22) is 42; from (15, 15, 15) it is 45 against 21.
  // The second query still gets black, as the cell is already decided.
  TFastColorLookup first(palette);
  ExpectMatches(first, {{8, 8, 8, 0, 0, 0, 0}, {15, 15, 15, 0, 0, 0, 0}});
  // Needs its own object, since the cell in the first one is already filled.
  TFastColorLookup fresh(palette);
  ExpectMatches(fresh, {{15, 15, 15, 1, 22, 22, 22}});
}

TEST(ColourLookups, FastLookupSharedCellAndTiesGoToTheLowestIndex) {
  std::vector<PALETTEENTRY> palette(8, PALETTEENTRY{255, 255, 255, 0});
  palette[3] = PALETTEENTRY{64, 64, 64, 0};
  palette[7] = PALETTEENTRY{65, 66, 67, 0};  // same cell as entry 3
  TFastColorLookup shared(palette);
  // Entry 7 is nearer (4 against 6) but entry 3 owns the cell.
  ExpectMatches(shared, {{67, 66, 65, 3, 64, 64, 64}, {65, 66, 67, 3, 64, 64, 64}});

  // The query lies 50 from both colours, and trying both orders shows that the index breaks the
  // tie, not the colour.
  for (const auto& order : {Entries({{0, 0, 0}, {100, 0, 0}}), Entries({{100, 0, 0}, {0, 0, 0}})}) {
    TFastColorLookup tie(order);
    Byte r, g, b;
    EXPECT_EQ(tie.MatchColor(50, 0, 0, r, g, b), 0);
  }
}

TEST(ColourLookups, FastLookupTakesAtMost256Entries) {
  std::vector<PALETTEENTRY> many(300, PALETTEENTRY{0, 0, 0, 0});
  // The only colour that is not black sits beyond the first 256, so even an exact query for it
  // must fall back to black at index 0.
  many[299] = PALETTEENTRY{200, 10, 10, 0};
  TFastColorLookup lookup(many);
  EXPECT_EQ(lookup.ColorCount(), 256);
  Byte r, g, b;
  EXPECT_EQ(lookup.MatchColor(200, 10, 10, r, g, b), 0);  // entry 299 is not there

  TFastColorLookup empty(std::span<const PALETTEENTRY>{});
  EXPECT_EQ(empty.ColorCount(), 0);
}
