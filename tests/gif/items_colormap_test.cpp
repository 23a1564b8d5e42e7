// Colour tables: growth, stream form, lookups and their errors, palettes,
// and sorting by use with the remapping of everything that names a colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "gif/items_support.h"

using namespace items_test;

namespace {

// Checks a colour table from its storage up to sorting by pixel use. Many tests share a fixture
// whose table is the global one of a live image, since sorting counts the pixels of that image's
// frames. Such tests add frames first, sort, and then compare colours, pixels and the fields that
// name a colour by index. Tables without an owner serve for copying, and a subclass that counts
// notifications stands in where no image is wanted.
TColor Color(Byte r, Byte g, Byte b) { return TGIFColorMap::JoinColor(r, g, b); }
const TColor Red = Color(255, 0, 0), Green = Color(0, 255, 0), Blue = Color(0, 0, 255),
             White = Color(255, 255, 255);

// image has to come first: log takes it and table refers into its header. Each test gets a fresh
// fixture, so the table begins empty.
struct TableFixture : ::testing::Test {
  TGIFImage image;
  WarningLog log{image};
  TGIFColorMap& table = *image.Header->GlobalTable;

  // Appends without clearing, so entry i is (i, i+1, i+2) only if the table was empty. The bytes
  // wrap at 256: entry 255 is (255, 0, 1).
  void Fill(Integer n) {
    for (Integer i = 0; i < n; ++i) table.AppendColor(Color(Byte(i), Byte(i + 1), Byte(i + 2)));
  }
  std::vector<TColor> Colors() {
    std::vector<TColor> colors;
    for (Integer i = 0; i < table.UsedEntries(); ++i) colors.push_back(table.GetEntry(i));
    return colors;
  }
};

TEST(ColorValues, SplitAndJoin) {
  EXPECT_EQ(TGIFColorMap::JoinColor(0x12, 0x34, 0x56), TColor(0x563412));
  Byte r, g, b;
  TGIFColorMap::SplitColor(TColor(0x7F563412), r, g, b);  // the high byte is ignored
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0x34);
  EXPECT_EQ(b, 0x56);
}

// Room doubles from 16 up to 256. A request for 0 still gives 16, 17 gives 32, and 300 is held at
// 256 without an error.
TEST_F(TableFixture, CapacityGrowsInSteps) {
  struct Case {
    Integer request, capacity;
  };
  const Case cases[] = {{0, 16},   {1, 16},    {16, 16},   {17, 32},   {32, 32},
                        {33, 64},  {100, 128}, {255, 256}, {256, 256}, {300, 256}};
  for (const Case& c : cases) {
    table.Reset();
    table.Reserve(c.request);
    EXPECT_EQ(table.AllocatedEntries(), c.capacity) << c.request;
  }
  table.Reset();
  Fill(20);
  EXPECT_EQ(table.AllocatedEntries(), 32);
  table.Reserve(40);
  EXPECT_EQ(table.AllocatedEntries(), 64);
  EXPECT_EQ(table.GetEntry(19), Color(19, 20, 21));  // content kept
  // A smaller request leaves the room alone; going down to 16 would lose four of the twenty
  // colours.
  table.Reserve(10);
  EXPECT_EQ(table.AllocatedEntries(), 64);
}

// The stream form has a power of two entries, as GIF states the size as an exponent. Five colours
// give 8 entries or 24 bytes, the last three zero; one colour gives 2, and an empty table writes
// nothing.
TEST_F(TableFixture, WrittenSizeIsAPowerOfTwo) {
  struct Case {
    Integer colors, entries;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {17, 32}, {200, 256}, {256, 256}};
  for (const Case& c : cases) {
    table.Reset();
    Fill(c.colors);
    TMemoryStream stream;
    table.WriteTable(stream);
    const Bytes& bytes = stream.Bytes();
    // An assertion, because the loop below indexes up to entries * 3 and would run off a shorter
    // buffer.
    ASSERT_EQ(bytes.size(), size_t(c.entries) * 3) << c.colors;
    for (Integer i = 0; i < c.entries; ++i) {
      const bool padding = i >= c.colors;
      EXPECT_EQ(bytes[i * 3], padding ? 0 : Byte(i)) << c.colors << " entry " << i;
      EXPECT_EQ(bytes[i * 3 + 2], padding ? 0 : Byte(i + 2)) << c.colors << " entry " << i;
    }
  }
}

TEST_F(TableFixture, ReadTableTakesExactlyNColours) {
  TMemoryStream stream(Hex("01 02 03 04 05 06 07 08 09 0A"));
  table.SetSortedByUse(true);
  table.ReadTable(stream, 3);
  EXPECT_EQ(table.UsedEntries(), 3);
  EXPECT_FALSE(table.SortedByUse());
  EXPECT_EQ(table.GetEntry(2), Color(7, 8, 9));
  EXPECT_EQ(stream.Position(), 9);
  TMemoryStream tooShort(Hex("01 02 03 04 05"));
  // Two colours need 6 bytes and 5 are there. The read raises and the three colours read before
  // are gone too: the table ends empty, not half filled.
  EXPECT_EQ(MessageOf([&] { table.ReadTable(tooShort, 2); }), gifmsg::PrematureEOF);
  EXPECT_EQ(table.UsedEntries(), 0);
}

// A refused append leaves the 256 colours as they are. FindOrAppend still works on the full table
// for a colour that is present: (5, 6, 7) is found at 5.
TEST_F(TableFixture, AppendingTheColour257Overflows) {
  Fill(256);
  EXPECT_EQ(MessageOf([&] { table.AppendColor(White); }), gifmsg::ColorTableOverflow);
  EXPECT_EQ(table.UsedEntries(), 256);
  EXPECT_EQ(table.FindOrAppend(Color(5, 6, 7)), 5);
}

// With red at 0 and 2, the unsorted table answers the last match and the sorted one the first.
// Green is missing, so it is appended at 3, which clears the flag.
TEST_F(TableFixture, FindColorDirectionFollowsTheSortFlag) {
  table.AppendColor(Red);
  table.AppendColor(Blue);
  EXPECT_EQ(table.FindOrAppend(Red), 0);
  EXPECT_EQ(table.AppendColor(Red), 2);
  EXPECT_EQ(table.FindColor(Red), 2);
  table.SetSortedByUse(true);
  EXPECT_EQ(table.FindColor(Red), 0);
  EXPECT_EQ(table.FindColor(Green), -1);
  EXPECT_EQ(table.FindColor(Red | 0x7F000000), 0);
  EXPECT_EQ(table.FindOrAppend(Green), 3);
  EXPECT_FALSE(table.SortedByUse());
}

// Replacing a colour in place keeps the flag; removing or appending one clears it. RemoveAt(0)
// moves the later entries down, so white goes from 1 to 0.
TEST_F(TableFixture, SortFlagAfterChanges) {
  Fill(3);
  table.SetSortedByUse(true);
  table.SetEntry(1, White);
  EXPECT_TRUE(table.SortedByUse());
  EXPECT_EQ(table.GetEntry(1), White);
  table.RemoveAt(0);
  EXPECT_FALSE(table.SortedByUse());
  EXPECT_EQ(Colors(), (std::vector<TColor>{White, Color(2, 3, 4)}));
  table.SetSortedByUse(true);
  table.AppendColor(Red);
  EXPECT_FALSE(table.SortedByUse());
}

// Writing or removing outside the table raises and logs nothing. Reading outside it logs a warning
// and answers entry 0 instead.
TEST_F(TableFixture, IndexErrors) {
  Fill(3);
  const std::pair<const char*, std::function<void()>> raising[] = {
      {"set 3", [&] { table.SetEntry(3, Red); }},
      {"set -1", [&] { table.SetEntry(-1, Red); }},
      {"remove 3", [&] { table.RemoveAt(3); }},
      {"remove -1", [&] { table.RemoveAt(-1); }},
  };
  for (const auto& [what, fn] : raising) EXPECT_EQ(MessageOf(fn), gifmsg::InvalidColor) << what;
  EXPECT_EQ(table.UsedEntries(), 3);
  EXPECT_TRUE(log.messages.empty());

  EXPECT_EQ(table.GetEntry(5), Color(0, 1, 2));
  EXPECT_EQ(table.GetEntry(-1), Color(0, 1, 2));
  EXPECT_EQ(log.messages, (std::vector<std::string>{gifmsg::InvalidColor, gifmsg::InvalidColor}));
  EXPECT_EQ(log.senders[0], &table);

  table.Reset();
  // An empty table has no entry 0 to fall back on, so this read raises after logging the third
  // warning.
  EXPECT_EQ(MessageOf([&] { table.GetEntry(0); }), gifmsg::EmptyColorMap);
  EXPECT_EQ(log.messages.size(), 3u);  // the warning came first
}

TEST_F(TableFixture, AssignCopiesColoursAndFlag) {
  Fill(20);
  table.SetSortedByUse(true);
  TGIFLocalColorMap copy(nullptr);
  copy.Assign(&table);
  EXPECT_EQ(copy.UsedEntries(), 20);
  EXPECT_EQ(copy.AllocatedEntries(), 32);
  EXPECT_TRUE(copy.SortedByUse());
  EXPECT_EQ(copy.GetEntry(19), Color(19, 20, 21));
  // Assigning a table to itself has to keep its colours; clearing the target before copying would
  // lose them.
  copy.Assign(&copy);
  EXPECT_EQ(copy.UsedEntries(), 20);
  TGIFLocalColorMap empty(nullptr);
  copy.Assign(&empty);
  EXPECT_EQ(copy.UsedEntries(), 0);
  EXPECT_EQ(copy.RGBEntries(), nullptr);
  TStrings notATable;
  EXPECT_THROW(copy.Assign(&notATable), EConvertError);
}

// Both loaders replace the contents rather than append. RGBQUAD stores blue first, so {30, 20, 10}
// becomes (10, 20, 30), and its fourth byte, 99 in the second quad, is dropped. A count of 0
// empties the table.
TEST_F(TableFixture, LoadersFromRgbAndQuads) {
  TRGBTable rgb{};
  rgb[0] = {1, 2, 3};
  rgb[1] = {4, 5, 6};
  table.LoadRGBTable(rgb, 2);
  EXPECT_EQ(Colors(), (std::vector<TColor>{Color(1, 2, 3), Color(4, 5, 6)}));
  const RGBQUAD quads[2] = {{30, 20, 10, 0}, {60, 50, 40, 99}};  // blue, green, red
  table.LoadQuads(quads, 2);
  EXPECT_EQ(Colors(), (std::vector<TColor>{Color(10, 20, 30), Color(40, 50, 60)}));
  table.LoadQuads(quads, 0);
  EXPECT_EQ(table.UsedEntries(), 0);
}

TEST_F(TableFixture, PaletteRoundTrip) {
  EXPECT_EQ(table.BuildPalette(), HPALETTE(0));
  table.AppendColor(Red);
  table.AppendColor(Color(1, 2, 3));
  HPALETTE palette = table.BuildPalette();
  ASSERT_NE(palette, HPALETTE(0));
  PALETTEENTRY entries[4] = {};
  // Four entries are asked for and two come back, so the palette holds the used colours without
  // padding.
  ASSERT_EQ(GetPaletteEntries(palette, 0, 4, entries), 2u);
  EXPECT_EQ(entries[1].peRed, 1);
  EXPECT_EQ(entries[1].peGreen, 2);
  EXPECT_EQ(entries[1].peBlue, 3);
  EXPECT_EQ(entries[1].peFlags, PC_NOCOLLAPSE);
  TGIFLocalColorMap back(nullptr);
  back.LoadPalette(palette);
  EXPECT_EQ(back.UsedEntries(), 2);
  EXPECT_EQ(back.GetEntry(0), Red);
  DeleteObject(palette);
}

// Every way the colours change gives the table a version it has not had,
// and no other table has; reading the table and sharing its colours keep it.
TEST_F(TableFixture, EveryChangeOfTheColoursGivesANewVersion) {
  TGIFSubImage& frame = AddFrame(image, 4, 1, Hex("00 00 02 02"));
  TRGBTable rgb{};
  const RGBQUAD quads[2] = {{30, 20, 10, 0}, {60, 50, 40, 0}};
  TGIFLocalColorMap other(nullptr);
  other.AppendColor(White);
  const HPALETTE palette = other.BuildPalette();
  // Order matters, because Fill adds three colours to what the previous change left. Reserve(200)
  // meets 12 colours and has to make room; SortByUse meets 15, of which the frame uses 0 and 2.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"SetEntry", [&] { table.SetEntry(0, Blue); }},
      {"AppendColor", [&] { table.AppendColor(Green); }},
      {"RemoveAt", [&] { table.RemoveAt(1); }},
      {"Reserve", [&] { table.Reserve(200); }},
      {"SortByUse", [&] { EXPECT_TRUE(table.SortByUse()); }},
      {"ReadTable", [&] {
         TMemoryStream stream(Hex("01 02 03 04 05 06"));
         table.ReadTable(stream, 2);
       }},
      {"LoadRGBTable", [&] { table.LoadRGBTable(rgb, 3); }},
      {"LoadQuads", [&] { table.LoadQuads(quads, 2); }},
      {"LoadPalette", [&] { table.LoadPalette(palette); }},
      {"Assign", [&] { table.Assign(&other); }},
      {"Reset", [&] { table.Reset(); }},
  };
  // Starts with the version of another table, so a number repeated across tables fails the insert
  // too.
  std::set<std::uint64_t> seen = {other.ColorsVersion()};
  for (const auto& [name, change] : changes) {
    Fill(3);
    const std::uint64_t before = table.ColorsVersion();
    EXPECT_NE(before, 0u) << name;
    EXPECT_TRUE(seen.insert(before).second) << name;
    EXPECT_EQ(table.ColorsVersion(), before) << name;  // asking again changes nothing
    (void)table.GetEntry(0);
    DeleteObject(table.BuildPalette());
    EXPECT_EQ(table.ColorsVersion(), before) << name;  // nor does reading
    change();
    EXPECT_NE(table.ColorsVersion(), before) << name;
  }
  // A table that shares the colours of another changes apart from it.
  TGIFLocalColorMap copy(nullptr);
  copy.Assign(&other);
  const std::uint64_t shared = copy.ColorsVersion();
  // This write has to part the copy from its source: other keeps white, and the two versions
  // differ.
  copy.SetEntry(0, Red);
  EXPECT_NE(copy.ColorsVersion(), shared);
  EXPECT_EQ(other.GetEntry(0), White);
  EXPECT_NE(other.ColorsVersion(), copy.ColorsVersion());
  DeleteObject(palette);
  (void)frame;
}

// ---------------------------------------------------------------------------
// Sorting by use
// ---------------------------------------------------------------------------

TEST(SortHistogramOrder, EqualUsesFollowTheQuicksortSteps) {
  // Both bounds are inclusive: (0, 2) orders three records and leaves the 4 at index 3 outside.
  // The sort is not stable, as records 0, 1, 2 with one use each come out as 2, 1, 0.
  TColorHistogram h;
  for (Integer i = 0; i < 256; ++i) h[i] = {0, i};
  const Integer uses[] = {1, 1, 1, 4, 0, 4};
  for (Integer i = 0; i < 6; ++i) h[i].Uses = uses[i];
  SortHistogram(h, 0, 2);
  EXPECT_EQ(h[0].Index, 2);
  EXPECT_EQ(h[1].Index, 1);
  EXPECT_EQ(h[2].Index, 0);
  for (Integer i = 0; i < 6; ++i) h[i] = {uses[i], i};
  SortHistogram(h, 0, 5);
  std::vector<Integer> order;
  for (Integer i = 0; i < 6; ++i) order.push_back(h[i].Uses);
  EXPECT_EQ(order, (std::vector<Integer>{4, 4, 1, 1, 1, 0}));
}

// Most used first: C goes from 2 to 0 and A from 0 to 1, while B and D are cut. The pixels need
// the same mapping, 00 02 02 to 01 00 00, or the picture would change colours.
TEST_F(TableFixture, SortCutsUnusedColoursAndRemapsPixels) {
  const TColor A = Color(1, 1, 1), B = Color(2, 2, 2), C = Color(3, 3, 3), D = Color(4, 4, 4);
  for (TColor c : {A, B, C, D}) table.AppendColor(c);
  // A used 5 times, C 9 times.
  TGIFSubImage& frame = AddFrame(image, 7, 2, Hex("00 02 02 00 02 02 00 02 02 00 02 02 00 02"));
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(Colors(), (std::vector<TColor>{C, A}));
  EXPECT_TRUE(table.SortedByUse());
  EXPECT_EQ(ToHex(Bytes(frame.Pixels(), frame.Pixels() + 14)),
            "01 00 00 01 00 00 01 00 00 01 00 00 01 00");
}

// Nine pixels use colour 0, five colour 1 and none colour 2, so the uses already fall from entry
// to entry. The sort only sets the flag, and even the unused entry survives.
TEST_F(TableFixture, SortInOrderOnlyMarks) {
  Fill(3);
  TGIFSubImage& frame = AddFrame(image, 7, 2, Hex("00 00 00 00 00 00 00 00 00 01 01 01 01 01"));
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(table.UsedEntries(), 3);  // the unused third colour stays
  EXPECT_TRUE(table.SortedByUse());
  EXPECT_EQ(frame.Pixels()[13], 1);
}

TEST_F(TableFixture, SortAnswersFalseWithoutWork) {
  table.AppendColor(Red);
  EXPECT_FALSE(table.SortByUse());  // no frames
  Fill(2);
  EXPECT_FALSE(table.SortByUse());
  EXPECT_FALSE(table.SortedByUse());
  TGIFSubImage& frame = AddFrame(image, 1, 1, Hex("00"), 1);
  EXPECT_FALSE(frame.LocalTable->SortByUse());  // one colour
  EXPECT_FALSE(frame.LocalTable->SortedByUse());
}

// Wrong values go in first, to show that CountColorUse sets up all 256 records itself. Index 7 is
// counted although the table has 3 colours, as there is a record for each value of a pixel byte.
TEST_F(TableFixture, HistogramRecordsStartEmpty) {
  Fill(3);
  AddFrame(image, 2, 1, Hex("02 07"));  // 7 lies beyond the table
  TColorHistogram h;
  for (auto& record : h) record = {-5, -5};
  table.CountColorUse(h);
  EXPECT_EQ(h[2].Uses, 1);
  EXPECT_EQ(h[0].Uses, 0);
  EXPECT_EQ(h[7].Uses, 1);
  for (Integer i = 0; i < 256; ++i) EXPECT_EQ(h[i].Index, i);
}

// Colour 2 has two pixels and goes to 0; colour 1 has one and stays at 1. Pixel 7 names no colour,
// so there is nothing to map it to.
TEST_F(TableFixture, PixelsBeyondTheTableKeepTheirValue) {
  Fill(3);
  TGIFSubImage& frame = AddFrame(image, 4, 1, Hex("02 02 07 01"));
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(ToHex(Bytes(frame.Pixels(), frame.Pixels() + 4)), "00 00 07 01");
}

// Only the table's own frame is counted: index 1 with three pixels goes to 0, index 0 goes to 1,
// and two of four colours stay. The transparent index must follow from 1 to 0, or another colour
// would turn transparent. The second frame draws with the global table, so its pixels stay.
TEST_F(TableFixture, LocalSortRemapsItsFrameAndTransparentIndex) {
  TGIFSubImage& user = AddFrame(image, 4, 1, Hex("01 01 01 00"), 4);
  TGIFSubImage& other = AddFrame(image, 2, 1, Hex("01 01"));  // on the global table
  table.AppendColor(Red);
  table.AppendColor(Blue);
  auto gce = std::make_unique<TGIFGraphicControlExtension>(&user);
  gce->StoreTransparentFlag(true);
  gce->StoreTransparentIndex(1);
  user.ExtensionList->Add(std::move(gce));
  EXPECT_TRUE(user.LocalTable->SortByUse());
  EXPECT_EQ(user.LocalTable->UsedEntries(), 2);
  EXPECT_EQ(ToHex(Bytes(user.Pixels(), user.Pixels() + 4)), "00 00 00 01");
  EXPECT_EQ(user.ControlExtension->QueryTransparentIndex(), 0);
  EXPECT_EQ(ToHex(Bytes(other.Pixels(), other.Pixels() + 2)), "01 01");
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(TableFixture, GlobalSortRemapsBackgroundAndPlainText) {
  Fill(4);
  TGIFSubImage& frame = AddFrame(image, 4, 1, Hex("03 03 02 03"));
  image.Header->SetBackgroundIndex(2);
  auto text = std::make_unique<TGIFTextExtension>(&frame);
  text->TextForeground = 3;
  text->TextBackground = 2;
  TGIFTextExtension& plain = *text;
  frame.ExtensionList->Add(std::move(text));
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(table.UsedEntries(), 2);
  EXPECT_EQ(image.Header->BackgroundIndex(), 1);
  EXPECT_EQ(plain.TextForeground, 0);
  EXPECT_EQ(plain.TextBackground, 1);
}

// Uses are 2, 1, 0, 0. Background 3 has no pixel but is named by the header, so it stays and moves
// to 2 when colour 2 is cut. Comparing the colour from before the sort catches an index left
// behind.
TEST_F(TableFixture, GlobalSortKeepsTheBackgroundColour) {
  Fill(4);
  AddFrame(image, 3, 1, Hex("00 00 01"));
  image.Header->SetBackgroundIndex(3);  // used by no pixel
  const TColor background = image.BackgroundColor();
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(table.UsedEntries(), 3);  // colour 2, unused and not named, is cut
  EXPECT_EQ(image.Header->BackgroundIndex(), 2);
  EXPECT_EQ(image.BackgroundColor(), background);
  EXPECT_TRUE(log.messages.empty());
}

// Unused colours that the header or a plain text extension names stay,
// right behind the used ones whatever their place in the sort, so that the
// table grows by those colours only.
TEST_F(TableFixture, NamedColoursStayRightBehindTheUsedOnes) {
  // kept is the three used colours plus each distinct unused one that is named: 63, 50 and 5 make
  // 6, while 45 named twice makes 4. Index 200 lies past the table and adds nothing.
  struct Case {
    const char* what;
    Byte background, foreground, textBackground;
    Integer kept;
  };
  // Pixels use colours 10, 20 and 30; the table has 64.
  const Case cases[] = {
      {"background unused", 40, 20, 30, 4},
      {"background and text unused", 63, 50, 5, 6},
      {"one unused colour named twice", 45, 45, 10, 4},
      {"all named colours used", 30, 10, 20, 3},
      {"background beyond the table", 200, 30, 10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fill(64) relies on this emptying the table, and the fixture's reference to the table stays
    // good across the reset.
    image.Reset();
    Fill(64);
    // In decimal 20, 30, 10, 30, 20, 30: colour 30 has three pixels, 20 two and 10 one, which
    // gives the order 30, 20, 10.
    TGIFSubImage& frame = AddFrame(image, 6, 1, Hex("14 1E 0A 1E 14 1E"));
    image.Header->SetBackgroundIndex(c.background);
    auto text = std::make_unique<TGIFTextExtension>(&frame);
    text->TextForeground = c.foreground;
    text->TextBackground = c.textBackground;
    TGIFTextExtension& plain = *text;
    frame.ExtensionList->Add(std::move(text));
    auto colorOf = [&](Byte index) { return index < 64 ? Color(index, Byte(index + 1), Byte(index + 2)) : TColor(-1); };

    EXPECT_TRUE(table.SortByUse());
    EXPECT_EQ(table.UsedEntries(), c.kept);
    EXPECT_EQ(Colors()[0], colorOf(30));
    EXPECT_EQ(Colors()[1], colorOf(20));
    EXPECT_EQ(Colors()[2], colorOf(10));
    if (c.background < 64) {
      EXPECT_EQ(image.BackgroundColor(), colorOf(c.background));
    } else {
      EXPECT_EQ(image.Header->BackgroundIndex(), c.background);
    }
    EXPECT_EQ(table.GetEntry(plain.TextForeground), colorOf(c.foreground));
    EXPECT_EQ(table.GetEntry(plain.TextBackground), colorOf(c.textBackground));
    EXPECT_EQ(ToHex(Bytes(frame.Pixels(), frame.Pixels() + 6)), "01 00 02 00 01 00");
    EXPECT_TRUE(log.messages.empty());
  }
}

TEST_F(TableFixture, BackgroundBeyondTheTableDoesNotStopTheCut) {
  Fill(4);
  AddFrame(image, 3, 1, Hex("00 00 01"));
  image.Header->SetBackgroundIndex(200);
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(table.UsedEntries(), 2);
  EXPECT_EQ(image.Header->BackgroundIndex(), 200);
}

// The only frame draws with its own table, so the global one has no uses. Cutting unused entries
// would empty it; instead it keeps all five in order, and the answer is still true.
TEST_F(TableFixture, TableThatNoFrameUsesIsNotCut) {
  Fill(5);
  AddFrame(image, 2, 1, Hex("01 01"), 2);  // uses its own table
  EXPECT_TRUE(table.SortByUse());
  EXPECT_EQ(table.UsedEntries(), 5);
  EXPECT_EQ(table.GetEntry(0), Color(0, 1, 2));
  EXPECT_EQ(table.GetEntry(4), Color(4, 5, 6));
}

}  // namespace

// A table that counts the owner notifications.
class CountingMap : public TGIFColorMap {
public:
  void ReportWarning(Byte, const std::string&) override {}
  void CountColorUse(TColorHistogram&) override {}
  void RemapPixels(const TColorIndexMap&) override {}
  bool SortByUse() override { return DoSortByUse(); }
  void NotifyChange() override { ++notifications; }
  int notifications = 0;
};

// Reset, Reserve and ReadTable stay silent, although ReadTable replaces the colours. LoadQuads
// notifies for one colour but not for none, while assigning an empty table does notify.
TEST(ColorTableNotifications, ChangesOfColoursTellTheOwner) {
  CountingMap map;
  struct Case {
    const char* what;
    std::function<void(CountingMap&)> op;
    int notifications;
  };
  const RGBQUAD quads[1] = {{1, 2, 3, 0}};
  // Each operation meets a table of green and white. Two FindOrAppend calls for red notify once,
  // because the second finds what the first added.
  const Case cases[] = {
      {"append", [](CountingMap& m) { m.AppendColor(Red); }, 1},
      {"set", [](CountingMap& m) { m.SetEntry(0, Blue); }, 1},
      {"remove", [](CountingMap& m) { m.RemoveAt(0); }, 1},
      {"reset", [](CountingMap& m) { m.Reset(); }, 0},
      {"reserve", [](CountingMap& m) { m.Reserve(40); }, 0},
      {"read", [](CountingMap& m) { TMemoryStream s(Hex("01 02 03 04 05 06")); m.ReadTable(s, 2); }, 0},
      {"assign", [](CountingMap& m) { CountingMap other; m.Assign(&other); }, 1},
      {"quads", [&](CountingMap& m) { m.LoadQuads(quads, 1); }, 1},
      {"no quads", [&](CountingMap& m) { m.LoadQuads(quads, 0); }, 0},
      {"find", [](CountingMap& m) { m.FindOrAppend(Red); m.FindOrAppend(Red); }, 1},
  };
  for (const Case& c : cases) {
    map.Reset();
    map.AppendColor(Green);
    map.AppendColor(White);
    map.notifications = 0;
    c.op(map);
    EXPECT_EQ(map.notifications, c.notifications) << c.what;
  }
}

TEST(ColorTableNotifications, ColoursOfTheDIBInADeviceContext) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  CountingMap map;
  map.AppendColor(Red);
  map.notifications = 0;
  map.LoadDCColors(dc);  // a context without a DIB: no colours, one notification
  EXPECT_EQ(map.UsedEntries(), 0);
  EXPECT_EQ(map.notifications, 1);

  // MAXBITMAPINFO has room for more colours than the single entry BITMAPINFO declares. At 4 bits a
  // pixel a DIB can have 16 colours; biClrUsed limits it to the three set here.
  MAXBITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 4;
  info.bmiHeader.biClrUsed = 3;
  info.bmiColors[0] = {30, 20, 10, 0};  // blue, green, red
  info.bmiColors[1] = {0, 0, 255, 0};
  info.bmiColors[2] = {255, 255, 255, 0};
  HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                 nullptr, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  map.notifications = 0;
  map.LoadDCColors(dc);
  ASSERT_EQ(map.UsedEntries(), 3);
  EXPECT_EQ(map.GetEntry(0), Color(10, 20, 30));
  EXPECT_EQ(map.GetEntry(1), Red);
  EXPECT_EQ(map.GetEntry(2), White);
  EXPECT_EQ(map.notifications, 2);  // by the loader, then once more
  // GDI does not delete a bitmap while it is selected into a context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}
