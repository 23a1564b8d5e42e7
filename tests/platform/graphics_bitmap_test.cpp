// TBitmap: size, pixel formats, rows, palettes, copies and the BMP format,
// checked against ImageMagick where it reads or writes BMP files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gdi_support.h"
#include "platform/graphics/Graphics.h"

namespace {
// The colour of every pixel as 0xRRGGBB, top row first.
std::vector<std::uint32_t> Pixels(TBitmap& b) { return Colors(b.Canvas()->Handle(), b.Width(), b.Height()); }

// A bitmap of the given format whose pixel (x, y) has colors[(x + 3y) % n].
std::unique_ptr<TBitmap> Pattern(TPixelFormat format, Integer w, Integer h,
                                 const std::vector<std::uint32_t>& colors) {
  // An empty colour list would divide by zero in the modulo below. The format is set before the
  // size, so the pixels are made in that format from the start.
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  // With eight colours row 1 starts at index 3, so rows differ. With three colours 3y % 3 is 0 and
  // all rows are alike.
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) b->Canvas()->SetPixels(x, y, TColor(Ref(colors[(x + 3 * y) % colors.size()])));
  return b;
}

// Each channel is 0 or 255, so the colours come through a cut to 5 or 6 bits a channel unchanged.
// That makes exact comparison possible across formats.
const std::vector<std::uint32_t> kPrimaries = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                               0xFFFF00, 0x00FFFF, 0xFF00FF};

// An empty bitmap gives an empty vector here, not a file with bare headers.
std::vector<Byte> Saved(TBitmap& b) {
  TMemoryStream s;
  b.SaveToStream(s);
  return s.Bytes();
}

// Exceptions from the loader pass through to the caller, which the tests of damaged files depend
// on.
void Load(TBitmap& b, const std::vector<Byte>& bytes) {
  TMemoryStream s(bytes);
  b.LoadFromStream(s);
}

// Reads four bytes, lowest first: 36 04 00 00 gives 0x436 = 1078. The top byte is widened to DWORD
// before its shift, since a byte of 0x80 or more would otherwise move into the sign bit of an int.
// The index is unchecked, so at + 3 must lie inside the data.
DWORD Dword(const std::vector<Byte>& d, size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | DWORD(d[at + 3]) << 24; }
}  // namespace

TEST(TBitmap, NewBitmapsAreWhiteAndResizingKeepsTheTopLeft) {
  for (TPixelFormat f : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(f);
    // The height is still 0, so there is no pixel to hold and no handle yet; the format must be
    // remembered until SetHeight makes the bitmap.
    b.SetWidth(4);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Handle(), nullptr);
    b.SetHeight(3);
    ASSERT_NE(b.Handle(), nullptr) << int(f);
    EXPECT_EQ(b.PixelFormat(), f);
    for (std::uint32_t c : Pixels(b)) EXPECT_EQ(c, 0xFFFFFFu) << int(f);
    // Marks two opposite corners of the 4 x 3 picture, to show after resizing that rows and
    // columns both kept their places.
    b.Canvas()->SetPixels(0, 0, clBlack);
    b.Canvas()->SetPixels(3, 2, clBlack);
    b.SetSize(6, 5);
    EXPECT_EQ(b.PixelFormat(), f);
    const std::vector<std::uint32_t> grown = Pixels(b);
    EXPECT_EQ(grown[0], 0u) << int(f);
    // The old pixel (3, 2) in rows that are now 6 wide: 2 * 6 + 3 = 15.
    EXPECT_EQ(grown[2 * 6 + 3], 0u) << int(f);
    // Index 29 is pixel (5, 4), the last of 30 and outside the old 4 x 3 area.
    EXPECT_EQ(grown[4 * 6 + 5], 0xFFFFFFu) << int(f) << " new parts are white";
    b.SetSize(1, 1);
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{0})) << int(f);
  }
}

TEST(TBitmap, PixelFormatChangesKeepTheLook) {
  auto b = Pattern(pf24bit, 8, 3, kPrimaries);
  const std::vector<std::uint32_t> look = Pixels(*b);
  // The same bitmap goes through the whole chain, so a colour lost in one step would show in the
  // steps after it. The chain ends at 24 bits, which gives the 1-bit step full colours to start
  // from.
  for (TPixelFormat f : {pf32bit, pfDevice, pf8bit, pf4bit, pf15bit, pf16bit, pf24bit}) {
    b->SetPixelFormat(f);
    EXPECT_EQ(b->PixelFormat(), f);
    EXPECT_EQ(Pixels(*b), look) << int(f) << ": the primaries are in every table";
  }
  // This comes last because two colours cannot hold the picture. The check leaves open which
  // primaries turn black and which white.
  b->SetPixelFormat(pf1bit);
  for (std::uint32_t c : Pixels(*b)) EXPECT_TRUE(c == 0 || c == 0xFFFFFF);
  EXPECT_THROW(b->SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(TBitmap, IndexedBitmapsKeepTheirColours) {
  // An 8-bit bitmap with its own table goes to 24 bits and back to the same
  // table and indices; a 4-bit one goes to 8 bits with its indices.
  const std::vector<std::uint32_t> table = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  TBitmap b;
  // The DIB is handed over to the bitmap, so the test does not delete it.
  b.SetHandle(MakeDib(5, 2, 8, table));
  SetValues(b.Handle(), {0, 1, 2, 3, 0, 3, 3, 2, 1, 0});
  const std::vector<std::uint32_t> values = Values(b.Handle());
  b.SetPixelFormat(pf24bit);
  // Raw indices are compared next, not colours: a newly built table could show the same colours
  // under other indices and still pass a comparison of pixels.
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(Values(b.Handle()), values);
  PALETTEENTRY e[8];
  // There is room for eight entries but four are expected; a palette padded to 256 would fill all
  // eight.
  EXPECT_EQ(GetPaletteEntries(b.Palette(), 0, 8, e), 4u);
  EXPECT_EQ(e[3].peRed, 0xA0);

  TBitmap four;
  four.SetHandle(MakeDib(3, 1, 4, {0x00FF00, 0x0000FF}));
  SetValues(four.Handle(), {1, 0, 1});
  four.SetPixelFormat(pf8bit);
  EXPECT_EQ(Values(four.Handle()), (std::vector<std::uint32_t>{1, 0, 1}));
  // With a null buffer GetPaletteEntries returns the palette's size, so this shows that going to 8
  // bits did not add entries to the table of two.
  EXPECT_EQ(GetPaletteEntries(four.Palette(), 0, 0, nullptr), 2u);
}

TEST(TBitmap, ScanLinesAreTheBitmapsOwnRows) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 4);
  auto* top = static_cast<Byte*>(b.ScanLine(0));
  auto* next = static_cast<Byte*>(b.ScanLine(1));
  // Three pixels take 9 bytes, padded to a multiple of four: 12. The bottom row comes first in
  // memory, so the top row has the higher address and the difference is positive.
  EXPECT_EQ(top - next, 12) << "rows bottom-up, 12 bytes each";
  // The last row, 3, is the one at the very start of the pixel memory.
  EXPECT_EQ(b.ScanLine(3), DIBSectionBits(b.Handle()));
  // Writes straight into the pixel memory; the canvas must see the change with no call to hand the
  // row back.
  top[0] = 0x33, top[1] = 0x22, top[2] = 0x11;  // blue, green, red
  EXPECT_EQ(Rgb(COLORREF(b.Canvas()->Pixels(0, 0))), 0x112233u);
  // The two indices just outside the valid range 0 to 3.
  for (Integer row : {-1, 4})
    EXPECT_THROW(
        {
          try {
            b.ScanLine(row);
          } catch (const EInvalidGraphicOperation& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
            // Thrown on so that the outer EXPECT_THROW can still check the type; if it were
            // swallowed, the outer check would see no exception.
            throw;
          }
        },
        EInvalidGraphicOperation);
  TBitmap device;
  device.SetSize(2, 2);
  EXPECT_EQ(device.HandleType(), bmDDB);
  // Called for its side effect: a device bitmap has no row addresses to give out, so asking for
  // one turns it into a 32-bit DIB section.
  device.ScanLine(0);
  EXPECT_EQ(device.PixelFormat(), pf32bit) << "rows need a DIB section";
  EXPECT_EQ(Pixels(device), (std::vector<std::uint32_t>(4, 0xFFFFFF)));
  TBitmap empty;
  // With a height of 0 even row 0 is out of range.
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(TBitmap, PalettesAndTheirOwners) {
  TBitmap b;
  b.SetHandle(MakeDib(2, 1, 8, {0xFF0000, 0x00FF00}));
  SetValues(b.Handle(), {1, 0});
  // The palette belongs to the bitmap, so this handle is not deleted here.
  HPALETTE own = b.Palette();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(b.Palette(), own) << "made once";
  // A new palette recolours the table; the indices stay.
  MAXLOGPALETTE lp{0x300, 2, {}};
  // The entry fields are red, green, blue and flags, so index 0 turns from red to blue and index 1
  // from green to yellow.
  lp.palPalEntry[0] = {0, 0, 255, 0};
  lp.palPalEntry[1] = {255, 255, 0, 0};
  // LOGPALETTE declares room for one entry; the larger struct starts with the same fields and so
  // can be passed in its place. The new palette then passes to the bitmap.
  b.SetPalette(CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp)));
  EXPECT_EQ(Values(b.Handle()), (std::vector<std::uint32_t>{1, 0}));
  // The first pixel has index 1, now yellow, and the second index 0, now blue.
  EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{0xFFFF00, 0x0000FF}));
  EXPECT_TRUE(b.PaletteModified);
  // Releasing makes the caller the owner, which is why this handle is deleted below while those
  // from Palette() are not.
  HPALETTE released = b.ReleasePalette();
  EXPECT_EQ(GetPaletteEntries(released, 0, 0, nullptr), 2u);
  // The released palette still exists at this point, so a differing handle really is a second
  // palette.
  EXPECT_NE(b.Palette(), released) << "made again from the table";
  EXPECT_TRUE(DeleteObject(released));

  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(1, 1);
  // 24-bit pixels hold their colours themselves, so there is no table to make a palette from.
  EXPECT_EQ(rgb.Palette(), nullptr);
}

TEST(TBitmap, AssignIsAValueCopy) {
  auto a = Pattern(pf8bit, 4, 2, kPrimaries);
  // Set to a value other than the default, so that the copy of the flag can be seen.
  a->SetTransparent(true);
  TBitmap b;
  b.Assign(a.get());
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(Pixels(b), Pixels(*a));
  EXPECT_TRUE(b.Transparent());
  EXPECT_NE(b.Handle(), a->Handle());
  EXPECT_NE(b.Palette(), a->Palette());
  // Pixel (0, 0) is black in both; drawing on the copy must leave the source black.
  b.Canvas()->SetPixels(0, 0, clRed);
  EXPECT_NE(Pixels(b)[0], Pixels(*a)[0]);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(TBitmap, ChangesAreReported) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  b.SetSize(2, 2);
  b.Canvas()->SetPixels(0, 0, clRed);
  b.SetPixelFormat(pf8bit);
  // One report for each of the three calls. SetSize changes width and height but still reports
  // once.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(b.Modified());
}

TEST(TBitmap, TransparencyMask) {
  auto b = Pattern(pf24bit, 3, 2, {0x00FF00, 0xFF0000, 0x00FF00});
  // Bottom-left pixel (0, 1) is colour index 3 % 3 = 0: green.
  EXPECT_EQ(Rgb(COLORREF(b->TransparentColor())), 0x00FF00u);
  // The mask is read before the colour is set by hand below, so it is built from the automatic
  // colour.
  HBITMAP mask = b->MaskHandle();
  BITMAP bm{};
  GetObject(mask, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  {
    // The inner block ends the DC, and with it the use of the mask, before the bitmap is changed
    // again.
    ScopedDC dc(mask);
    EXPECT_EQ(Colors(dc, 3, 2), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF}))
        << "1 where the transparent colour is";
  }
  // Naming a colour switches the mode to fixed, so the bottom-left pixel no longer decides.
  b->SetTransparentColor(clRed);
  EXPECT_EQ(b->TransparentMode(), tmFixed);
}

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------
TEST(BmpFormat, RoundTripsKeepLayoutTableAndPixels) {
  // An empty table means that pixels hold colours directly. Masks are given just for 5-6-5; 16
  // bits without masks means 5-5-5.
  struct Case {
    Integer bpp;
    std::vector<std::uint32_t> table;
    std::vector<DWORD> masks;
  };
  // The tables of 6 and 3 colours are smaller than their bit counts allow, which shows whether the
  // saved count is the bitmap's own or the full 16 or 256.
  const Case cases[] = {
      {1, {0x000000, 0xFFFFFF}, {}},
      {4, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666}, {}},
      {8, {0x010203, 0x040506, 0x070809}, {}},
      {16, {}, {}},
      {16, {}, {0xF800, 0x07E0, 0x001F}},
      {24, {}, {}},
      {32, {}, {}},
  };
  for (const Case& c : cases) {
    // Both row orders in memory must give the same kind of file, with the bottom row first.
    for (bool topDown : {false, true}) {
      TBitmap b;
      b.SetHandle(MakeDib(11, 5, c.bpp, c.table, topDown, c.masks));
      std::vector<std::uint32_t> values;
      for (int i = 0; i < 55; ++i) {
        // The unsigned product wraps around at 32 bits and spreads the values widely, yet gives
        // the same ones on each run.
        const std::uint32_t v = std::uint32_t(i * 2654435761u);
        // Keeps each value within what a pixel can hold: an index below the table size, 24 bits
        // for 32-bit pixels, otherwise the low bpp bits. The min keeps the shift below the width
        // of the type.
        values.push_back(c.table.empty() ? (c.bpp == 32 ? v & 0xFFFFFF : v & ((1u << std::min(c.bpp, 31)) - 1))
                                         : v % c.table.size());
      }
      // 5-5-5 uses 15 of the 16 bits, so the top one is cleared.
      if (c.bpp == 16 && c.masks.empty())
        for (auto& v : values) v &= 0x7FFF;
      SetValues(b.Handle(), values);
      const std::vector<Byte> bytes = Saved(b);
      // Rows are padded to whole groups of 32 bits. Eleven pixels at 4 bits are 44 bits: (44 + 31)
      // / 32 = 2 groups, or 8 bytes.
      const Int64 stride = ((11 * c.bpp + 31) / 32) * 4;
      // Table entries take 4 bytes each and the three masks 12 in all. With six colours that is
      // 24, so the pixels start at byte 78 and the file has 78 + 8 * 5 = 118 bytes.
      const Int64 tableBytes = c.table.size() * 4 + (c.masks.empty() ? 0 : 12);
      ASSERT_EQ(Int64(bytes.size()), 14 + 40 + tableBytes + stride * 5) << c.bpp;
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(Dword(bytes, 2), bytes.size());
      EXPECT_EQ(Dword(bytes, 10), DWORD(14 + 40 + tableBytes));
      // A positive height marks the bottom row as first; a top-down file would hold -5 here.
      EXPECT_EQ(Dword(bytes, 22), 5u) << "written bottom-up";
      EXPECT_EQ(Dword(bytes, 46), c.table.size()) << "as many colours as the bitmap has";
      TBitmap loaded;
      Load(loaded, bytes);
      EXPECT_EQ(loaded.PixelFormat(), b.PixelFormat()) << c.bpp;
      // Raw values are compared as well as colours, since two different indices or bit patterns
      // could look alike.
      EXPECT_EQ(Values(loaded.Handle()), values) << c.bpp << (topDown ? " top-down" : "");
      EXPECT_EQ(Pixels(loaded), Pixels(b)) << c.bpp;
    }
  }
}

TEST(BmpFormat, EmptyBitmapsAndStreams) {
  TBitmap b;
  EXPECT_TRUE(Saved(b).empty());
  b.SetSize(2, 2);
  // A stream with no bytes is not an error: it empties the bitmap, the counterpart of saving an
  // empty one.
  Load(b, {});
  EXPECT_TRUE(b.Empty());
}

namespace {
// A BMP file of 2 x 2 pixels at 8 bits with a 2-colour table, whose fields
// the cases below break.
std::vector<Byte> SmallBmp() {
  // Each row has 2 pixel bytes and 2 of padding, so the file has 14 + 40 + 8 + 8 = 70 bytes.
  TBitmap b;
  b.SetHandle(MakeDib(2, 2, 8, {0x000000, 0xFFFFFF}));
  SetValues(b.Handle(), {1, 0, 0, 1});
  return Saved(b);
}

// The reverse of Dword, lowest byte first. It overwrites in place and does not grow the data, so
// at + 3 must already exist.
void PutDword(std::vector<Byte>& d, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = Byte(v >> (8 * i));
}
}  // namespace

TEST(BmpFormat, DamagedFilesRaiseClearErrors) {
  const std::vector<Byte> good = SmallBmp();
  // The cut positions below depend on this layout: file header to 14, info header to 54, table to
  // 62, pixels to 70.
  ASSERT_EQ(good.size(), 14u + 40 + 8 + 8);
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
    // A fragment that must occur in the error text, not the whole text.
    const char* message;
  };
  // Starts from a fresh copy for each case, so one case's damage does not reach the next.
  auto with = [&](auto change) {
    std::vector<Byte> d = good;
    change(d);
    return d;
  };
  // The offsets written are 14 header size, 18 width, 22 height, 28 bit count, 30 compression, 34
  // data size and 46 colour count. 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32 bits. A
  // count of 200 is legal at 8 bits but needs 800 bytes where 16 are left.
  const Case cases[] = {
      {"no signature", with([](auto& d) { d[0] = 'X'; }), "does not start with BM"},
      {"cut in the file header", std::vector<Byte>(good.begin(), good.begin() + 9), "file header is incomplete"},
      {"cut in the info header", std::vector<Byte>(good.begin(), good.begin() + 30), "bitmap header is incomplete"},
      {"cut in the colour table", std::vector<Byte>(good.begin(), good.begin() + 58), "colour table is incomplete"},
      {"cut in the pixels", std::vector<Byte>(good.begin(), good.end() - 1), "pixel data is shorter"},
      {"height beyond the data", with([](auto& d) { PutDword(d, 22, 1000); }), "pixel data is shorter"},
      {"width beyond the data", with([](auto& d) { PutDword(d, 18, 0x7FFFFFFF); }), "too large"},
      {"too many pixels", with([](auto& d) { PutDword(d, 18, 65536), PutDword(d, 22, 65536); }), "too large"},
      {"zero width", with([](auto& d) { PutDword(d, 18, 0); }), "invalid size"},
      {"negative width", with([](auto& d) { PutDword(d, 18, DWORD(-2)); }), "invalid size"},
      {"colour count beyond 256", with([](auto& d) { PutDword(d, 46, 300); }), "invalid colour count"},
      {"colour count beyond the data", with([](auto& d) { PutDword(d, 46, 200); }), "colour table is incomplete"},
      {"header size 12", with([](auto& d) { PutDword(d, 14, 12); }), "unsupported header size"},
      {"header size beyond the data", with([](auto& d) { PutDword(d, 14, 124); }), "bitmap header is incomplete"},
      {"bit count 7", with([](auto& d) { d[28] = 7; }), "unsupported bit count"},
      {"JPEG compression", with([](auto& d) { PutDword(d, 30, 4); }), "unsupported compression"},
      {"bit fields on 8 bits", with([](auto& d) { PutDword(d, 30, BI_BITFIELDS); }), "unsupported compression"},
      {"run-length data cut", with([](auto& d) { PutDword(d, 30, BI_RLE8), PutDword(d, 34, 1); }), "ends early"},
  };
  for (const Case& c : cases) {
    TBitmap b;
    // Unlike the 2 x 2 file, so the last check can tell a bitmap left alone from one half loaded.
    b.SetSize(3, 3);
    try {
      Load(b, c.bytes);
      // Without this a damaged file that loads would pass unnoticed.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("Bitmap image is"), std::string::npos) << c.what;
    }
    EXPECT_EQ(b.Width(), 3) << c.what << ": the bitmap stays as it was";
  }
}

TEST(BmpFormat, EveryTruncationIsRefusedOrRead) {
  TBitmap source;
  // With masks the file has a part between header and pixels that can be cut too: 14 + 40 + 12 + 3
  // * 12 = 102 bytes.
  source.SetHandle(MakeDib(5, 3, 16, {}, false, {0xF800, 0x07E0, 0x001F}));
  const std::vector<Byte> full = Saved(source);
  // Starts at 1, since an empty stream is accepted, and stops one byte short of the whole file.
  for (size_t n = 1; n < full.size(); ++n) {
    TBitmap b;
    EXPECT_THROW(Load(b, std::vector<Byte>(full.begin(), full.begin() + Int64(n))), EInvalidGraphic) << n;
  }
}

TEST(BmpFormat, RunLengthData) {
  // 4 x 3 at 8 bits: a run, a literal run, a move, end of line, end.
  std::vector<Byte> d = SmallBmp();
  // A pair is a repeat count and an index. After a count of 0 the second byte means end of line
  // (0), end of bitmap (1), a move (2), or from 3 on the number of literal bytes that follow.
  const std::vector<Byte> rle = {3, 1, 0, 0,     // row 0 (bottom): 1 1 1, end of line
                                 0, 3, 1, 0, 1, 0,  // row 1: literal 1 0 1 (padded)
                                 0, 0,           // end of line
                                 0, 2, 2, 0,     // move 2 right on row 2
                                 2, 1,           // 1 1 at columns 2, 3
                                 0, 1};          // end of bitmap
  // Drops the plain pixels and keeps the headers and the two-colour table, 62 bytes.
  d.resize(14 + 40 + 8);
  // The file size at offset 2 still holds 70 although the file now has 82 bytes, so this case also
  // needs a loader that does not insist on that field.
  PutDword(d, 18, 4), PutDword(d, 22, 3), PutDword(d, 30, BI_RLE8), PutDword(d, 34, DWORD(rle.size()));
  d.insert(d.end(), rle.begin(), rle.end());
  TBitmap b;
  Load(b, d);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  // Values come top row first, so the file's last row leads. The two pixels skipped by the move
  // and the ends of the short rows stay 0.
  EXPECT_EQ(Values(b.Handle()), (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0}));
}

// Two bytes of run-length data fill at most 255 pixels; a header may
// declare a picture that the few bytes behind it cannot fill, which would
// stay 0 at the cost of a real picture. Those are refused before any pixel
// is made, while a picture with few enough pixels beyond its data loads.
TEST(BmpFormat, ARunLengthPictureItsDataCannotFillIsRefused) {
  // 120 bytes: 16384 x 16384 at 4 bits with 16 colours; the data is only
  // an end of bitmap.
  std::vector<Byte> rle4 = {'B',  'M',  0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0x00, 0x00, 0x00,
                            0x28, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x01, 0x00,
                            0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00,
                            0x13, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  rle4.insert(rle4.end(), 16 * 4, 0x00);
  // Two bytes of data after 54 of headers and 64 of table make 120, and the pixel offset 0x76 =
  // 118 points at them.
  rle4.insert(rle4.end(), {0x00, 0x01});
  // 1,080 bytes: the same at 8 bits with 256 colours.
  std::vector<Byte> rle8 = {'B',  'M',  0x38, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x04, 0x00, 0x00,
                            0x28, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x01, 0x00,
                            0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00,
                            0x13, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  rle8.insert(rle8.end(), 256 * 4, 0x00);
  // Here the table takes 1024 bytes, so the data starts at 0x436 = 1078.
  rle8.insert(rle8.end(), {0x00, 0x01});
  ASSERT_EQ(rle4.size(), 120u);
  ASSERT_EQ(rle8.size(), 1080u);
  // Takes the file by value, so rle8 itself keeps its size for the other cases.
  const auto sized = [](std::vector<Byte> d, DWORD width, DWORD height) {
    PutDword(d, 18, width), PutDword(d, 22, height);
    return d;
  };
  struct Case {
    const char* what;
    std::vector<Byte> file;
    bool loads;
  };
  // The last two cases differ by one row of 8192 pixels and so fix the limit for this data between
  // 67,108,864 and 67,117,056 pixels.
  const Case cases[] = {
      {"RLE4 16384 x 16384", rle4, false},
      {"RLE8 16384 x 16384", rle8, false},
      {"RLE8 8192 x 8193", sized(rle8, 8192, 8193), false},
      // 2^26 pixels, all but 256 of them beyond what the data can fill.
      {"RLE8 8192 x 8192", sized(rle8, 8192, 8192), true},
  };
  for (const Case& c : cases) {
    TBitmap b;
    TMemoryStream s(c.file);
    try {
      b.LoadFromStream(s);
      EXPECT_TRUE(c.loads) << c.what << ": loaded";
      EXPECT_EQ(b.Width(), 8192) << c.what;
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.loads) << c.what << ": " << e.what();
      // Searching back from position 0 can match nowhere but at the start, so the message must
      // begin with these words.
      EXPECT_EQ(std::string(e.what()).rfind("Bitmap image is too large", 0), 0u) << c.what << ": " << e.what();
    }
  }
}

namespace {
// Gives the pixels without width or height. It takes one byte per channel for granted, so the file
// must have been written at a depth of 8.
std::vector<std::uint32_t> PpmPixels(const std::string& path) {
  const std::vector<Byte> d = ReadFile(path);
  // "P6\n<w> <h>\n255\n" then RGB triples.
  size_t at = 0;
  int fields = 0;
  // The four fields are the P6 mark, width, height and highest value; each is counted once its end
  // is reached.
  while (fields < 4 && at < d.size()) {
    if (d[at] == '#') {
      while (d[at] != '\n') ++at;
    } else if (std::isspace(d[at])) {
      ++at;
    } else {
      while (at < d.size() && !std::isspace(d[at])) ++at;
      ++fields;
    }
  }
  // Exactly one white-space byte ends the header. Skipping more could eat pixel bytes that happen
  // to be 0x20 or 0x0A.
  ++at;
  std::vector<std::uint32_t> pixels;
  // Stops when fewer than three bytes are left, so an incomplete last pixel is dropped.
  for (; at + 2 < d.size(); at += 3) pixels.push_back(d[at] << 16 | d[at + 1] << 8 | d[at + 2]);
  return pixels;
}

// The list must hold w * h pixels, top row first; the header is written from w and h without
// comparing them to it.
void WritePpm(const std::string& path, Integer w, Integer h, const std::vector<std::uint32_t>& pixels) {
  std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<Byte> d(head.begin(), head.end());
  for (std::uint32_t p : pixels) d.push_back(Byte(p >> 16)), d.push_back(Byte(p >> 8)), d.push_back(Byte(p));
  WriteFile(path, d);
}

const char* kConvert = "/usr/bin/convert";
}  // namespace

TEST(BmpFormat, ImageMagickFilesLoadWithTheirPixels) {
  if (!ProgramExists(kConvert)) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string dir = TempFolder("bmp-im");
  // 13 x 7 pixels of the eight primaries (exact in every layout), and of
  // 24 colours (more than 4 bits hold).
  std::vector<std::uint32_t> picture, many, colors = kPrimaries;
  // Adds 16 greys, 0x080808 to 0xF8F8F8: for g = 1, 24 = 0x18 is copied to all three channels.
  // None is pure black or white, so the 24 colours all differ.
  for (std::uint32_t g = 0; g < 16; ++g) colors.push_back((g * 16 + 8) * 0x010101u);
  for (int i = 0; i < 13 * 7; ++i) {
    // Steps of 5 in 8 and 7 in 24 share no factor, so each colour gets its turn, and i / 13 shifts
    // the pattern from row to row.
    picture.push_back(kPrimaries[(i * 5 + i / 13) % 8]);
    many.push_back(colors[(i * 7 + i / 13) % 24]);
  }
  WritePpm(dir + "/in.ppm", 13, 7, picture);
  WritePpm(dir + "/many.ppm", 13, 7, many);
  std::vector<std::uint32_t> blackWhite;
  // Reduced to two colours here, not by the converter, so that the expected pixels are known
  // exactly.
  for (std::uint32_t p : picture) blackWhite.push_back(p == 0xFFFFFF ? 0xFFFFFF : 0);
  WritePpm(dir + "/bw.ppm", 13, 7, blackWhite);
  struct Case {
    const char* name;
    const char* source;
    // Ends in the output format's prefix, which is joined to the path without a space.
    const char* options;
    TPixelFormat format;
  };
  const Case cases[] = {
      {"1 bit", "bw.ppm", "-type bilevel BMP3:", pf1bit},
      {"4 bits", "in.ppm", "-type Palette -compress none BMP3:", pf4bit},
      {"4 bits run-length", "in.ppm", "-type Palette -compress RLE BMP3:", pfCustom},
      {"8 bits", "many.ppm", "-type Palette -compress none BMP3:", pf8bit},
      {"8 bits run-length", "many.ppm", "-type Palette BMP3:", pf8bit},
      {"8 bits, version 5 header", "many.ppm", "-type Palette BMP:", pf8bit},
      {"24 bits", "many.ppm", "-type TrueColor BMP3:", pf24bit},
      {"24 bits, version 5 header", "many.ppm", "-type TrueColor BMP:", pf24bit},
      {"32 bits with alpha", "many.ppm", "-type TrueColorAlpha BMP:", pf32bit},
      {"16 bits 5-6-5", "in.ppm", "-define bmp:subtype=RGB565 BMP:", pf16bit},
      {"16 bits 5-5-5", "in.ppm", "-define bmp:subtype=RGB555 BMP:", pf15bit},
  };
  for (const Case& c : cases) {
    const std::string out = dir + "/out.bmp";
    // Otherwise a converter that wrote nothing would leave the previous case's file to be loaded.
    std::filesystem::remove(out);
    ASSERT_EQ(RunCommand(std::string(kConvert) + " " + dir + "/" + c.source + " " + c.options + out), 0) << c.name;
    TBitmap b;
    b.LoadFromFile(out);
    EXPECT_EQ(b.Width(), 13) << c.name;
    EXPECT_EQ(b.Height(), 7) << c.name;
    const std::string source = c.source;
    EXPECT_EQ(Pixels(b), source == "bw.ppm" ? blackWhite : source == "many.ppm" ? many : picture) << c.name;
    // In the table pfCustom means that the resulting format is not checked, just the size and
    // pixels.
    if (c.format != pfCustom) {
      EXPECT_EQ(b.PixelFormat(), c.format) << c.name;
    }
  }
}

TEST(BmpFormat, OurFilesDecodeInImageMagick) {
  if (!ProgramExists(kConvert)) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string dir = TempFolder("bmp-ours");
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    // One bit can hold just black and white, so that format gets its own colours.
    auto b = Pattern(f, 9, 4, f == pf1bit ? std::vector<std::uint32_t>{0, 0xFFFFFF, 0} : kPrimaries);
    b->SaveToFile(dir + "/ours.bmp");
    // The depth of 8 gives the one byte per channel that PpmPixels reads.
    ASSERT_EQ(RunCommand(std::string(kConvert) + " " + dir + "/ours.bmp -depth 8 " + dir + "/ours.ppm"), 0) << int(f);
    EXPECT_EQ(PpmPixels(dir + "/ours.ppm"), Pixels(*b)) << int(f);
  }
}
