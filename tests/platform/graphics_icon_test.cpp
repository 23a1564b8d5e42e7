// TIcon: ICO files of every depth with their masks, the choice among
// several images, drawing, GetIconInfo, ImageMagick's icons and damage.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_support.h"
#include "platform/graphics/Graphics.h"

namespace {
// One image of an ICO file: pixel values (top row first), a table for the
// indexed depths, and the transparent pixels.
struct Image {
  Integer width, height, bpp;
  // The table's length is also written as the DIB's count of used colours, so a 4- or 8-bit image
  // may carry just 3 entries instead of 16 or 256.
  std::vector<std::uint32_t> table;   // 0xRRGGBB
  std::vector<std::uint32_t> values;  // indices, or 0xRRGGBB for 24 and 32 bits
  std::vector<bool> transparent;
};

// ICO and DIB fields are little-endian, so the low byte goes first; 0x1234 becomes 34 12.
void Put16(std::vector<Byte>& d, unsigned v) { d.push_back(Byte(v)), d.push_back(Byte(v >> 8)); }
void Put32(std::vector<Byte>& d, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(Byte(v >> (8 * i)));
}

// Builds the image as an ICO file stores it: a 40-byte header, the colour table, the colour rows
// and then the 1-bit mask rows, both sets from the bottom row up. There is no BITMAPFILEHEADER in
// front.
std::vector<Byte> Dib(const Image& im) {
  std::vector<Byte> d;
  // The height field counts colour rows and mask rows together, so a 5 x 3 image declares 6.
  Put32(d, 40), Put32(d, std::uint32_t(im.width)), Put32(d, std::uint32_t(im.height * 2));
  Put16(d, 1), Put16(d, unsigned(im.bpp)), Put32(d, 0), Put32(d, 0), Put32(d, 0), Put32(d, 0);
  Put32(d, std::uint32_t(im.table.size())), Put32(d, 0);
  // 0x00RRGGBB written low byte first gives blue, green, red, 0, which is the order of an RGBQUAD.
  for (std::uint32_t c : im.table) Put32(d, c);
  // Rows are padded to whole 32-bit units. For width 5 at 24 bits, (120 + 31) / 32 * 4 = 16 bytes
  // for 15 bytes of pixels; the mask row of 5 bits takes 4 bytes.
  const size_t stride = size_t((im.width * im.bpp + 31) / 32 * 4), maskStride = size_t((im.width + 31) / 32 * 4);
  for (Integer y = im.height - 1; y >= 0; --y) {
    std::vector<Byte> row(stride);
    for (Integer x = 0; x < im.width; ++x) {
      const std::uint32_t v = im.values[size_t(y * im.width + x)];
      switch (im.bpp) {
        // The leftmost pixel sits in the highest bit, and at 4 bits in the high nibble. The row
        // starts zeroed, so the pixels can be or-ed in.
        case 1: row[size_t(x / 8)] |= Byte((v & 1) << (7 - x % 8)); break;
        case 4: row[size_t(x / 2)] |= Byte(x % 2 ? v & 15 : v << 4); break;
        case 8: row[size_t(x)] = Byte(v); break;
        case 24: std::memcpy(&row[size_t(3 * x)], &v, 3); break;
        // Alpha is 0xFF for transparent pixels too, so at 32 bits the mask alone can make them
        // transparent.
        default: std::memcpy(&row[size_t(4 * x)], &v, 4); row[size_t(4 * x + 3)] = 0xFF;
      }
    }
    d.insert(d.end(), row.begin(), row.end());
  }
  for (Integer y = im.height - 1; y >= 0; --y) {
    std::vector<Byte> row(maskStride);
    for (Integer x = 0; x < im.width; ++x)
      if (im.transparent[size_t(y * im.width + x)]) row[size_t(x / 8)] |= Byte(0x80 >> (x % 8));
    d.insert(d.end(), row.begin(), row.end());
  }
  return d;
}

// Lays out the file as a 6-byte header, one 16-byte directory entry per image, then the DIBs in
// the same order. With one image, its size field is at byte 14, its offset field at 18 and its DIB
// at 22; the damage test below patches these positions.
std::vector<Byte> IcoFile(const std::vector<Image>& images) {
  std::vector<Byte> d;
  Put16(d, 0), Put16(d, 1), Put16(d, unsigned(images.size()));
  // The DIBs are built first because each directory entry holds the size of its DIB and the offset
  // that follows from the sizes before it.
  std::vector<std::vector<Byte>> dibs;
  for (const Image& im : images) dibs.push_back(Dib(im));
  // The first DIB follows the whole directory: offset 22 for one image, 38 for two.
  std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    d.push_back(Byte(images[i].width)), d.push_back(Byte(images[i].height)), d.push_back(0), d.push_back(0);
    Put16(d, 1), Put16(d, unsigned(images[i].bpp)), Put32(d, std::uint32_t(dibs[i].size())), Put32(d, offset);
    offset += std::uint32_t(dibs[i].size());
  }
  for (const auto& dib : dibs) d.insert(d.end(), dib.begin(), dib.end());
  return d;
}

// A w x h image of a depth: a checker of two colours, with the pixels of
// the first column transparent.
Image Checker(Integer w, Integer h, Integer bpp, std::uint32_t a = 0xFF0000, std::uint32_t b = 0x0000FF) {
  Image im{w, h, bpp, {}, {}, {}};
  // Index 0 is kept black for the transparent pixels. Two entries leave no room for that at 1 bit,
  // so there the table is replaced by the two checker colours alone.
  if (bpp <= 8) im.table = {0x000000, a, b};
  if (bpp == 1) im.table = {a, b};
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const bool first = (x + y) % 2 == 0, clear = x == 0;
      const std::uint32_t colour = clear ? 0 : (first ? a : b);
      // At 8 bits the top row starts 0, 2, 1, 2, 1: transparent, b, a, b, a. At 1 bit the first
      // column keeps its checker index, and at 24 and 32 bits the value is the colour itself.
      im.values.push_back(bpp == 1 ? (first ? 0 : 1) : bpp <= 8 ? (clear ? 0 : first ? 1 : 2) : colour);
      im.transparent.push_back(clear);
    }
  return im;
}

std::unique_ptr<TIcon> Load(const std::vector<Byte>& bytes) {
  auto icon = std::make_unique<TIcon>();
  TMemoryStream s(bytes);
  icon->LoadFromStream(s);
  return icon;
}

// The icon drawn at its size over a green background.
std::vector<std::uint32_t> DrawnOnGreen(TIcon& icon) {
  TBitmap b;
  // 24 bits keep each colour exact, with no palette to round it, so the tests can compare for
  // equality.
  b.SetPixelFormat(pf24bit);
  b.SetSize(icon.Width(), icon.Height());
  // clLime is 0x00FF00, a colour the checkers do not use; where it is still seen, the icon left
  // the background alone.
  b.Canvas()->Brush()->SetColor(clLime);
  b.Canvas()->FillRect(Rect(0, 0, icon.Width(), icon.Height()));
  b.Canvas()->Draw(0, 0, &icon);
  return Colors(b.Canvas()->Handle(), b.Width(), b.Height());
}
}  // namespace

TEST(TIcon, EveryDepthWithItsMask) {
  // Five pixels leave padding in the rows of all these depths but 32, and with 3 rows an
  // upside-down image still looks right in its checker, so the mask and the colours are checked
  // pixel by pixel.
  for (Integer bpp : {1, 4, 8, 24, 32}) {
    auto icon = Load(IcoFile({Checker(5, 3, bpp)}));
    EXPECT_EQ(icon->Width(), 5) << bpp;
    EXPECT_EQ(icon->Height(), 3) << bpp;
    EXPECT_TRUE(icon->Transparent());
    const std::vector<std::uint32_t> drawn = DrawnOnGreen(*icon);
    for (Integer y = 0; y < 3; ++y)
      for (Integer x = 0; x < 5; ++x) {
        const std::uint32_t expected = x == 0 ? 0x00FF00 : ((x + y) % 2 == 0 ? 0xFF0000 : 0x0000FF);
        // A 1-bit image has no black for its transparent pixels: only its
        // opaque pixels are compared.
        if (bpp == 1 && x == 0) continue;
        EXPECT_EQ(drawn[size_t(y * 5 + x)], expected) << bpp << " bits at " << x << "," << y;
      }
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted at the end
    // of each round.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon->Handle(), &info));
    BITMAP bm{};
    GetObject(info.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    {
      // The inner block ends the DC before the mask is deleted, since GDI does not delete a bitmap
      // that is still selected into a DC.
      ScopedDC dc(info.hbmMask);
      EXPECT_EQ(Rgb(GetPixel(dc, 0, 2)), 0xFFFFFFu) << "1 where transparent";
      EXPECT_EQ(Rgb(GetPixel(dc, 1, 2)), 0u);
    }
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for another bitmap it returns the
    // smaller size of a BITMAP. The depth checked next is the file's own, not the screen's.
    EXPECT_EQ(GetObject(info.hbmColor, sizeof(ds), &ds), 84);
    EXPECT_EQ(ds.dsBmih.biBitCount, bpp);
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DeleteObject(info.hbmColor)) << "copies for the caller";
  }
}

TEST(TIcon, TheImageNearest32By32AndDeepestIsTaken) {
  // The 16 and 48 pixel images are deeper but lose on size. The two of 32 x 32 differ in their
  // first colour, which tells which one was taken.
  auto icon = Load(IcoFile({Checker(16, 16, 32), Checker(32, 32, 4, 0x00FFFF), Checker(32, 32, 8, 0xFFFF00),
                            Checker(48, 48, 32)}));
  EXPECT_EQ(icon->Width(), 32);
  // Pixel 2 of the top row is the first one that can tell: pixel 0 is transparent and pixel 1 has
  // the second colour, which both images share.
  EXPECT_EQ(DrawnOnGreen(*icon)[2], 0xFFFF00u) << "the 8-bit image's own first colour";
}

TEST(TIcon, FilesCopiesAndHandles) {
  const std::string dir = TempFolder("icon-files");
  // Two images, so that the comparison of saved bytes also covers the one that was not chosen for
  // display.
  const std::vector<Byte> bytes = IcoFile({Checker(4, 4, 8), Checker(16, 16, 24)});
  WriteFile(dir + "/a.ICO", bytes);
  TPicture picture;
  picture.LoadFromFile(dir + "/a.ICO");
  auto* icon = dynamic_cast<TIcon*>(picture.Graphic());
  ASSERT_NE(icon, nullptr);
  TMemoryStream saved;
  icon->SaveToStream(saved);
  EXPECT_EQ(saved.Bytes(), bytes) << "the file as it was read";
  EXPECT_THROW(icon->SetWidth(8), EInvalidGraphicOperation);
  TIcon copy;
  copy.Assign(icon);
  EXPECT_NE(copy.Handle(), icon->Handle());
  EXPECT_EQ(DrawnOnGreen(copy), DrawnOnGreen(*icon));
  // An icon made from a handle writes an ICO file of its own.
  TIcon fromHandle;
  ICONINFO info{};
  GetIconInfo(icon->Handle(), &info);
  // CreateIconIndirect copies the bitmaps, so the two from GetIconInfo can be deleted right after
  // it.
  fromHandle.SetHandle(CreateIconIndirect(&info));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  TMemoryStream written;
  fromHandle.SaveToStream(written);
  auto reread = Load(written.Bytes());
  EXPECT_EQ(DrawnOnGreen(*reread), DrawnOnGreen(*icon));
  TBitmap drawn;
  drawn.Assign(nullptr);
  EXPECT_THROW(drawn.Assign(icon), EConvertError) << "a bitmap takes no icon";
  // After ReleaseHandle the icon is empty and the caller owns the handle, so the test destroys it
  // itself.
  HICON released = fromHandle.ReleaseHandle();
  EXPECT_TRUE(fromHandle.Empty());
  EXPECT_TRUE(DestroyIcon(released));
}

TEST(TIcon, ImageMagickIconsLoad) {
  const std::string convert = "/usr/bin/convert";
  if (!ProgramExists(convert)) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string dir = TempFolder("icon-im");
  // Red left half, blue right half.
  std::string head = "P6\n32 32\n255\n";
  std::vector<Byte> ppm(head.begin(), head.end());
  for (int i = 0; i < 32 * 32; ++i) {
    const bool left = i % 32 < 16;
    ppm.push_back(left ? 255 : 0), ppm.push_back(0), ppm.push_back(left ? 0 : 255);
  }
  WriteFile(dir + "/in.ppm", ppm);
  ASSERT_EQ(RunCommand(convert + " " + dir + "/in.ppm -define icon:auto-resize=16,32,48 " + dir + "/im.ico"), 0);
  TIcon icon;
  icon.LoadFromFile(dir + "/im.ico");
  EXPECT_EQ(icon.Width(), 32);
  const std::vector<std::uint32_t> drawn = DrawnOnGreen(icon);
  // Column 5 of row 0 and column 25 of row 20 lie well away from the colour edge at column 16,
  // where resizing could blend red and blue.
  EXPECT_EQ(drawn[5], 0xFF0000u);
  EXPECT_EQ(drawn[32 * 20 + 25], 0x0000FFu);
  // And ours reads in ImageMagick.
  TIcon fromHandle;
  ICONINFO info{};
  GetIconInfo(icon.Handle(), &info);
  fromHandle.SetHandle(CreateIconIndirect(&info));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  fromHandle.SaveToFile(dir + "/ours.ico");
  ASSERT_EQ(RunCommand(convert + " " + dir + "/ours.ico -depth 8 -alpha off " + dir + "/ours.ppm"), 0);
  const std::vector<Byte> back = ReadFile(dir + "/ours.ppm");
  ASSERT_GE(back.size(), 3u * 32 * 32);
  // The pixels are found from the end, 3072 bytes back, so the length of the PPM header does not
  // matter.
  const size_t pixels = back.size() - 3 * 32 * 32;
  EXPECT_EQ(back[pixels + 3 * 5], 255) << "red";
  EXPECT_EQ(back[pixels + 3 * (32 * 20 + 25) + 2], 255) << "blue";
}

TEST(TIcon, DamagedFilesRaiseClearErrors) {
  // This file has 106 bytes: 22 of header and directory, then a DIB of 84 (40 header, 12 table, 16
  // pixels, 16 mask).
  const std::vector<Byte> good = IcoFile({Checker(4, 4, 8)});
  // Returns a changed copy, so that each case carries a single kind of damage and the good file
  // stays whole for the cuts below.
  auto with = [&](auto change) {
    std::vector<Byte> d = good;
    change(d);
    return d;
  };
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
    const char* message;
  };
  // Byte 4 is the image count: 9 entries would need 150 bytes of the 106. Setting byte 30 to 40
  // declares 20 rows, so the DIB would need 212 bytes where the entry gives 84. Setting bytes 28
  // and 32 to 0x10 adds 0x100000 to the width and height fields.
  const Case cases[] = {
      {"cut header", {0, 0, 1}, "file header is incomplete"},
      {"a cursor's type 3", with([](auto& d) { d[2] = 3; }), "no icon file header"},
      {"no images", with([](auto& d) { d[4] = 0; }), "holds no image"},
      {"directory beyond the data", with([](auto& d) { d[4] = 9; }), "directory is incomplete"},
      {"image beyond the data", with([](auto& d) { d[14] = 0xFF, d[15] = 0x7F; }), "beyond the data"},
      {"offset beyond the data", with([](auto& d) { d[19] = 0x40; }), "beyond the data"},
      {"cut mask", std::vector<Byte>(good.begin(), good.end() - 1), "beyond the data"},
      {"image size shorter than its DIB", with([](auto& d) { d[14] = Byte(d[14] - 4); }), "shorter than its size fields"},
      {"DIB taller than its data", with([](auto& d) { d[22 + 8] = 40; }), "shorter than its size fields"},
      {"DIB of width 0", with([](auto& d) { d[22 + 4] = 0; }), "invalid size"},
      {"huge DIB", with([](auto& d) { d[22 + 6] = 0x10, d[22 + 10] = 0x10; }), "too large"},
      {"bit count 5", with([](auto& d) { d[22 + 14] = 5; }), "unsupported bit count"},
      {"only a PNG image", with([](auto& d) { std::memcpy(&d[22], "\x89PNG", 4); }), "no uncompressed image"},
  };
  for (const Case& c : cases) {
    TIcon icon;
    // Another type of exception is not caught here and fails the test, so the class of the error
    // is checked as well as its text.
    try {
      TMemoryStream s(c.bytes);
      icon.LoadFromStream(s);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_TRUE(icon.Empty()) << c.what;
  }
  // Every proper prefix has to be refused, the empty stream (n = 0) included; a JPEG image, by
  // contrast, takes an empty stream as an empty picture.
  for (size_t n = 0; n < good.size(); ++n) {
    TIcon icon;
    TMemoryStream s(std::vector<Byte>(good.begin(), good.begin() + Int64(n)));
    EXPECT_THROW(icon.LoadFromStream(s), EInvalidGraphic) << n;
  }
}
