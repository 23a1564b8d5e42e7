/*
 * Checks ReduceToPalette by turning small pictures into 8-bit bitmaps and reading back their
 * indices, colour tables and pixels. The expected palettes are built separately by MethodColours
 * from the library's own palette makers, so a reduction is compared with its palette and not with
 * stored numbers. Pictures that fit the palette must come back unchanged, pictures that do not fit
 * must respect the limit, and bad arguments must raise the right message. The comparisons with
 * ImageMagick and FFmpeg depend on those programs being installed; without them the affected parts
 * are left out.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "gif/ColorReduction.h"
#include "gif/DIB.h"
#include "gif/GIFErrors.h"
#include "gif/GIFStreams.h"
#include "gif/Octree.h"
#include "tests/gif/colour_support.h"

using namespace colourtest;

namespace {

// Both overloads bring a table to red, green, blue order and drop the fourth byte, so a bitmap's
// colour table and a palette's entries can be compared with ==.
std::vector<Rgb> Colours(const std::vector<RGBQUAD>& table) {
  std::vector<Rgb> colours;
  for (const RGBQUAD& q : table) colours.push_back(Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue});
  return colours;
}
std::vector<Rgb> Colours(const std::vector<PALETTEENTRY>& entries) {
  std::vector<Rgb> colours;
  for (const PALETTEENTRY& e : entries) colours.push_back(Rgb{e.peRed, e.peGreen, e.peBlue});
  return colours;
}

// The colours of the palette a method reduces the picture to.
std::vector<Rgb> MethodColours(TReductionMethod method, TBitmap& picture, Integer bits, HPALETTE custom) {
  TBitmap copy;
  // The octree cases build their palette from a copy, so whatever they do to the bitmap cannot
  // reach the picture shared by all rounds of the caller's loop.
  copy.Assign(&picture);
  // Owns only the palettes made below. The system and custom cases return early with it still
  // null, because the stock palette and the caller's palette must not be deleted here.
  PaletteOwner made{nullptr};
  switch (method) {
    case rdSystem20: return Colours(EntriesOf(HPALETTE(GetStockObject(DEFAULT_PALETTE))));
    case rdHalftone256: made.handle = MakeHalftonePalette(); break;
    case rdGray4: made.handle = MakeGray4Palette(); break;
    case rdBlackWhite: made.handle = MakeBlackWhitePalette(); break;
    case rdGray256: made.handle = MakeGray256Palette(); break;
    case rdWebSafe216: made.handle = MakeWebSafePalette(); break;
    // The limit is a power of two: bits = 5 allows 32 colours. The system variant below takes 256
    // whatever bits says.
    case rdOctree: made.handle = OctreePaletteOfBitmap(copy, 1 << bits, 8, false); break;
    case rdOctreeSystem: made.handle = OctreePaletteOfBitmap(copy, 256, 8, true); break;
    case rdCustom: return Colours(EntriesOf(custom));
    default: break;
  }
  return Colours(EntriesOf(made.handle));
}

}  // namespace

// Every method with every dithering kind gives an 8-bit bitmap of the
// source's size whose colour table is the method's palette and whose every
// pixel indexes it.
TEST(ColourReduction, EveryMethodAndKindGivesAnIndexedPictureOfItsPalette) {
  const auto photo = PhotoLikeBitmap(61, 37);
  std::vector<PALETTEENTRY> own;
  // Forty distinct colours, since red grows by 6 each time; i = 39 gives (234, 21, 163). A table
  // far shorter than 256 makes an index past its end possible, which the check on every pixel
  // would catch.
  for (int i = 0; i < 40; ++i) own.push_back(PALETTEENTRY{Byte(i * 6), Byte(255 - i * 6), Byte(i * 37 % 256), 0});
  PaletteOwner custom{MakePalette(own)};
  // Counts through the enum values, so the methods from rdSystem20 to rdCustom have to stay
  // consecutive. rdTrueColor yields no indexed picture and has a test of its own.
  for (Byte method = rdSystem20; method <= rdCustom; ++method) {
    // Worked out once per method, because dithering may change which entries the pixels use but
    // not the palette itself.
    const auto want = MethodColours(TReductionMethod(method), *photo, 5, custom.handle);
    for (Byte dither = dtNearest; dither <= dtBurkes; ++dither) {
      SCOPED_TRACE("method " + std::to_string(method) + " dither " + std::to_string(dither));
      TBitmap source;
      source.Assign(photo.get());
      auto result = ReduceToPalette(source, TReductionMethod(method), TDitherKind(dither), 5, custom.handle);
      ASSERT_EQ(result->PixelFormat(), pf8bit);
      ASSERT_EQ(result->GetWidth(), 61);
      ASSERT_EQ(result->GetHeight(), 37);
      // The reduction must leave its source in the format it had.
      EXPECT_EQ(source.PixelFormat(), pf24bit);
      const auto table = Colours(ColourTableOf(*result));
      // Compares order as well as content, as the pixels refer to entries by position.
      EXPECT_EQ(table, want);
      for (const auto& row : IndicesOf(*result))
        for (Byte index : row) ASSERT_LT(index, table.size());
    }
  }
}

TEST(ColourReduction, TrueColourIsAPlainCopy) {
  const auto photo = PhotoLikeBitmap(9, 4);
  TBitmap source;
  source.Assign(photo.get());
  // Starting from 8 bits shows that the result really becomes 24-bit. PixelsOf reads both sides as
  // 24-bit colours, so the comparison is independent of the two formats.
  source.SetPixelFormat(pf8bit);
  auto result = ReduceToPalette(source, rdTrueColor, dtFloydSteinberg, 8, nullptr);
  EXPECT_EQ(source.PixelFormat(), pf8bit);
  EXPECT_EQ(result->PixelFormat(), pf24bit);
  EXPECT_EQ(PixelsOf(*result), PixelsOf(source));
}

TEST(ColourReduction, FixedPaletteExamples) {
  // Cube colours map to their exact index 36r + 6g + b; the table holds the
  // 216 cube colours and nothing more.
  std::vector<std::vector<Rgb>> cube(1);
  std::vector<Byte> wantIndex;
  // A step of 7 varies all three digits of the index. For i = 98 the colour is (102, 204, 102),
  // from the digits 2, 4, 2, and 36*2 + 6*4 + 2 is 98 again.
  for (int i = 0; i < 216; i += 7) {
    cube[0].push_back(Rgb{Byte(i / 36 * 51), Byte(i / 6 % 6 * 51), Byte(i % 6 * 51)});
    wantIndex.push_back(Byte(i));
  }
  auto webSafe = ReduceToPalette(*BitmapOf(cube), rdWebSafe216, dtNearest, 8, nullptr);
  EXPECT_EQ(IndicesOf(*webSafe)[0], wantIndex);
  EXPECT_EQ(ColourTableOf(*webSafe).size(), 216u);

  // The two greys lie on either side of the middle: 128 is 127 away from white and 128 from black,
  // so it becomes white, index 1, while 127 becomes black, index 0.
  auto blackWhite = ReduceToPalette(*BitmapOf({{{128, 128, 128}, {127, 127, 127}}}), rdBlackWhite,
                                    dtNearest, 8, nullptr);
  EXPECT_EQ(IndicesOf(*blackWhite)[0], (std::vector<Byte>{1, 0}));
  EXPECT_EQ(ColourTableOf(*blackWhite).size(), 2u);
}

TEST(ColourReduction, OctreeMethods) {
  const auto photo = PhotoLikeBitmap(80, 50, 7);
  TBitmap source;
  source.Assign(photo.get());
  // Here bits is 3, so the palette may hold 2^3 = 8 colours.
  auto eight = ReduceToPalette(source, rdOctree, dtFloydSteinberg, 3, nullptr);
  EXPECT_EQ(ColourTableOf(*eight).size(), 8u);
  std::set<Byte> used;
  for (const auto& row : IndicesOf(*eight)) used.insert(row.begin(), row.end());
  EXPECT_LE(used.size(), 8u);
  // A lower bound too: a picture collapsed to a single index would still pass the check for at
  // most 8.
  EXPECT_GE(used.size(), 2u);

  auto framed = ReduceToPalette(source, rdOctreeSystem, dtNearest, 8, nullptr);
  const auto table = Colours(ColourTableOf(*framed));
  const auto system = Colours(EntriesOf(HPALETTE(GetStockObject(DEFAULT_PALETTE))));
  ASSERT_EQ(table.size(), 256u);
  ASSERT_EQ(system.size(), 20u);
  // The 20 system colours are split into two halves of 10, at entries 0 to 9 and 246 to 255, which
  // leaves 236 entries between them for the picture's own colours.
  EXPECT_TRUE(std::equal(system.begin(), system.begin() + 10, table.begin()));
  EXPECT_TRUE(std::equal(system.begin() + 10, system.end(), table.begin() + 246));
}

namespace {

// Colour bars of 13 colours as in a television test card, with the two
// near-blacks (3, 3, 3) and (9, 9, 9) next to black, which shares its 5-5-5
// cell with (3, 3, 3).
std::vector<std::vector<Rgb>> ColourBars(int width, int height) {
  // The top row brings 7 colours, the middle row adds only black, and the bottom row adds 5 more,
  // which makes the 13 the tests count on.
  const std::vector<Rgb> top = {{190, 190, 190}, {192, 190, 0}, {0, 190, 189}, {0, 188, 0},
                                {190, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  const std::vector<Rgb> middle = {{0, 0, 191}, {0, 0, 0}, {190, 0, 191}, {0, 0, 0},
                                   {0, 190, 189}, {0, 0, 0}, {190, 190, 190}};
  const std::vector<Rgb> bottom = {{0, 61, 103}, {255, 255, 255}, {62, 0, 118}, {0, 0, 0},
                                   {3, 3, 3},    {0, 0, 0},       {9, 9, 9}};
  std::vector<std::vector<Rgb>> rows(static_cast<size_t>(height), std::vector<Rgb>(static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With 48 rows the top band takes rows 0 to 31, the middle 32 to 35 and the bottom 36 to 47.
      // Across, x * 7 / width picks the bar, so at width 70 each bar is 10 pixels wide.
      const auto& band = y < height * 2 / 3 ? top : y < height * 3 / 4 ? middle : bottom;
      rows[size_t(y)][size_t(x)] = band[size_t(x * 7 / width)];
    }
  return rows;
}

size_t DistinctColours(const std::vector<std::vector<Rgb>>& picture) {
  std::set<Rgb> colours;
  for (const auto& row : picture) colours.insert(row.begin(), row.end());
  return colours.size();
}

size_t ChangedPixels(const std::vector<std::vector<Rgb>>& a, const std::vector<std::vector<Rgb>>& b) {
  // Pictures of different heights are not compared pixel by pixel. The larger row count is
  // returned, which cannot be zero here, so a check for 0 changes still fails.
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t changed = 0;
  // Runs to the longer of the two rows and counts a pixel that only one of them has as changed.
  // The bounds are tested before the pixels, so nothing is read past the end of a row.
  for (size_t y = 0; y < a.size(); ++y)
    for (size_t x = 0; x < std::max(a[y].size(), b[y].size()); ++x)
      changed += x >= a[y].size() || x >= b[y].size() || a[y][x] != b[y][x];
  return changed;
}

}  // namespace

// A picture with no more colours than an octree method allows keeps every
// colour exactly, with any dithering kind: here FFmpeg's colour bars and a
// picture of the same 13 colours.
TEST(ColourReduction, PictureThatFitsKeepsItsColours) {
  std::vector<std::pair<std::string, std::vector<std::vector<Rgb>>>> pictures = {
      {"built bars", ColourBars(70, 48)}};
  const auto ffmpeg = FfmpegTestPicture("smptebars=size=160x120");
  if (ffmpeg.empty())
    std::printf("FFmpeg (/usr/bin/ffmpeg) is missing: only the built colour bars are reduced\n");
  else
    pictures.emplace_back("FFmpeg smptebars", ffmpeg);
  struct Case {
    TReductionMethod method;
    Integer bits;
  };
  // Four bits allow 16 colours, just enough for 13, while eight bits leave plenty of spare
  // entries. The system variant has to fit them in beside its fixed colours.
  const Case cases[] = {{rdOctree, 8}, {rdOctree, 4}, {rdOctreeSystem, 8}};
  for (const auto& [name, picture] : pictures) {
    // Guards the premise: should a source yield another number of colours, the cases below would
    // no longer test what they claim.
    ASSERT_EQ(DistinctColours(picture), 13u) << name;
    // ImageMagick's quantiser without dithering keeps such a picture too.
    const auto theirs = ConvertWithImageMagick(picture, "+dither -colors 256");
    if (!theirs.empty()) {
      EXPECT_EQ(ChangedPixels(theirs, picture), 0u) << "ImageMagick changes " << name;
    }
    for (const Case& c : cases)
      for (Byte dither = dtNearest; dither <= dtBurkes; ++dither) {
        SCOPED_TRACE(name + ", method " + std::to_string(c.method) + ", bits " + std::to_string(c.bits) +
                     ", dither " + std::to_string(dither));
        const auto source = BitmapOf(picture);
        auto reduced = ReduceToPalette(*source, c.method, TDitherKind(dither), c.bits, nullptr);
        EXPECT_EQ(ChangedPixels(PixelsOf(*reduced), picture), 0u);
      }
  }
}

// One colour more than the octree may keep: the picture is reduced, not
// kept.
TEST(ColourReduction, PictureThatDoesNotFitIsReduced) {
  auto picture = ColourBars(70, 48);
  // Four new colours on top of 13 make 17. They cover only four pixels of the first bar, so none
  // of the original colours disappears.
  picture[0][0] = Rgb{100, 50, 25};
  picture[0][1] = Rgb{25, 50, 100};
  picture[0][2] = Rgb{60, 60, 60};
  picture[0][3] = Rgb{128, 128, 255};
  ASSERT_EQ(DistinctColours(picture), 17u);
  const auto source = BitmapOf(picture);
  auto reduced = ReduceToPalette(*source, rdOctree, dtNearest, 4, nullptr);
  const auto pixels = PixelsOf(*reduced);
  EXPECT_LE(DistinctColours(pixels), 16u);
}

TEST(ColourReduction, RefusesWhatItCannotReduce) {
  const auto photo = PhotoLikeBitmap(6, 6);
  TBitmap source;
  source.Assign(photo.get());
  // Values outside the enums are reached by casting. An unknown method, an unknown dithering kind
  // and a custom reduction without a palette share one message.
  ExpectGIFError([&] { ReduceToPalette(source, TReductionMethod(10), dtNearest, 8, nullptr); },
                 "Invalid reduction method");
  ExpectGIFError([&] { ReduceToPalette(source, rdWebSafe216, TDitherKind(7), 8, nullptr); },
                 "Invalid reduction method");
  ExpectGIFError([&] { ReduceToPalette(source, rdCustom, dtNearest, 8, nullptr); },
                 "Invalid reduction method");
  // Zero, nine and a negative number lie just outside or below the range of 1 to 8 bits that an
  // 8-bit index can serve.
  for (Integer bits : {0, 9, -1})
    ExpectGIFError([&] { ReduceToPalette(source, rdOctree, dtNearest, bits, nullptr); },
                   "Invalid Bits Per Pixel value");
  TBitmap empty;
  ExpectGIFError([&] { ReduceToPalette(empty, rdWebSafe216, dtNearest, 8, nullptr); },
                 "Invalid image dimensions");
}

// Octree with Floyd-Steinberg against ImageMagick's quantiser on the same
// picture: within 1 dB of it. At 16 colours the picture leaves spare entries
// after the leaves, and where they go decides most of that margin.
TEST(ColourReduction, OctreeQualityStaysNearImageMagick) {
  const auto photo = PhotoLikeBitmap(160, 120, 3);
  const auto original = PixelsOf(*photo);
  for (Integer colours : {256, 64, 16}) {
    SCOPED_TRACE(colours);
    // GTEST_SKIP leaves the whole test, so no later colour count is tried either.
    if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick's /usr/bin/convert is not available";
    const auto theirs = ConvertWithImageMagick(original, "-dither FloydSteinberg -colors " + std::to_string(colours));
    ASSERT_FALSE(theirs.empty()) << "ImageMagick gave no picture";
    TBitmap source;
    source.Assign(photo.get());
    // rdOctree takes a number of bits and not of colours, so the count is converted first.
    auto ours = ReduceToPalette(source, rdOctree, dtFloydSteinberg, BitsForColors(colours), nullptr);
    const double oursDb = Psnr(original, PixelsOf(*ours)), theirsDb = Psnr(original, theirs);
    RecordProperty("psnr_" + std::to_string(colours), std::to_string(oursDb) + " vs " + std::to_string(theirsDb));
    // The scale is logarithmic: 1 dB less means about 1.26 times the mean squared error.
    EXPECT_GT(oursDb, theirsDb - 1.0) << oursDb << " dB against " << theirsDb << " dB";
  }
}
