// Merging every colour table into one global table: the worked example,
// transparency, more colours than one table holds, joined colours, damaged
// pixels, and the colour indexes outside the frames.
#include <gtest/gtest.h>

#include <set>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "optimize_support.h"

using optcheck::Bytes;

namespace {

using Colors = std::vector<std::array<std::uint8_t, 3>>;
const std::array<std::uint8_t, 3> kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255};

Bytes Runs(std::initializer_list<std::pair<int, int>> runs) {
  Bytes pixels;
  for (auto [value, count] : runs) pixels.insert(pixels.end(), size_t(count), std::uint8_t(value));
  return pixels;
}

Colors Table(TGIFColorMap& table) {
  Colors colors;
  for (Integer i = 0; i < table.UsedEntries(); ++i) {
    const Byte* entry = table.RGBEntries() + 3 * i;
    colors.push_back({entry[0], entry[1], entry[2]});
  }
  return colors;
}

Bytes PixelsOf(TGIFSubImage& frame) { return Bytes(frame.Pixels(), frame.Pixels() + frame.PixelBufferSize); }

}  // namespace

TEST(MergeColorTables, WorkedExample) {
  TGIFImage image;
  optcheck::AddFrame(image, {.width = 25, .height = 1, .local = {kRed, kGreen}, .pixels = Runs({{0, 10}, {1, 15}})});
  optcheck::AddFrame(image, {.width = 35, .height = 1, .local = {kGreen, kBlue}, .pixels = Runs({{0, 15}, {1, 20}})});
  image.MergeColorTables();
  EXPECT_EQ(Table(image.GlobalColorTable()), (Colors{kGreen, kBlue, kRed}));
  EXPECT_TRUE(image.GlobalColorTable().SortedByUse());
  EXPECT_EQ(image.Images->FrameAt(0)->LocalTable->UsedEntries(), 0);
  EXPECT_EQ(image.Images->FrameAt(1)->LocalTable->UsedEntries(), 0);
  EXPECT_EQ(PixelsOf(*image.Images->FrameAt(0)), Runs({{2, 10}, {0, 15}}));
  EXPECT_EQ(PixelsOf(*image.Images->FrameAt(1)), Runs({{0, 15}, {1, 20}}));
}

TEST(MergeColorTables, Transparency) {
  // A frame that never shows its transparent colour takes part as opaque.
  {
    TGIFImage image;
    optcheck::AddFrame(image, {.width = 3, .height = 1, .local = {kRed, kGreen, kBlue}, .pixels = {0, 1, 1},
                               .disposal = 1, .transparent = 2});
    image.MergeColorTables();
    TGIFSubImage& frame = *image.Images->FrameAt(0);
    EXPECT_FALSE(frame.TransparencyOn);
    EXPECT_EQ(frame.ControlExtension->QueryTransparentIndex(), 0);
    EXPECT_EQ(Table(image.GlobalColorTable()), (Colors{kGreen, kRed}));
  }
  // One that does: at most 255 colours, then black for transparency.
  Colors many(300);
  for (int i = 0; i < 300; ++i) many[size_t(i)] = {std::uint8_t(i % 256), std::uint8_t(i / 256 + 1), 7};
  TGIFImage image;
  for (int part = 0; part < 2; ++part) {
    Colors local(many.begin() + part * 150, many.begin() + part * 150 + 150);
    Bytes pixels;
    for (int c = 0; c < 150; ++c) pixels.insert(pixels.end(), size_t(c + 1), std::uint8_t(c));
    pixels.push_back(149);
    optcheck::AddFrame(image, {.width = int(pixels.size()), .height = 1, .local = local, .pixels = pixels,
                               .disposal = 1, .transparent = part == 0 ? 149 : -1});
  }
  image.MergeColorTables();
  TGIFColorMap& global = image.GlobalColorTable();
  ASSERT_EQ(global.UsedEntries(), 256);
  EXPECT_EQ(global.GetEntry(255), TColor(0));
  TGIFSubImage& transparent = *image.Images->FrameAt(0);
  ASSERT_TRUE(transparent.TransparencyOn);
  EXPECT_EQ(transparent.ControlExtension->QueryTransparentIndex(), 255);
  EXPECT_EQ(transparent.Pixels()[transparent.PixelBufferSize - 1], 255);
  EXPECT_EQ(std::count(transparent.Pixels(), transparent.Pixels() + transparent.PixelBufferSize, 255), 150 + 1);
  EXPECT_EQ(std::count(image.Images->FrameAt(1)->Pixels(),
                       image.Images->FrameAt(1)->Pixels() + image.Images->FrameAt(1)->PixelBufferSize, 255),
            0);
}

// More colours than a table holds: the 256 most used stay, in order of
// use, and a colour used once goes to the nearest one that stays (sum of
// squared differences), the more used of equally near ones. The image: the
// given colours, most used first, then yellowish ones up to 256, then the
// dropped colour, over two frames with tables of their own.
namespace {

TColor MergedColourOf(const Colors& kept, std::array<std::uint8_t, 3> dropped) {
  Colors colors = kept;
  for (int k = 0; colors.size() < 256; ++k)
    colors.push_back({255, std::uint8_t(200 + k % 56), std::uint8_t(k / 56)});
  colors.push_back(dropped);
  TGIFImage image;
  for (size_t first : {size_t(0), size_t(150)}) {
    const size_t last = std::min(colors.size(), first + 150);
    Bytes pixels;
    for (size_t i = first; i < last; ++i)
      pixels.insert(pixels.end(), i == 256 ? 1 : 300 - i, std::uint8_t(i - first));
    optcheck::AddFrame(image, {.width = int(pixels.size()), .height = 1,
                               .local = Colors(colors.begin() + first, colors.begin() + last),
                               .pixels = pixels});
  }
  image.MergeColorTables();
  TGIFColorMap& global = image.GlobalColorTable();
  EXPECT_EQ(Table(global), Colors(colors.begin(), colors.begin() + 256));
  TGIFSubImage& second = *image.Images->FrameAt(1);
  return global.GetEntry(second.Pixels()[second.PixelBufferSize - 1]);
}

}  // namespace

TEST(MergeColorTables, ColoursBeyondOneTableGoToTheNearestKeptOne) {
  // Blue is as near to red as to green; red is used more.
  EXPECT_EQ(MergedColourOf({kRed, kGreen}, kBlue), TColor(0x0000FF));
  // A light red goes to the dark red, not to the more used green whose
  // summed signed differences are as small.
  EXPECT_EQ(MergedColourOf({{0, 200, 0}, {190, 10, 0}}, {200, 0, 0}), TColor(0x000ABE));
}

// Equal colours of different tables become one entry with their uses
// summed; the background colour keeps its colour.
TEST(MergeColorTables, EqualColoursJoinAndTheBackgroundFollows) {
  TGIFImage image;
  optcheck::SetGlobalColors(image, {kRed, kGreen, kBlue, {9, 9, 9}});
  image.Header->SetBackgroundIndex(0);
  optcheck::AddFrame(image, {.width = 6, .height = 1, .pixels = Runs({{0, 1}, {1, 5}})});
  optcheck::AddFrame(image, {.width = 6, .height = 1, .local = {kGreen, kRed, kBlue}, .pixels = Runs({{1, 4}, {2, 2}})});
  image.MergeColorTables();
  // red 1 + 4, green 5, blue 2; grey is used nowhere.
  const Colors merged = Table(image.GlobalColorTable());
  ASSERT_EQ(merged.size(), 3u);
  const std::set<std::array<std::uint8_t, 3>> distinct(merged.begin(), merged.end());
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_EQ(merged[2], kBlue);
  EXPECT_EQ(image.BackgroundColor(), TColor(0x0000FF));

  // A background colour that no pixel shows takes the nearest kept one.
  TGIFImage unused;
  optcheck::SetGlobalColors(unused, {{0, 0, 250}, kRed, kGreen});
  unused.Header->SetBackgroundIndex(0);
  optcheck::AddFrame(unused, {.width = 3, .height = 1, .local = {kGreen, kBlue}, .pixels = {0, 0, 1}});
  unused.MergeColorTables();
  EXPECT_EQ(Table(unused.GlobalColorTable()), (Colors{kGreen, kBlue}));
  EXPECT_EQ(unused.Header->BackgroundIndex(), 1);
}

TEST(MergeColorTables, PixelBeyondItsTableBecomesTheFirstColour) {
  Colors eight(8);
  for (int i = 0; i < 8; ++i) eight[size_t(i)] = {std::uint8_t(i * 30), 0, 0};
  TGIFImage image;
  std::vector<std::string> warnings;
  image.OnWarningMessage = [&](TPersistent*, Byte, const std::string& text) { warnings.push_back(text); };
  TGIFSubImage& frame = optcheck::AddFrame(image, {.width = 3, .height = 1, .local = eight, .pixels = {3, 12, 3}});
  image.MergeColorTables();
  EXPECT_EQ(warnings, std::vector<std::string>{"Color not in color table"});
  // Colour 3 (twice), then colour 0.
  EXPECT_EQ(Table(image.GlobalColorTable()), (Colors{eight[3], eight[0]}));
  EXPECT_EQ(PixelsOf(frame), (Bytes{0, 1, 0}));

  // A warning handler that raises ends the merge; the tables stay.
  TGIFImage refused;
  refused.OnWarningMessage = [](TPersistent*, Byte, const std::string& text) { throw GIFException(text); };
  TGIFSubImage& bad = optcheck::AddFrame(refused, {.width = 3, .height = 1, .local = eight, .pixels = {3, 12, 3}});
  EXPECT_THROW(refused.MergeColorTables(), GIFException);
  EXPECT_EQ(Table(*bad.LocalTable), eight);
  EXPECT_EQ(refused.GlobalColorTable().UsedEntries(), 0);
}

// Nothing to merge: an error, and the image as it was.
TEST(MergeColorTables, NoColourInUseChangesNothing) {
  TGIFImage image;
  optcheck::AddFrame(image, {.width = 2, .height = 2, .local = {kRed, kGreen}, .pixels = {1, 1, 1, 1},
                             .disposal = 1, .transparent = 1});
  optcheck::AddComment(optcheck::AddFrame(image, optcheck::FrameSpec{}), "no pixels");
  const Bytes before = optcheck::Save(image);
  EXPECT_THROW(image.MergeColorTables(), GIFException);
  EXPECT_EQ(optcheck::Save(image), before);
  EXPECT_TRUE(image.Images->FrameAt(0)->TransparencyOn);
}

// A frame without any colours is shown in the first frame's colours, and
// keeps showing them; without those, nothing can be merged.
TEST(MergeColorTables, FramesWithoutColourTable) {
  TGIFImage image;
  optcheck::AddFrame(image, {.width = 2, .height = 1, .local = {kRed, kGreen, kBlue}, .pixels = {0, 0}});
  optcheck::AddFrame(image, {.width = 2, .height = 1, .pixels = {1, 2}});
  const optcheck::Playback before = optcheck::Play(image);
  image.MergeColorTables();
  EXPECT_EQ(image.GlobalColorTable().UsedEntries(), 3);
  EXPECT_EQ(image.GlobalColorTable().GetEntry(0), TColor(0x0000FF));
  EXPECT_EQ(optcheck::Difference(before, optcheck::Play(image)), "");
  EXPECT_NO_THROW(optcheck::Save(image));

  TGIFImage colourless;
  optcheck::AddFrame(colourless, {.width = 2, .height = 1, .pixels = {1, 2}});
  optcheck::AddFrame(colourless, {.width = 2, .height = 1, .local = {kRed, kGreen, kBlue}, .pixels = {0, 0}});
  const Bytes unchanged = optcheck::Save(colourless);
  EXPECT_THROW(colourless.MergeColorTables(), GIFException);
  EXPECT_EQ(optcheck::Save(colourless), unchanged);
}
