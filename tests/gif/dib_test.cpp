// The GIF library's bitmap floor: handle checks, DIB headers, sizes and
// pixels of bitmaps in a pixel format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gif/GIFDIB.h"

namespace {
// Makes a DIB section with a recognisable colour table. A positive height stores the bottom row
// first, a negative one the top row first. With colors left at 0, biClrUsed is 0, which in a DIB
// stands for the full table of that depth.
HBITMAP Dib(Integer w, Integer h, WORD bpp, Integer colors = 0) {
  MAXBITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, bpp, BI_RGB, 0, 0, 0, DWORD(colors), 0};
  // An RGBQUAD starts with blue, so entry 3 is blue 30, green 60, red 90. The three differ, which
  // reveals swapped channels.
  for (Integer i = 0; i < colors; ++i) info.bmiColors[i] = {BYTE(i * 10), BYTE(i * 20), BYTE(i * 30), 0};
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
}

std::string MessageOf(auto&& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  // A call that raises nothing gives this text, so a comparison with an expected message fails
  // visibly and needs no separate check.
  return "(nothing raised)";
}
}  // namespace

TEST(GIFDIB, QueryDIBSizesOfEveryFormat) {
  struct Case {
    TPixelFormat format;
    Integer header;
    Integer image;  // of a 10 x 7 bitmap
  };
  // The header is 40 bytes plus 4 for each possible colour: 40 + 4 * 16 = 104 at 4 bits, and no
  // table at 24. Rows are padded to 4 bytes: 10 pixels take 2 bytes at 1 bit, stored as 4, and 30
  // bytes at 24 bits, stored as 32.
  const Case cases[] = {
      {pf1bit, 48, 4 * 7}, {pf4bit, 104, 8 * 7}, {pf8bit, 1064, 12 * 7}, {pf24bit, 40, 32 * 7}};
  HDC screen = GetDC(nullptr);
  // The sources differ in depth, table length, kind and row order, yet all must give the same
  // sizes, because only the requested format and the dimensions count.
  HBITMAP sources[] = {Dib(10, 7, 8, 20), Dib(10, 7, 24), Dib(10, 7, 1), CreateCompatibleBitmap(screen, 10, 7),
                       Dib(10, -7, 4, 3)};
  ReleaseDC(nullptr, screen);
  for (HBITMAP source : sources) {
    for (const Case& c : cases) {
      // Starts from impossible values, so an output that is never written shows up.
      Integer header = -1, image = -1;
      QueryDIBSizes(source, header, image, c.format);
      EXPECT_EQ(header, c.header) << int(c.format);
      EXPECT_EQ(image, c.image) << int(c.format);
    }
    DeleteObject(source);
  }
}

TEST(GIFDIB, FillBitmapInfoHeaderErrors) {
  HBITMAP bitmap = Dib(4, 4, 8, 2);
  HPALETTE notABitmap = CreateHalftonePalette(nullptr);
  struct Case {
    HGDIOBJ handle;
    TPixelFormat format;
    const char* message;
  };
  // The last case is wrong in both ways and expects the bitmap message, so the handle has to be
  // checked before the format.
  const Case cases[] = {
      {bitmap, pf15bit, "Unsupported PixelFormat"},   {bitmap, pf16bit, "Unsupported PixelFormat"},
      {bitmap, pf32bit, "Unsupported PixelFormat"},   {bitmap, pfDevice, "Unsupported PixelFormat"},
      {bitmap, pfCustom, "Unsupported PixelFormat"},  {notABitmap, pf8bit, "Bitmap image is not valid"},
      {nullptr, pf8bit, "Bitmap image is not valid"}, {notABitmap, pf15bit, "Bitmap image is not valid"},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER info{};
    // The call is made twice because EXPECT_THROW checks the type but swallows the exception, and
    // with it the message.
    EXPECT_THROW(FillBitmapInfoHeader(reinterpret_cast<HBITMAP>(c.handle), info, c.format), GIFException);
    EXPECT_EQ(MessageOf([&] { FillBitmapInfoHeader(reinterpret_cast<HBITMAP>(c.handle), info, c.format); }),
              c.message);
  }
  DeleteObject(bitmap);
  DeleteObject(notABitmap);
}

TEST(GIFDIB, FillBitmapInfoHeaderDescribesTheBitmap) {
  HBITMAP dib = Dib(5, -3, 8, 6);
  BITMAPINFOHEADER info{};
  // Depth and image size follow the requested format: 5 pixels of 3 bytes make 15, padded to 16,
  // for 3 rows. Height and colour count are still those of the 8-bit source.
  FillBitmapInfoHeader(dib, info, pf24bit);
  EXPECT_EQ(info.biSize, 40u);
  EXPECT_EQ(info.biWidth, 5);
  EXPECT_EQ(info.biHeight, -3) << "a DIB section's own header";
  EXPECT_EQ(info.biClrUsed, 6u);
  EXPECT_EQ(info.biBitCount, 24);
  EXPECT_EQ(info.biSizeImage, 16u * 3);
  // A device-dependent bitmap has no DIB header to take over. One row of 5 bits is padded to 4
  // bytes.
  HBITMAP ddb = CreateBitmap(5, 3, 1, 32, nullptr);
  FillBitmapInfoHeader(ddb, info, pf1bit);
  EXPECT_EQ(info.biHeight, 3);
  EXPECT_EQ(info.biClrUsed, 0u) << "made from the size alone";
  EXPECT_EQ(info.biPlanes, 1);
  EXPECT_EQ(info.biSizeImage, 4u * 3);
  DeleteObject(dib);
  DeleteObject(ddb);
}

TEST(GIFDIB, FetchDIBitsGivesRowsBottomUpWithTheTable) {
  TBitmap bitmap;
  bitmap.SetHandle(Dib(3, 2, 8, 4));
  // ScanLine counts from the top although the rows are stored bottom first. The two marks sit in
  // opposite corners, so a flipped or mirrored result cannot pass.
  static_cast<Byte*>(bitmap.ScanLine(0))[0] = 3;  // top-left
  static_cast<Byte*>(bitmap.ScanLine(1))[2] = 2;  // bottom-right
  Integer headerSize = 0, imageSize = 0;
  QueryDIBSizes(bitmap.Handle(), headerSize, imageSize, pf8bit);
  std::vector<Byte> header(static_cast<size_t>(headerSize)), pixels(static_cast<size_t>(imageSize));
  HPALETTE palette = CreateHalftonePalette(nullptr);
  // With or without a palette the outcome must be the same, as the bitmap brings its own colours.
  for (HPALETTE p : {HPALETTE(nullptr), palette}) {
    auto& info = *reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    ASSERT_TRUE(FetchDIBits(bitmap.Handle(), p, info, pixels.data(), pf8bit));
    // Rows of 3 pixels are padded to 4 bytes, so offset 2 is the last pixel of the bottom row and
    // offset 4 the first of the top row.
    EXPECT_EQ(pixels[2], 2) << "the bottom row first";
    EXPECT_EQ(pixels[4], 3);
    const auto* table = reinterpret_cast<const RGBQUAD*>(header.data() + 40);
    EXPECT_EQ(table[3].rgbBlue, 30) << "the bitmap's own colours";
    EXPECT_EQ(table[3].rgbRed, 90);
  }
  QueryDIBSizes(bitmap.Handle(), headerSize, imageSize, pf24bit);
  // Nine bytes of pixels are padded to 12 in each of the two rows.
  ASSERT_EQ(imageSize, 24);
  std::vector<Byte> rgb(static_cast<size_t>(imageSize));
  BITMAPINFOHEADER info{};
  ASSERT_TRUE(FetchDIBits(bitmap.Handle(), nullptr, info, rgb.data(), pf24bit));
  EXPECT_EQ(rgb[6], 20);   // bottom-right: entry 2 = (red 60, green 40, blue 20), blue first
  EXPECT_EQ(rgb[8], 60);
  EXPECT_EQ(rgb[12], 30);  // top-left: entry 3
  DeleteObject(palette);
}

TEST(GIFDIB, PixelFormatOfAndForcePixelFormat) {
  TBitmap bitmap;
  EXPECT_EQ(PixelFormatOf(bitmap), pfDevice);
  bitmap.SetSize(2, 2);
  ForcePixelFormat(bitmap, pf8bit);
  EXPECT_EQ(PixelFormatOf(bitmap), pf8bit);
  ForcePixelFormat(bitmap, pf24bit);
  EXPECT_EQ(PixelFormatOf(bitmap), pf24bit);
  // The pixels have been through both conversions by now, so this checks that a change of format
  // keeps the picture.
  EXPECT_EQ(static_cast<Byte*>(bitmap.ScanLine(0))[0], 255) << "still white";
}

TEST(GIFDIB, CheckGDIHandleAndTheLastError) {
  HPALETTE palette = CreateHalftonePalette(nullptr);
  // A stale error code is set on purpose: with a valid handle it must not matter.
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CheckGDIHandle(palette), palette) << "a handle passes unchanged";
  DeleteObject(palette);
  struct Case {
    DWORD error;
    const char* message;
  };
  // The system's text for the last error is used when there is one. No error at all, or a code
  // without a text, falls back to the fixed message.
  const Case cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {0, "Out of system resources"},
      {4242, "Out of system resources"},  // no text for the code
  };
  for (const Case& c : cases) {
    SetLastError(c.error);
    EXPECT_THROW(CheckGDIHandle(HBITMAP(nullptr)), EOutOfResources);
    // Set again because the first call may have changed the last error on its way.
    SetLastError(c.error);
    EXPECT_EQ(MessageOf([] { CheckGDIHandle(HDC(nullptr)); }), c.message) << c.error;
  }
  // The real path: a bitmap above the size limit.
  EXPECT_EQ(MessageOf([] { CheckGDIHandle(CreateBitmap(1 << 15, 1 << 15, 1, 32, nullptr)); }),
            "Not enough memory resources are available to process this command.\r\n");
}
