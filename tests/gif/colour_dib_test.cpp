/*
 * Checks how bitmap rows are written and read through device-independent bitmap memory. A
 * TDIBWriter is built for a target, a format and a size; the first RowAddress call creates the
 * header and pixel blocks, the caller fills rows through the pointers, and StoreIntoBitmap hands
 * the result to the target. Until that last call the target must stay as it was. TDIBReader goes
 * the other way and converts its source bitmap in place before giving out rows.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gif/DIB.h"
#include "gif/GIFErrors.h"
#include "gif/Octree.h"
#include "tests/gif/colour_support.h"

using namespace colourtest;

namespace {

// Reads four bytes, lowest first, so the offset needs no alignment. The casts come before the
// shifts because a Byte promotes to int, and a top byte of 128 or more shifted by 24 would not fit
// there.
Cardinal Get32(const std::vector<Byte>& block, size_t at) {
  return Cardinal(block[at]) | Cardinal(block[at + 1]) << 8 | Cardinal(block[at + 2]) << 16 |
         Cardinal(block[at + 3]) << 24;
}
Word Get16(const std::vector<Byte>& block, size_t at) { return Word(block[at] | block[at + 1] << 8); }

}  // namespace

// The header, the colour table (one entry per palette entry, 256 black ones
// without a palette) and the table the delivered bitmap carries.
TEST(DIBWriter, HeaderAndColourTableLayout) {
  // Holds 216 entries despite its name, as many as the web-safe cube, so only the colours tell the
  // two palettes apart. Flags of 4 show that the fourth byte of a table entry is written as 0 and
  // not copied.
  std::vector<PALETTEENTRY> twoHundred(216);
  for (size_t i = 0; i < twoHundred.size(); ++i) twoHundred[i] = PALETTEENTRY{Byte(i), Byte(2 * i), 7, 4};
  struct Case {
    const char* name;
    TPixelFormat format;
    HPALETTE palette;
    Integer bits, used, important;
  };
  PaletteOwner cube{MakeWebSafePalette()}, custom{MakePalette(twoHundred)};
  const Case cases[] = {{"8-bit without palette", pf8bit, nullptr, 8, 256, 0},
                        {"8-bit, web-safe cube", pf8bit, cube.handle, 8, 216, 216},
                        {"8-bit, own colours", pf8bit, custom.handle, 8, 216, 216},
                        {"24-bit", pf24bit, cube.handle, 24, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap target;
    TDIBWriter writer(target, c.format, 7, 3, c.palette);
    EXPECT_TRUE(writer.HeaderBlock().empty());  // nothing is taken before the first row
    writer.RowAddress(0);
    const std::vector<Byte>& h = writer.HeaderBlock();
    // With a table the block is 40 + 4 x 256 = 1064 bytes without a palette and 40 + 4 x 216 = 904
    // with one; for 24-bit it is the bare 40.
    ASSERT_EQ(h.size(), size_t(40 + 4 * (c.bits == 8 ? c.used : 0)));
    EXPECT_EQ(Get32(h, 0), 40u);
    EXPECT_EQ(Get32(h, 4), 7u);
    EXPECT_EQ(Get32(h, 8), 3u);  // positive: bottom-up
    EXPECT_EQ(Get16(h, 12), 1);
    EXPECT_EQ(Get16(h, 14), c.bits);
    // These are compression, image size and the two resolutions. Zero compression means plain RGB,
    // for which the image size may be left at 0.
    for (size_t at : {16, 20, 24, 28}) EXPECT_EQ(Get32(h, at), 0u) << at;
    EXPECT_EQ(Get32(h, 32), Cardinal(c.used));
    EXPECT_EQ(Get32(h, 36), Cardinal(c.important));
    if (c.palette && c.bits == 8) {
      const auto entries = EntriesOf(c.palette);
      for (size_t i = 0; i < entries.size(); ++i) {
        // Table entries run blue, green, red, reserved, whereas a PALETTEENTRY starts with red.
        const Byte* q = &h[40 + 4 * i];
        EXPECT_EQ((std::array<int, 4>{q[0], q[1], q[2], q[3]}),
                  (std::array<int, 4>{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0}))
            << i;
      }
    } else {
      // For the 24-bit case the header ends at 40, so the range is empty and the check holds
      // trivially.
      EXPECT_TRUE(std::all_of(h.begin() + 40, h.end(), [](Byte b) { return b == 0; }));
    }
    writer.StoreIntoBitmap();
    EXPECT_EQ(target.GetWidth(), 7);
    EXPECT_EQ(target.GetHeight(), 3);
    EXPECT_EQ(target.PixelFormat(), c.format);
    if (c.bits == 8) {
      EXPECT_EQ(ColourTableOf(target).size(), size_t(c.used));
    }
  }
}

TEST(DIBWriter, PaletteOfMoreThan256EntriesGivesTheFirst256) {
  std::vector<PALETTEENTRY> many(300);
  for (size_t i = 0; i < many.size(); ++i) many[i] = PALETTEENTRY{Byte(i), 0, 0, 0};
  LOGPALETTE* header = nullptr;
  // LOGPALETTE declares room for a single entry, so a larger palette needs a raw block: 4 bytes of
  // version and count, then 4 for each of the 300 entries.
  std::vector<Byte> block(4 + 4 * many.size());
  header = reinterpret_cast<LOGPALETTE*>(block.data());
  header->palVersion = 0x300;
  header->palNumEntries = Word(many.size());
  std::copy(many.begin(), many.end(), reinterpret_cast<PALETTEENTRY*>(block.data() + 4));
  PaletteOwner palette{CreatePalette(header)};
  ASSERT_NE(palette.handle, nullptr);
  TBitmap target;
  TDIBWriter writer(target, pf8bit, 2, 2, palette.handle);
  writer.RowAddress(0);
  EXPECT_EQ(writer.HeaderBlock().size(), 40u + 4 * 256);
  EXPECT_EQ(Get32(writer.HeaderBlock(), 32), 256u);
  EXPECT_EQ(Get32(writer.HeaderBlock(), 36), 256u);
}

// Rows are stored bottom-up, padded to 32 bits, and start zeroed; the
// delivered bitmap has the written pixels, top row first.
TEST(DIBWriter, RowOrderPaddingAndDelivery) {
  // rowSize is width times bytes per pixel, rounded up to a multiple of 4: five 24-bit pixels take
  // 15 bytes and get 16, while eight 8-bit pixels need no padding.
  struct Case { TPixelFormat format; Integer width, rowSize; };
  for (const Case& c : {Case{pf24bit, 1, 4}, Case{pf24bit, 5, 16}, Case{pf8bit, 5, 8}, Case{pf8bit, 8, 8}}) {
    SCOPED_TRACE(c.width);
    const Integer height = 3, bytes = c.format == pf8bit ? 1 : 3;
    TBitmap target;
    TDIBWriter writer(target, c.format, c.width, height, nullptr);
    EXPECT_TRUE(writer.PixelBlock().empty());
    Byte* top = static_cast<Byte*>(writer.RowAddress(0));
    ASSERT_EQ(writer.RowSize(), c.rowSize);
    ASSERT_EQ(writer.PixelBlock().size(), size_t(c.rowSize * height));
    EXPECT_TRUE(std::all_of(writer.PixelBlock().begin(), writer.PixelBlock().end(), [](Byte b) { return b == 0; }));
    EXPECT_EQ(top, writer.PixelBlock().data() + c.rowSize * (height - 1));
    EXPECT_EQ(writer.RowAddress(height - 1), writer.PixelBlock().data());
    for (Integer y = 0; y < height; ++y) {
      Byte* row = static_cast<Byte*>(writer.RowAddress(y));
      // Values stay between 1 and 35, so none wraps or equals the zero fill, and the same column
      // differs by 10 from row to row, which exposes swapped rows.
      for (Integer i = 0; i < c.width * bytes; ++i) row[i] = Byte(10 * y + i + 1);
    }
    writer.StoreIntoBitmap();
    for (Integer y = 0; y < height; ++y) {
      const Byte* row = static_cast<const Byte*>(target.ScanLine(y));
      for (Integer i = 0; i < c.width * bytes; ++i) ASSERT_EQ(row[i], Byte(10 * y + i + 1)) << y << "," << i;
    }
  }
}

TEST(DIBWriter, TargetChangesOnlyWhenStored) {
  auto original = BitmapOf({{{1, 2, 3}, {4, 5, 6}}});
  const auto before = PixelsOf(*original);
  {
    TDIBWriter unused(*original, pf8bit, 4, 4, nullptr);
  }
  {
    // The inner scope destroys the writer before the checks, so they also cover its destructor: a
    // written row that was never stored must not reach the target.
    TDIBWriter written(*original, pf8bit, 4, 4, nullptr);
    static_cast<Byte*>(written.RowAddress(1))[0] = 9;
  }
  EXPECT_EQ(original->GetWidth(), 2);
  EXPECT_EQ(original->PixelFormat(), pf24bit);
  EXPECT_EQ(PixelsOf(*original), before);

  TDIBWriter empty(*original, pf24bit, 4, 4, nullptr);
  empty.StoreIntoBitmap();  // no row asked for: nothing to deliver
  EXPECT_EQ(PixelsOf(*original), before);
}

TEST(DIBWriter, RefusesFormatsSizesAndRowsOutsideItsRange) {
  TBitmap target;
  // The size is 0 x 0 here as well, so the expected message also fixes the order of the checks:
  // format first, then dimensions.
  for (TPixelFormat format : {pf1bit, pf4bit, pf15bit, pf16bit, pf32bit, pfDevice, pfCustom})
    ExpectGIFError([&] { TDIBWriter(target, format, 0, 0, nullptr); }, "Unsupported PixelFormat");
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 5}, {5, -1}})
    ExpectGIFError([&] { TDIBWriter(target, pf8bit, w, h, nullptr); }, "Invalid image dimensions");
  // Above 2^28 pixels, refused before any memory is taken.
  EXPECT_THROW(TDIBWriter(target, pf24bit, 1 << 15, (1 << 13) + 1, nullptr), GIFException);
  // No row is asked for, so the pixel block of 3 x 2^28 bytes is never needed.
  TDIBWriter writer(target, pf24bit, 1 << 14, 1 << 14, nullptr);  // exactly 2^28: accepted

  TDIBWriter small(target, pf8bit, 3, 2, nullptr);
  for (Integer row : {-1, 2}) {
    try {
      small.RowAddress(row);
      ADD_FAILURE() << row;
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), "Scan line index out of range");
    }
  }
}

TEST(DIBReader, ConvertsTheBitmapAndHandsOutItsRows) {
  auto source = BitmapOf({{{255, 0, 0}, {0, 0, 255}}, {{0, 255, 0}, {255, 255, 255}}});
  source->SetPixelFormat(pf8bit);
  const auto look = PixelsOf(*source);
  {
    TDIBReader reader(*source, pf24bit);
    // Row 1 is the lower row of the picture, and its second pixel, the white one, starts at byte
    // 3.
    const Byte* bottom = static_cast<const Byte*>(reader.RowAddress(1));
    EXPECT_EQ((std::array<int, 3>{bottom[3], bottom[4], bottom[5]}), (std::array<int, 3>{255, 255, 255}));
    EXPECT_THROW(reader.RowAddress(2), EInvalidGraphicOperation);
  }
  // The conversion outlasts the reader: the source stays 24-bit, with the same colours as before.
  EXPECT_EQ(source->PixelFormat(), pf24bit);
  EXPECT_EQ(PixelsOf(*source), look);
}

// Swaps red and blue and clears the fourth byte, so 1, 2, 3, 4 becomes 3, 2, 1, 0. The third entry
// lies past the count of 2 and must stay untouched; a count of zero or less changes nothing.
TEST(DIBWriter, PaletteEntriesBecomeQuadsInPlace) {
  Byte entries[] = {1, 2, 3, 4, 10, 20, 30, 40, 7, 7, 7, 7};
  PaletteToQuads(entries, 2);
  EXPECT_EQ(std::vector<int>(entries, entries + 12), (std::vector<int>{3, 2, 1, 0, 30, 20, 10, 0, 7, 7, 7, 7}));
  PaletteToQuads(entries, 0);
  PaletteToQuads(entries, -4);
  EXPECT_EQ(entries[0], 3);
}
