// TJPEGImage against ImageMagick and djpeg: reading, writing, quality,
// grey scale, 8-bit pictures and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "gdi_support.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"

namespace {
const char* kConvert = "/usr/bin/convert";
const char* kDjpeg = "/usr/bin/djpeg";

struct Picture {
  Integer width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, top row first
};

// Copies the pixels out, so the result stays valid after the bitmap is gone.
Picture Of(TBitmap& b) { return {b.Width(), b.Height(), Colors(b.Canvas()->Handle(), b.Width(), b.Height())}; }

// Reads binary PGM (P5) and PPM (P6) files with one byte per sample. The header is collected as
// four numbers: "P6 61 37 255" gives 6, 61, 37, 255. Comments that start with # may stand between
// them.
Picture ReadPpm(const std::string& path) {
  const std::vector<Byte> d = ReadFile(path);
  Picture p;
  std::vector<Int64> fields;
  size_t at = 0;
  while (fields.size() < 4 && at < d.size()) {
    if (d[at] == '#') {
      while (at < d.size() && d[at] != '\n') ++at;
    } else if (std::isspace(d[at])) {
      ++at;
    } else if (d[at] == 'P') {
      // Steps over the letter and the digit together, then takes the digit as the first field.
      at += 2;
      fields.push_back(d[at - 1] - '0');
    } else {
      Int64 v = 0;
      while (at < d.size() && std::isdigit(d[at])) v = v * 10 + (d[at++] - '0');
      fields.push_back(v);
    }
  }
  // Exactly one whitespace byte separates the maximum value from the pixels. Skipping more would
  // swallow pixels whose value happens to be that of a space or a newline.
  ++at;
  p.width = Integer(fields[1]), p.height = Integer(fields[2]);
  // A grey sample is spread over the three channels, so 0x80 becomes 0x808080 and both kinds of
  // file compare alike.
  const bool grey = fields[0] == 5;
  // The bound needs all bytes of a pixel to be present, so an incomplete last one is left out and
  // Compare then sees a different pixel count.
  for (; at + (grey ? 0 : 2) < d.size(); at += grey ? 1 : 3)
    p.pixels.push_back(grey ? d[at] * 0x010101u : std::uint32_t(d[at] << 16 | d[at + 1] << 8 | d[at + 2]));
  return p;
}

void WritePpm(const std::string& path, const Picture& p) {
  std::string head = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  std::vector<Byte> d(head.begin(), head.end());
  for (std::uint32_t c : p.pixels) d.push_back(Byte(c >> 16)), d.push_back(Byte(c >> 8)), d.push_back(Byte(c));
  WriteFile(path, d);
}

// The largest difference of one channel, and the mean absolute one.
struct Difference {
  int largest = 0;
  double mean = 0;
};
Difference Compare(const Picture& a, const Picture& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  Difference d;
  // Pictures with different pixel counts get the worst values, so the upper limits in the callers
  // fail too and the loop below never reads past the shorter one.
  if (a.pixels.size() != b.pixels.size()) return {255, 255};
  Int64 sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      // The channels become int before they are subtracted; as unsigned values, 3 - 5 would wrap
      // around to a huge number.
      const int e = std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
      d.largest = std::max(d.largest, e);
      sum += e;
    }
  // The mean is taken over channels, not pixels: two pixels with one channel off by 6 give 6 / 6 =
  // 1.
  d.mean = double(sum) / (3.0 * double(a.pixels.size()));
  return d;
}

// A smooth photo-like picture with a few edges.
Picture Photo(Integer w, Integer h) {
  Picture p{w, h, {}};
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      // Red and green stay between 28 and 228, so they fit their bytes without clamping and cannot
      // spill into a neighbour when shifted. The smooth waves suit JPEG; the 16-pixel squares of
      // blue below supply the edges.
      const int r = int(128 + 100 * std::sin(x / 9.0)), g = int(128 + 100 * std::cos(y / 7.0));
      const int b = (x / 16 + y / 16) % 2 ? 200 : 40;
      p.pixels.push_back(std::uint32_t(r << 16 | g << 8 | b));
    }
  return p;
}

std::unique_ptr<TBitmap> BitmapOf(const Picture& p) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(p.width, p.height);
  for (Integer y = 0; y < p.height; ++y) {
    // ScanLine is asked for every row instead of stepping a pointer, so neither the row padding
    // nor the order of rows in memory matters here.
    auto* row = static_cast<Byte*>(b->ScanLine(y));
    for (Integer x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.pixels[size_t(y * p.width + x)];
      // A 24-bit row holds blue, green, red, so the low byte of 0xRRGGBB goes first.
      row[3 * x] = Byte(c), row[3 * x + 1] = Byte(c >> 8), row[3 * x + 2] = Byte(c >> 16);
    }
  }
  return b;
}

// Returns the JPEG file that the class writes for the picture. The options are set before the
// bitmap is assigned; the quality test below also covers a change after it.
std::vector<Byte> Encoded(const Picture& p, Integer quality, bool grey = false) {
  auto b = BitmapOf(p);
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(quality);
  jpeg.SetGrayscale(grey);
  jpeg.Assign(b.get());
  TMemoryStream s;
  jpeg.SaveToStream(s);
  return s.Bytes();
}

Picture Decoded(const std::vector<Byte>& bytes, TJPEGPixelFormat format = jf24Bit) {
  TJPEGImage jpeg;
  jpeg.SetPixelFormat(format);
  TMemoryStream s(bytes);
  jpeg.LoadFromStream(s);
  // The pixels are copied while the image, which owns the bitmap, is still alive.
  return Of(*jpeg.Bitmap());
}

// The data with the frame header's size replaced (a baseline file).
std::vector<Byte> WithDeclaredSize(std::vector<Byte> bytes, Integer width, Integer height) {
  // 0 can stand for "not found", because a JPEG file has its start marker at offset 0.
  size_t sof = 0;
  // FF C0 is the marker of a baseline frame header. Other kinds of frame use other markers, so a
  // progressive or arithmetic-coded file fails the check below and comes back unchanged.
  for (size_t i = 0; i + 1 < bytes.size() && sof == 0; ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) sof = i;
  EXPECT_GT(sof, 0u) << "no baseline frame header";
  if (sof == 0) return bytes;
  // After the marker come two bytes of length and one of precision, then height before width, high
  // byte first. 30000 is 0x7530 and is written as 75 30. The compressed data stays as it was, so
  // header and data no longer agree.
  bytes[sof + 5] = Byte(height >> 8), bytes[sof + 6] = Byte(height);
  bytes[sof + 7] = Byte(width >> 8), bytes[sof + 8] = Byte(width);
  return bytes;
}

bool HavePeers() { return ProgramExists(kConvert) && ProgramExists(kDjpeg); }
}  // namespace

TEST(TJPEGImage, OursDecodeInImageMagickAndDjpeg) {
  if (!HavePeers()) GTEST_SKIP() << "ImageMagick's convert or djpeg is not installed";
  const std::string dir = TempFolder("jpeg-ours");
  // Neither 61 nor 37 is a multiple of 8, so the blocks at the right and bottom edges are only
  // partly used and have to be cropped.
  const Picture photo = Photo(61, 37);
  const std::vector<Byte> bytes = Encoded(photo, 92);
  WriteFile(dir + "/ours.jpg", bytes);
  ASSERT_EQ(RunCommand(std::string(kConvert) + " " + dir + "/ours.jpg " + dir + "/im.ppm"), 0);
  ASSERT_EQ(RunCommand(std::string(kDjpeg) + " -outfile " + dir + "/dj.ppm " + dir + "/ours.jpg"), 0);
  const Picture ours = Decoded(bytes);
  // All three decode the same file, so the loss of compression cancels out and only rounding
  // between decoders is left. The comparison with the source picture further down measures the
  // loss itself.
  for (const char* peer : {"/im.ppm", "/dj.ppm"}) {
    const Difference d = Compare(ours, ReadPpm(dir + peer));
    EXPECT_LE(d.largest, 3) << peer;
    EXPECT_LT(d.mean, 0.5) << peer;
  }
  EXPECT_LT(Compare(ours, photo).mean, 4.0) << "quality 92 stays near the picture";
}

TEST(TJPEGImage, ImageMagicksFilesLoadNearItsOwnDecoding) {
  if (!HavePeers()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string dir = TempFolder("jpeg-im");
  WritePpm(dir + "/in.ppm", Photo(50, 40));
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {{"baseline", "-quality 85"},
                        {"progressive", "-quality 85 -interlace Plane"},
                        {"4:4:4", "-quality 95 -sampling-factor 1x1"},
                        {"grey", "-quality 90 -colorspace Gray"},
                        {"cmyk", "-quality 95 -colorspace CMYK"}};
  for (const Case& c : cases) {
    ASSERT_EQ(RunCommand(std::string(kConvert) + " " + dir + "/in.ppm " + c.options + " " + dir + "/im.jpg"), 0) << c.name;
    // ImageMagick decodes its own file back to RGB, which also brings the grey and CMYK files to a
    // form that Compare can use.
    ASSERT_EQ(RunCommand(std::string(kConvert) + " " + dir + "/im.jpg -colorspace sRGB -type TrueColor " + dir + "/im.ppm"), 0)
        << c.name;
    TJPEGImage jpeg;
    jpeg.LoadFromFile(dir + "/im.jpg");
    EXPECT_EQ(jpeg.Width(), 50) << c.name;
    EXPECT_EQ(jpeg.Height(), 40) << c.name;
    const Difference d = Compare(Of(*jpeg.Bitmap()), ReadPpm(dir + "/im.ppm"));
    // CMYK has to be converted to RGB on both sides, so single channels may differ more there; the
    // limit on the mean stays the same for all cases.
    EXPECT_LE(d.largest, std::string(c.name) == "cmyk" ? 12 : 3) << c.name;
    EXPECT_LT(d.mean, 1.0) << c.name;
    if (std::string(c.name) == "grey") {
      EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), pf8bit) << "grey pictures are read at 8 bits";
    }
  }
}

TEST(TJPEGImage, QualityAndGreyScaleHaveTheirEffect) {
  const Picture photo = Photo(64, 64);
  const std::vector<Byte> low = Encoded(photo, 10), high = Encoded(photo, 95), zero = Encoded(photo, 0);
  EXPECT_LT(low.size(), high.size() / 2);
  EXPECT_LE(zero.size(), low.size()) << "quality 0 is the lowest";
  // Sizes alone would not show that quality reaches the pixels, so the error at quality 10 must
  // also be more than twice that at 95.
  EXPECT_GT(Compare(Decoded(low), photo).mean, 2 * Compare(Decoded(high), photo).mean);
  const std::vector<Byte> grey = Encoded(photo, 90, true);
  EXPECT_LT(grey.size(), high.size());
  const Picture greyPicture = Decoded(grey);
  // A pixel is grey when its lowest byte repeated three times gives the pixel again, as in
  // 0x7A7A7A.
  for (std::uint32_t c : greyPicture.pixels) ASSERT_EQ(c, (c & 0xFF) * 0x010101u) << "every pixel grey";
  TJPEGImage jpeg;
  TMemoryStream s(grey);
  jpeg.LoadFromStream(s);
  EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), pf8bit);
  // With a count of 0 and no buffer, GetPaletteEntries returns the number of entries in the
  // palette.
  EXPECT_EQ(GetPaletteEntries(jpeg.Palette(), 0, 0, nullptr), 256u);
  // A picture given as a bitmap is compressed again when its options change.
  auto b = BitmapOf(photo);
  TJPEGImage fromBitmap;
  fromBitmap.Assign(b.get());
  TMemoryStream first, second;
  fromBitmap.SaveToStream(first);
  // No new Assign comes between the two saves, so the second one can only be smaller if the data
  // kept from the first is dropped when the quality changes.
  fromBitmap.SetCompressionQuality(20);
  fromBitmap.SaveToStream(second);
  EXPECT_LT(second.Size(), first.Size());
}

TEST(TJPEGImage, EightBitPictures) {
  const std::vector<Byte> bytes = Encoded(Photo(40, 30), 90);
  TJPEGImage jpeg;
  TMemoryStream s(bytes);
  jpeg.LoadFromStream(s);
  EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), pf24bit);
  // The bitmap has already been made at 24 bits here, so the change of format has to discard it
  // and decode again.
  jpeg.SetPixelFormat(jf8Bit);
  EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), pf8bit) << "quantised by the library";
  // Reducing the picture to a palette of 256 colours shifts many pixels a little, hence the wide
  // limit, which still catches a wrong palette or swapped channels.
  EXPECT_LT(Compare(Of(*jpeg.Bitmap()), Decoded(bytes)).mean, 20.0);
  // The screen depth is state outside this test and has to be set back at the end. The check in
  // between is an EXPECT, which goes on after a failure, where an ASSERT would return before the
  // reset.
  SetScreenBitsPerPixel(8);
  TJPEGImage onPalette;
  TMemoryStream again(bytes);
  onPalette.LoadFromStream(again);
  EXPECT_EQ(onPalette.Bitmap()->PixelFormat(), pf8bit) << "on a palette display";
  SetScreenBitsPerPixel(24);
}

TEST(TJPEGImage, PicturesFilesAndCopies) {
  const std::string dir = TempFolder("jpeg-files");
  auto b = BitmapOf(Photo(20, 10));
  TJPEGImage jpeg;
  EXPECT_TRUE(jpeg.Empty());
  jpeg.Assign(b.get());
  EXPECT_EQ(jpeg.Width(), 20);
  jpeg.SaveToFile(dir + "/a.JPG");
  TPicture picture;
  picture.LoadFromFile(dir + "/a.JPG");
  ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 20);
  // Both extensions, .JPG in capitals and .jpeg, have to lead to the same class.
  std::filesystem::copy_file(dir + "/a.JPG", dir + "/b.jpeg");
  picture.LoadFromFile(dir + "/b.jpeg");
  EXPECT_EQ(picture.Height(), 10);
  TBitmap decoded;
  decoded.Assign(picture.Graphic());
  EXPECT_EQ(decoded.Width(), 20);
  EXPECT_EQ(decoded.PixelFormat(), pf24bit);
  TJPEGImage copy;
  copy.Assign(picture.Graphic());
  TMemoryStream a, c;
  static_cast<TJPEGImage*>(picture.Graphic())->SaveToStream(a);
  copy.SaveToStream(c);
  // Equal bytes show that neither the copy nor the save compressed the picture again, which would
  // lose quality each time.
  EXPECT_EQ(a.Bytes(), c.Bytes()) << "loaded data is written as it was";
  EXPECT_THROW(copy.SetWidth(5), EInvalidGraphicOperation);
  TBitmap canvas;
  canvas.SetSize(40, 20);
  canvas.Canvas()->StretchDraw(Rect(0, 0, 40, 20), &copy);
  // The last pixel shows that the stretch reached the far corner. Photo keeps red at 228 or less,
  // so its own colours cannot be mistaken for white.
  EXPECT_NE(canvas.Canvas()->Pixels(39, 19), clWhite);
}

TEST(TJPEGImage, DamagedDataRaisesClearErrors) {
  const std::vector<Byte> good = Encoded(Photo(24, 16), 80);
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
    const char* message;
  };
  // 30000 x 30000 is 900 million pixels, which must be refused by the declared size and not by
  // running out of memory.
  const std::vector<Byte> huge = WithDeclaredSize(good, 30000, 30000);
  const std::vector<Byte> zero = WithDeclaredSize(good, 0, 16);
  const Case cases[] = {
      {"not a JPEG file", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "JPEG image is not valid"},
      {"only the start marker", {0xFF, 0xD8}, "JPEG image is not valid"},
      {"size beyond any data", huge, "too large"},
      {"width 0", zero, "JPEG image is not valid"},
      {"cut after the header", std::vector<Byte>(good.begin(), good.begin() + Int64(good.size() / 2)),
       "JPEG image is not valid"},
  };
  for (const Case& c : cases) {
    try {
      TJPEGImage jpeg;
      TMemoryStream s(c.bytes);
      jpeg.LoadFromStream(s);
      // Damage may be noticed while loading or only when the pixels are decoded, so both calls
      // stand inside the try.
      jpeg.Bitmap();
      ADD_FAILURE() << c.what << ": read";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // Every cut of the file is refused or read, never more.
  for (size_t n = 1; n < good.size(); n += 7) {
    // The cuts start at one byte because a stream with none is no error: it gives an empty
    // picture, as the end of this test checks.
    TJPEGImage jpeg;
    TMemoryStream s(std::vector<Byte>(good.begin(), good.begin() + Int64(n)));
    EXPECT_THROW(
        {
          jpeg.LoadFromStream(s);
          jpeg.Bitmap();
        },
        EInvalidGraphic)
        << n;
  }
  TJPEGImage empty;
  TMemoryStream nothing;
  empty.LoadFromStream(nothing);
  EXPECT_TRUE(empty.Empty());
}

// A header may declare a size that the few bytes behind it cannot fill
// (libjpeg would make up the missing blocks, at the time and memory of a
// real picture): such a file is refused when it is loaded, before any pixel
// is made. Huffman-coded data spends at least one bit on every block, and
// the most compact real pictures, flat ones coded with the fewest bits,
// still load.
TEST(TJPEGImage, ASizeTheDataCannotFillIsRefusedBeforeThePixels) {
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  };
  // By the rule of one bit per block, 16384 x 16384 has 2048 x 2048 blocks in one channel and
  // needs at least 524,288 bytes. 2000 x 2000 has 62,500 blocks and still needs over 7,800 bytes
  // for brightness alone.
  const Case refused[] = {
      {"grey 8 x 8 declared 16384 x 16384", WithDeclaredSize(Encoded(Photo(8, 8), 50, true), 16384, 16384)},
      {"colour 24 x 16 declared 16384 x 16384", WithDeclaredSize(Encoded(Photo(24, 16), 80), 16384, 16384)},
      {"colour 24 x 16 declared 2000 x 2000", WithDeclaredSize(Encoded(Photo(24, 16), 80), 2000, 2000)},
  };
  for (const Case& c : refused) {
    TJPEGImage jpeg;
    TMemoryStream s(c.bytes);
    try {
      // Bitmap is not called here, so the refusal has to come from loading itself.
      jpeg.LoadFromStream(s);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EInvalidGraphic& e) {
      // The longer text tells this refusal apart from the other errors that begin with "JPEG image
      // is not valid".
      EXPECT_NE(std::string(e.what()).find("JPEG image is not valid (its data cannot fill its"), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  const Picture flat{512, 512, std::vector<std::uint32_t>(512 * 512, 0x808080)};
  std::vector<Case> compact = {{"ours, flat 512 x 512", Encoded(flat, 50)}};
  if (ProgramExists(kConvert)) {
    const std::string dir = TempFolder("jpeg-flat");
    // Flat grey with optimised Huffman tables comes close to the lower bound, in baseline,
    // progressive and grey progressive form. These files guard against a limit so strict that it
    // refuses real pictures.
    for (const char* options : {"", "-interlace Plane", "-colorspace Gray -interlace Plane"}) {
      const std::string name = dir + "/flat.jpg";
      ASSERT_EQ(RunCommand(std::string(kConvert) + " -size 2048x2048 xc:gray50 " + options +
                           " -define jpeg:optimize-coding=true " + name), 0) << options;
      compact.push_back({options, ReadFile(name)});
    }
  }
  for (const Case& c : compact) {
    TJPEGImage jpeg;
    TMemoryStream s(c.bytes);
    ASSERT_NO_THROW(jpeg.LoadFromStream(s)) << c.what;
    // 512 covers both our own file and ImageMagick's of 2048 x 2048. Asking for the bitmap next
    // makes sure that the data also decodes.
    EXPECT_GE(jpeg.Width(), 512) << c.what;
    EXPECT_EQ(jpeg.Bitmap()->Width(), jpeg.Width()) << c.what;
  }
}

// Arithmetic-coded data bounds no size: empty blocks cost a fraction of a
// bit each, and data that ends early is read as zeros to the end. A header
// of such a file that declares a huge picture is refused before any pixel
// is made; the same file at its real size loads.
TEST(TJPEGImage, AnArithmeticCodedPictureHasASmallerLimit) {
  // 209 bytes: an 8 x 8 colour picture (arithmetic-coded by cjpeg) whose
  // frame header (offset 158) says 16384 x 16384.
  std::vector<Byte> declared = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
      0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07,
      0x07, 0x09, 0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12, 0x13, 0x0F, 0x14,
      0x1D, 0x1A, 0x1F, 0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20, 0x22, 0x2C, 0x23, 0x1C,
      0x1C, 0x28, 0x37, 0x29, 0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27, 0x39, 0x3D, 0x38, 0x32, 0x3C,
      0x2E, 0x33, 0x34, 0x32, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x09, 0x09, 0x09, 0x0C, 0x0B, 0x0C, 0x18, 0x0D,
      0x0D, 0x18, 0x32, 0x21, 0x1C, 0x21, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
      0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
      0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
      0x32, 0x32, 0x32, 0x32, 0x32, 0xFF, 0xC9, 0x00, 0x11, 0x08, 0x40, 0x00, 0x40, 0x00, 0x03, 0x01, 0x22,
      0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xCC, 0x00, 0x0A, 0x00, 0x10, 0x10, 0x05, 0x01, 0x10,
      0x11, 0x05, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0xFF,
      0x00, 0xBF, 0xF0, 0xFF, 0xD9};
  // The changes below go to fixed offsets, so a byte lost or added in the table above has to stop
  // the test here.
  ASSERT_EQ(declared.size(), 209u);
  // WithDeclaredSize looks for FF C0 and cannot serve here, as this frame header starts with FF
  // C9. From offset 158 the height is at 163 and the width at 165; 16384 is 0x4000 and is written
  // as 40 00.
  const auto sized = [&](int width, int height) {
    std::vector<Byte> bytes = declared;
    bytes[163] = Byte(height >> 8), bytes[164] = Byte(height), bytes[165] = Byte(width >> 8), bytes[166] = Byte(width);
    return bytes;
  };
  // The second size is a single row more than 8192 x 8192, so a picture only just over 67,108,864
  // pixels must be refused too.
  for (const auto& [width, height] : {std::pair{16384, 16384}, std::pair{8192, 8193}}) {
    TJPEGImage jpeg;
    TMemoryStream s(sized(width, height));
    try {
      jpeg.LoadFromStream(s);
      ADD_FAILURE() << width << " x " << height << ": loaded";
    } catch (const EInvalidGraphic& e) {
      // rfind from position 0 finds the text only at the very start of the message.
      EXPECT_EQ(std::string(e.what()).rfind("JPEG image is too large", 0), 0u) << e.what();
    }
  }
  TJPEGImage real;
  // Same bytes with the real size: the refusals above depend on the declared size, not on the
  // arithmetic coding.
  TMemoryStream s(sized(8, 8));
  ASSERT_NO_THROW(real.LoadFromStream(s));
  EXPECT_EQ(real.Bitmap()->Width(), 8);
}
