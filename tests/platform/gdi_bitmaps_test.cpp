// Handles, palettes, DIB sections, device bitmaps, DCs and GetDIBits.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "gdi_support.h"
#include "platform/gdi/Gdi.h"

namespace {
// Asks twice: a call with no buffer answers the palette's entry count, which sizes the vector, and
// the second call fills it. A refused handle answers 0 and so gives an empty vector.
std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
  std::vector<PALETTEENTRY> entries(GetPaletteEntries(palette, 0, 0, nullptr));
  GetPaletteEntries(palette, 0, UINT(entries.size()), entries.data());
  return entries;
}

// Packs the entry as 0xRRGGBB, the form the expected values here use. A COLORREF has red in the
// low byte instead, so the two must not be mixed. peFlags is dropped.
std::uint32_t EntryRgb(const PALETTEENTRY& e) { return e.peRed << 16 | e.peGreen << 8 | e.peBlue; }

// Takes 0xRRGGBB colours and builds the variable-length LOGPALETTE in a MAXLOGPALETTE, whose array
// must have room for them, as the loop checks no bound. The caller deletes the palette.
HPALETTE MakePalette(const std::vector<std::uint32_t>& colors) {
  MAXLOGPALETTE lp{0x300, WORD(colors.size()), {}};
  for (size_t i = 0; i < colors.size(); ++i)
    lp.palPalEntry[i] = {BYTE(colors[i] >> 16), BYTE(colors[i] >> 8), BYTE(colors[i]), 0};
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
}

// GetDIBits of a whole bitmap into a layout; answers the values and the table.
struct Fetched {
  // What GetDIBits returned: the number of scan lines copied, 0 on refusal.
  Integer lines = 0;
  // Pixels as stored in the requested layout: table indices up to 8 bits, colours at 24 and 32.
  std::vector<std::uint32_t> values;
  // The whole table of 2^bpp slots as 0xRRGGBB, unused slots included; stays empty above 8 bits.
  std::vector<std::uint32_t> table;
  // biClrUsed as GetDIBits left it in the header; 0 stands for a full table.
  DWORD clrUsed = 0;
};

// Runs GetDIBits into a plain buffer, then copies that buffer into a fresh DIB section of equal
// size, depth and direction, so that Values can decode it. The table is taken from the header
// structure, since the section is made without one.
Fetched Fetch(HBITMAP bitmap, Integer bpp, bool topDown = false) {
  BITMAP bm{};
  GetObject(bitmap, sizeof(bm), &bm);
  MAXBITMAPINFO info{};
  // A negative height asks for top-down rows. The size must equal the bitmap's own, because a
  // header of another width is refused.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, topDown ? -bm.bmHeight : bm.bmHeight, 1,
                    WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
  // DIB rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes. Int64 keeps the product from overflowing.
  const Int64 stride = ((Int64(bm.bmWidth) * bpp + 31) / 32) * 4;
  std::vector<Byte> bits(size_t(stride * bm.bmHeight));
  Fetched f;
  f.lines = GetDIBits(nullptr, bitmap, 0, UINT(bm.bmHeight), bits.data(),
                      reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  f.clrUsed = info.bmiHeader.biClrUsed;
  if (bpp <= 8)
    for (int i = 0; i < (1 << bpp); ++i)
      f.table.push_back(info.bmiColors[i].rgbRed << 16 | info.bmiColors[i].rgbGreen << 8 |
                        info.bmiColors[i].rgbBlue);
  // Put the rows into a DIB section of the same layout to read them back.
  HBITMAP copy = MakeDib(bm.bmWidth, bm.bmHeight, bpp, {}, topDown);
  // A raw copy works only because the section has the same stride and row order as the buffer;
  // changing one layout without the other would scramble the rows.
  std::memcpy(DIBSectionBits(copy), bits.data(), bits.size());
  f.values = Values(copy);
  DeleteObject(copy);
  return f;
}
}  // namespace

TEST(GdiObjects, DescriptionsHaveTheWindowsSizes) {
  HBITMAP dib = MakeDib(10, 7, 8, {0xFF0000, 0x00FF00});
  HBITMAP ddb = CreateBitmap(10, 7, 1, 32, nullptr);
  ASSERT_TRUE(dib && ddb);
  DIBSECTION ds{};
  // 84 is the 32-bit DIBSECTION: BITMAP 24, header 40, three masks 12, section handle 4 and offset
  // 4.
  EXPECT_EQ(GetObject(dib, sizeof(ds), &ds), 84);
  EXPECT_EQ(ds.dsBmih.biSize, 40u);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 2u);
  // 10 pixels of 8 bits need 10 bytes, padded to the next multiple of 4.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
  EXPECT_NE(ds.dsBm.bmBits, 0u);
  EXPECT_EQ(GetObject(dib, sizeof(BITMAP), &ds), 24) << "a BITMAP-sized buffer gets a BITMAP";
  // A device bitmap has no DIB part, so even a larger buffer receives just the 24 bytes of a
  // BITMAP. This overwrites ds.dsBm.
  EXPECT_EQ(GetObject(ddb, sizeof(ds), &ds), 24);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(ds.dsBm.bmBits, 0u);
  // Without a buffer the call answers the size it would need.
  EXPECT_EQ(GetObject(dib, 0, nullptr), 84);
  EXPECT_EQ(GetObjectType(dib), OBJ_BITMAP);
  EXPECT_NE(DIBSectionBits(dib), nullptr);
  EXPECT_EQ(DIBSectionBits(ddb), nullptr);

  // The rows of the DIB section selected into a DC, as GetObject describes
  // the section: bottom-up rows start at the last stored one.
  HDC dc = CreateCompatibleDC(nullptr);
  SectionRows rows;
  EXPECT_FALSE(SelectedSectionRows(dc, rows)) << "a new DC's 1 x 1 bitmap";
  const HGDIOBJ old = SelectObject(dc, dib);
  ASSERT_TRUE(SelectedSectionRows(dc, rows));
  // Filled again because the device bitmap's description replaced dsBm above.
  GetObject(dib, sizeof(ds), &ds);
  auto* bits = static_cast<Byte*>(DIBSectionBits(dib));
  EXPECT_EQ(rows.width, ds.dsBm.bmWidth);
  EXPECT_EQ(rows.height, ds.dsBm.bmHeight);
  EXPECT_EQ(rows.bitCount, ds.dsBmih.biBitCount);
  EXPECT_EQ(rows.compression, ds.dsBmih.biCompression);
  ASSERT_GT(ds.dsBmih.biHeight, 0);
  // With 7 rows of 12 bytes the top row lies 72 bytes into the bits, and each step down the
  // picture goes back 12 bytes.
  EXPECT_EQ(rows.top, bits + (ds.dsBm.bmHeight - 1) * Int64(ds.dsBm.bmWidthBytes));
  EXPECT_EQ(rows.step, -Int64(ds.dsBm.bmWidthBytes));
  HBITMAP down = MakeDib(5, 3, 32, {}, true);
  SelectObject(dc, down);
  ASSERT_TRUE(SelectedSectionRows(dc, rows));
  EXPECT_EQ(rows.top, static_cast<Byte*>(DIBSectionBits(down))) << "top-down rows start at the first";
  // 5 pixels of 32 bits make 20 bytes, positive because the rows are stored from the top.
  EXPECT_EQ(rows.step, 20);
  EXPECT_EQ(rows.bitCount, 32);
  // Also takes the top-down section out of the DC, without which its DeleteObject below would
  // fail.
  SelectObject(dc, ddb);
  EXPECT_FALSE(SelectedSectionRows(dc, rows)) << "a device bitmap";
  EXPECT_FALSE(SelectedSectionRows(reinterpret_cast<HDC>(dib), rows)) << "no DC";
  DeleteObject(down);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  DeleteObject(ddb);
}

TEST(GdiObjects, WrongHandlesAreDetected) {
  HBITMAP dib = MakeDib(2, 2, 24);
  HPALETTE palette = MakePalette({0x123456});
  ASSERT_TRUE(DeleteObject(dib));
  DIBSECTION ds{};
  // Cleared first, so that the error read afterwards must come from the GetObject call.
  SetLastError(0);
  EXPECT_EQ(GetObject(dib, sizeof(ds), &ds), 0) << "a deleted bitmap";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The address of a local variable serves as a handle that no create call returned; the lookup
  // has to refuse it.
  int notAnObject = 0;
  EXPECT_EQ(GetObject(reinterpret_cast<HGDIOBJ>(&notAnObject), sizeof(ds), &ds), 0);
  EXPECT_EQ(DIBSectionBits(reinterpret_cast<HBITMAP>(palette)), nullptr) << "a palette is no bitmap";
  EXPECT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(dib), 0, 0, nullptr), 0u);
  EXPECT_FALSE(DeleteObject(dib)) << "twice";
  EXPECT_FALSE(DeleteObject(nullptr));
  DeleteObject(palette);

  // A handle that this thread has just found is refused once it is deleted,
  // here or on another thread.
  for (bool elsewhere : {false, true}) {
    // A new bitmap for each round; the successful GetObject that follows is what makes this thread
    // know the handle before it is deleted.
    HBITMAP found = MakeDib(2, 2, 24);
    ASSERT_EQ(GetObject(found, sizeof(ds), &ds), 84);
    // join() returns after the other thread's deletion is complete, so the lookup below cannot run
    // ahead of it.
    if (elsewhere)
      std::thread([found] { DeleteObject(found); }).join();
    else
      DeleteObject(found);
    SetLastError(0);
    EXPECT_EQ(GetObject(found, sizeof(ds), &ds), 0) << elsewhere;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << elsewhere;
  }
}

TEST(GdiObjects, SelectedObjectsStayAlive) {
  HBITMAP bitmap = MakeDib(4, 4, 24);
  HPALETTE palette = MakePalette({1, 2, 3});
  HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
  // SelectObject answers the previous object, here the bitmap the DC was created with.
  HGDIOBJ stock = SelectObject(first, bitmap);
  ASSERT_NE(stock, nullptr) << "the DC's own 1 x 1 bitmap comes back";
  BITMAP bm{};
  GetObject(stock, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // The refusal leaves the bitmap in the first DC, so the deletion on the next line must fail as
  // well.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap lives in one DC at a time";
  EXPECT_FALSE(DeleteObject(bitmap));
  SelectPalette(first, palette, FALSE);
  EXPECT_FALSE(DeleteObject(palette));
  // Deleting the DC releases both the bitmap and the palette, after which the same DeleteObject
  // calls succeed.
  DeleteDC(first);
  EXPECT_TRUE(DeleteObject(bitmap)) << "freed with its DC";
  EXPECT_TRUE(DeleteObject(palette));
  // Deletion of a stock object reports success but has no effect: GetObject still describes the
  // bitmap on the next line.
  EXPECT_TRUE(DeleteObject(stock)) << "stock objects stay";
  EXPECT_EQ(GetObject(stock, sizeof(bm), &bm), 24);
  DeleteDC(second);
}

TEST(GdiObjects, LastErrorIsPerThreadAndHasTexts) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  // Starts at 1 so that the 0 seen later can only have been read by the new thread.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  char text[256];
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_HANDLE,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof(text), nullptr),
            0u);
  EXPECT_STREQ(text, "The handle is invalid.\r\n");
  // Eight bytes hold seven characters and the terminator. The text is cut to fit and the call
  // answers 7, the length without the terminator.
  char small[8];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_HANDLE, 0, small,
                           sizeof(small), nullptr),
            7u);
  EXPECT_STREQ(small, "The han");
  // A code without a message text answers 0.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 123456, 0, text, sizeof(text), nullptr), 0u);
}

TEST(GdiPalettes, StockAndHalftonePalettes) {
  HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  const std::vector<PALETTEENTRY> statics = Entries(stock);
  ASSERT_EQ(statics.size(), 20u);
  // The 20 static colours as 0xRRGGBB. Their order matters: the halftone palette below splits them
  // into a first and a last ten.
  const std::uint32_t expected[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4,
                                      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                                      0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(EntryRgb(statics[i]), expected[i]) << i;
    EXPECT_EQ(statics[i].peFlags, 0);
  }
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(Entries(stock).size(), 20u) << "deleting the stock palette does nothing";

  HPALETTE halftone = CreateHalftonePalette(nullptr);
  const std::vector<PALETTEENTRY> h = Entries(halftone);
  ASSERT_EQ(h.size(), 256u);
  // Static colours 0 to 9 sit at the start of the halftone palette and 10 to 19 at its end, from
  // index 246.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(EntryRgb(h[i]), expected[i]);
    EXPECT_EQ(EntryRgb(h[246 + i]), expected[10 + i]);
  }
  struct Cube { int r, g, b; };
  // Indices 10 to 225 are a 6 x 6 x 6 cube with levels 51 apart, blue running fastest. Cube (2, 3,
  // 4) is at 10 + 72 + 18 + 4 = 104 and holds (102, 153, 204).
  for (Cube c : {Cube{0, 0, 0}, Cube{1, 0, 0}, Cube{0, 1, 0}, Cube{0, 0, 1}, Cube{5, 5, 5}, Cube{2, 3, 4}})
    EXPECT_EQ(EntryRgb(h[10 + 36 * c.r + 6 * c.g + c.b]),
              std::uint32_t(51 * c.r << 16 | 51 * c.g << 8 | 51 * c.b));
  // The 20 slots between cube and last static colours are greys, each brighter than the one before
  // and strictly between black and white.
  for (int i = 226; i < 246; ++i) {
    const PALETTEENTRY& e = h[i];
    EXPECT_TRUE(e.peRed == e.peGreen && e.peGreen == e.peBlue) << i;
    EXPECT_GT(e.peRed, i == 226 ? 0 : h[i - 1].peRed) << "greys rise evenly";
    EXPECT_LT(e.peRed, 255);
  }
  DeleteObject(halftone);
}

TEST(GdiPalettes, EntriesAreCopiedWithinTheirRange) {
  HPALETTE p = MakePalette({0x010203, 0x040506, 0x070809});
  PALETTEENTRY out[4] = {};
  // Ten entries are asked for from index 1, but two remain, and the answer is the number copied.
  EXPECT_EQ(GetPaletteEntries(p, 1, 10, out), 2u);
  EXPECT_EQ(EntryRgb(out[0]), 0x040506u);
  EXPECT_EQ(EntryRgb(out[1]), 0x070809u);
  // A start equal to the entry count is just past the end and copies nothing.
  EXPECT_EQ(GetPaletteEntries(p, 3, 1, out), 0u);
  const PALETTEENTRY red{255, 0, 0, PC_NOCOLLAPSE};
  // One slot is left from index 2, so one entry is read although the count says five; the source
  // here is a single entry.
  EXPECT_EQ(SetPaletteEntries(p, 2, 5, &red), 1u);
  EXPECT_EQ(EntryRgb(Entries(p)[2]), 0xFF0000u);
  EXPECT_EQ(Entries(p)[2].peFlags, PC_NOCOLLAPSE);
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(250, 10, 10)), 2u);
  DeleteObject(p);
  HPALETTE twins = MakePalette({0x808080, 0x101010, 0x101010, 0x000000});
  EXPECT_EQ(GetNearestPaletteIndex(twins, RGB(0x12, 0x10, 0x10)), 1u) << "the lower of two equals";
  DeleteObject(twins);

  struct Bad { WORD version; WORD count; };
  // The version must be 0x300, and counts of 0 and 1025 are refused. lp has room for one entry, so
  // the last case relies on the count being checked before entries are read.
  for (Bad bad : {Bad{0x200, 1}, Bad{0x300, 0}, Bad{0x300, 1025}}) {
    LOGPALETTE lp{bad.version, bad.count, {}};
    EXPECT_EQ(CreatePalette(&lp), nullptr) << bad.version << " " << bad.count;
  }
}

TEST(GdiBitmaps, DibSectionsOfEveryLayout) {
  struct Case {
    Integer bpp;
    std::vector<DWORD> masks;
    Integer stride;  // for width 5
  };
  // Strides for 5 pixels, padded to 4 bytes: 5 bits and 20 bits give 4, 40 bits give 8, 80 give
  // 12, 120 give 16, 160 give 20.
  const Case cases[] = {{1, {}, 4},  {4, {}, 4},  {8, {}, 8}, {16, {}, 12},
                        {16, {0xF800, 0x07E0, 0x001F}, 12}, {24, {}, 16}, {32, {}, 20}};
  for (const Case& c : cases) {
    HBITMAP b = MakeDib(5, 3, c.bpp, {}, false, c.masks);
    ASSERT_NE(b, nullptr) << c.bpp;
    DIBSECTION ds{};
    GetObject(b, sizeof(ds), &ds);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride) << c.bpp;
    EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(c.stride * 3)) << c.bpp;
    // No table was passed, and the section then reports the full 2^bpp entries.
    if (c.bpp <= 8) {
      EXPECT_EQ(ds.dsBmih.biClrUsed, DWORD(1 << c.bpp));
    }
    if (!c.masks.empty()) {
      EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    }
    for (std::uint32_t v : Values(b)) EXPECT_EQ(v, 0u) << "pixels start at 0";
    DeleteObject(b);
  }
}

TEST(GdiBitmaps, BadLayoutsAndHugeSizesAreRefused) {
  struct Bad {
    const char* what;
    Integer width, height, bpp;
    std::vector<DWORD> masks;
  };
  // The masks of a 16-bit layout may not share bits: 0xF800 and 0x0FE0 both contain 0x0800. With
  // 24 bits masks are not accepted at all.
  const Bad cases[] = {
      {"zero width", 0, 5, 24, {}},
      {"zero height", 5, 0, 24, {}},
      {"bit count 3", 5, 5, 3, {}},
      {"masks on 24 bits", 5, 5, 24, {0xFF0000, 0xFF00, 0xFF}},
      {"overlapping masks", 5, 5, 16, {0xF800, 0x0FE0, 0x001F}},
      {"gapped mask", 5, 5, 16, {0xF400, 0x07E0, 0x001F}},
  };
  for (const Bad& c : cases) EXPECT_EQ(MakeDib(c.width, c.height, c.bpp, {}, false, c.masks), nullptr) << c.what;
  SetLastError(0);
  // 16384 x 16385 is 2^28 + 16384 pixels. The limit counts pixels, not bytes, as 1 bit per pixel
  // is refused too.
  EXPECT_EQ(MakeDib(16384, 16385, 1), nullptr) << "above 2^28 pixels";
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateBitmap(16385, 16384, 1, 32, nullptr), nullptr);
  // One bit per pixel keeps the largest accepted size at 32 MiB of pixel data.
  HBITMAP limit = MakeDib(16384, 16384, 1);
  EXPECT_NE(limit, nullptr) << "2^28 pixels exactly";
  DeleteObject(limit);
}

TEST(GdiBitmaps, CompatibleBitmapsFollowTheSelectedBitmap) {
  HDC screen = GetDC(nullptr);
  HBITMAP device = CreateCompatibleBitmap(screen, 3, 2);
  BITMAP bm{};
  EXPECT_EQ(GetObject(device, sizeof(DIBSECTION), &bm), 24);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HDC memory = CreateCompatibleDC(screen);
  // Must come before a bitmap is selected into the memory DC, as the result follows whatever the
  // DC holds at that moment.
  HBITMAP mono = CreateCompatibleBitmap(memory, 3, 2);
  GetObject(mono, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1) << "a fresh memory DC holds a monochrome bitmap";
  HBITMAP dib = MakeDib(2, 2, 4, {0x112233, 0x445566});
  HGDIOBJ old = SelectObject(memory, dib);
  // With a DIB section selected the result is a DIB section too, taking over depth and table but
  // not the size.
  HBITMAP like = CreateCompatibleBitmap(memory, 5, 5);
  DIBSECTION ds{};
  ASSERT_EQ(GetObject(like, sizeof(ds), &ds), 84);
  EXPECT_EQ(ds.dsBmih.biBitCount, 4);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 2u);
  // A zero width gives a 1 x 1 monochrome bitmap rather than a failure.
  HBITMAP empty = CreateCompatibleBitmap(memory, 0, 7);
  GetObject(empty, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (HBITMAP b : {device, mono, dib, like}) DeleteObject(b);
}

TEST(GdiBitmaps, ScreenFactsFollowTheSetting) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES), 24);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  // The setting is process-wide state and the DC obtained earlier follows it at once, so
  // capabilities are not fixed when the DC is made.
  SetScreenBitsPerPixel(8);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  // Back to 24 bits, the depth expected at the start; otherwise later tests in this process would
  // see a palette screen.
  SetScreenBitsPerPixel(24);
  ReleaseDC(nullptr, screen);
}

TEST(GdiDIBits, OwnDepthGivesOwnTableAndIndices) {
  struct Case {
    Integer bpp;
    std::vector<std::uint32_t> table;
  };
  // Tables of 2 of 2, 5 of 16 and 6 of 256 entries cover full and partly used ones. The 8-bit
  // table starts with two equal blacks, so matching by colour would turn index 1 into 0.
  const Case cases[] = {
      {1, {0xFF0000, 0x0000FF}},
      {4, {0x101010, 0x202020, 0x303030, 0x404040, 0x505050}},
      {8, {0x000000, 0x000000, 0xFFFFFF, 0x808080, 0x123456, 0xABCDEF}},
  };
  for (const Case& c : cases) {
    HBITMAP b = MakeDib(9, 4, c.bpp, c.table);
    std::vector<std::uint32_t> values;
    // The remainder keeps each index inside the used part of the table.
    for (int i = 0; i < 36; ++i) values.push_back(std::uint32_t(i * 7) % c.table.size());
    SetValues(b, values);
    const Fetched f = Fetch(b, c.bpp);
    EXPECT_EQ(f.lines, 4);
    EXPECT_EQ(f.values, values) << c.bpp << " bits: indices unchanged (duplicates included)";
    for (size_t i = 0; i < c.table.size(); ++i) EXPECT_EQ(f.table[i], c.table[i]) << c.bpp;
    for (size_t i = c.table.size(); i < f.table.size(); ++i) EXPECT_EQ(f.table[i], 0u);
    // A full table is reported as 0: two entries at 1 bit give 0, five entries at 4 bits give 5.
    EXPECT_EQ(f.clrUsed, c.table.size() < (1u << c.bpp) ? c.table.size() : 0u);
    EXPECT_EQ(Fetch(b, c.bpp, true).values, values) << "top-down output too";
    DeleteObject(b);
  }
}

TEST(GdiDIBits, OtherDepthsConvertByTheirRules) {
  // Source colours: black, white and red (each twice in the halftone table,
  // so the lower index wins), a colour next to cube entry (51, 102, 153),
  // and mid grey (static colour 12; nearer to white than to black).
  HBITMAP rgb = MakeDib(5, 1, 24);
  SetValues(rgb, {0x000000, 0xFFFFFF, 0xFF0000, 0x346699, 0x808080});
  struct Case {
    Integer bpp;
    std::vector<std::uint32_t> values;
  };
  // At 8 bits white is 10 + 180 + 30 + 5 = 225, ahead of its twin at 255, red is 190 ahead of 249,
  // and grey is 246 + 2 = 248. At 1 bit grey 128 lies 127 from white and 128 from black, so it
  // becomes 1.
  const Case cases[] = {
      {24, {0x000000, 0xFFFFFF, 0xFF0000, 0x346699, 0x808080}},
      {32, {0x000000, 0xFFFFFF, 0xFF0000, 0x346699, 0x808080}},
      {8, {0, 225, 190, 10 + 36 * 1 + 6 * 2 + 3, 248}},
      {4, {0, 15, 9, 6, 8}},
      {1, {0, 1, 0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fetch(rgb, c.bpp).values, c.values) << c.bpp << " bits";
  // 8 bits without a table of its own: the halftone table.
  const Fetched f8 = Fetch(rgb, 8);
  HPALETTE halftone = CreateHalftonePalette(nullptr);
  const std::vector<PALETTEENTRY> h = Entries(halftone);
  // The whole table is compared, so the indices above can be read against the halftone palette.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(f8.table[i], EntryRgb(h[i]));
  DeleteObject(halftone);
  EXPECT_EQ(Fetch(rgb, 4).table[9], 0xFF0000u) << "the 16-colour system palette";
  EXPECT_EQ(Fetch(rgb, 1).table[1], 0xFFFFFFu);
  DeleteObject(rgb);

  // An indexed bitmap into 8 bits keeps its own table and indices; into 24
  // bits it goes through its table.
  HBITMAP four = MakeDib(3, 1, 4, {0x00FF00, 0xFF00FF, 0x0000FF});
  SetValues(four, {2, 0, 1});
  // Copying indices instead of matching colours is what keeps 2, 0, 1; the three used entries move
  // into the larger table.
  const Fetched to8 = Fetch(four, 8);
  EXPECT_EQ(to8.values, (std::vector<std::uint32_t>{2, 0, 1}));
  EXPECT_EQ(to8.table[0], 0x00FF00u);
  EXPECT_EQ(to8.clrUsed, 3u);
  EXPECT_EQ(Fetch(four, 24).values, (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0xFF00FF}));
  DeleteObject(four);
}

TEST(GdiDIBits, DeviceBitmapsAndRowRanges) {
  // A monochrome device bitmap from top-down rows padded to 16 bits.
  const Byte rows[4] = {0xA0, 0x00, 0x40, 0x00};  // 1 0 1 / 0 1 0
  HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
  EXPECT_EQ(Fetch(mono, 8).values, (std::vector<std::uint32_t>{1, 0, 1, 0, 1, 0}));
  // Bits of a monochrome device bitmap count as black for 0 and white for 1.
  EXPECT_EQ(Fetch(mono, 24).values, (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}));
  DeleteObject(mono);

  HBITMAP dib = MakeDib(2, 3, 8, {0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555});
  SetValues(dib, {0, 1, 2, 3, 4, 5});
  MAXBITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 3, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  Byte bits[4 * 3];
  // The fill value is not an index in this bitmap, so bytes left untouched can be told from copied
  // ones.
  std::memset(bits, 0xEE, sizeof(bits));
  // Scan line 1 counted from the bottom is the middle row.
  EXPECT_EQ(GetDIBits(nullptr, dib, 1, 5, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(bits[0], 2);
  EXPECT_EQ(bits[4], 0);
  EXPECT_EQ(bits[8], 0xEE) << "nothing beyond the lines copied";
  EXPECT_EQ(GetDIBits(nullptr, dib, 3, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  info.bmiHeader.biWidth = 3;
  EXPECT_EQ(GetDIBits(nullptr, dib, 0, 3, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0)
      << "a header of another width";
  // A bit count of 0 with no buffer turns the call into a query that fills in the header: 3 rows
  // of 4 bytes make the 12 for biSizeImage.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_NE(GetDIBits(nullptr, dib, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 2);
  EXPECT_EQ(info.bmiHeader.biBitCount, 8);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 12u);
  DeleteObject(dib);
}

TEST(GdiDIBits, ColorTablesThroughTheSelectedBitmap) {
  HBITMAP dib = MakeDib(2, 2, 8, {0x102030, 0x405060, 0x708090});
  HDC dc = CreateCompatibleDC(nullptr);
  RGBQUAD table[8] = {};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 8, table), 0u) << "the DC's own monochrome bitmap is no DIB";
  SelectObject(dc, dib);
  // Three colours were given, so two remain from index 1 although the table has eight bits of
  // index range.
  EXPECT_EQ(GetDIBColorTable(dc, 1, 8, table), 2u);
  EXPECT_EQ(table[0].rgbRed, 0x40);
  // RGBQUAD stores blue first, then green and red, unlike PALETTEENTRY.
  const RGBQUAD red{0, 0, 255, 0};
  // Entry 2 is the last one, so a single entry is read from the source despite the count of 4.
  EXPECT_EQ(SetDIBColorTable(dc, 2, 4, &red), 1u);
  // The pixels still hold index 0, whose colour did not change; after they are set to 2 they show
  // the new red.
  EXPECT_EQ(Fetch(dib, 24).values[0], 0x102030u);
  SetValues(dib, {2, 2, 2, 2});
  EXPECT_EQ(Fetch(dib, 24).values[0], 0xFF0000u);
  // The DC goes first, since a bitmap that is still selected cannot be deleted.
  DeleteDC(dc);
  DeleteObject(dib);
}
