// Frame import from pictures: bitmaps of every depth, reduction of deeper
// ones, transparency from bitmaps, icons and metafiles, pictures of any
// registered format, and importing a frame's own bitmap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gif/ColorReduction.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Jpeg.h"
#include "tests/gif/colour_support.h"
#include "tests/gif/image_support.h"
#include "tests/gif/render_support.h"

using colourtest::BitmapOf;
using colourtest::IndicesOf;
using colourtest::PixelsOf;
using rendertest::AddFrame;
using colourtest::ExpectGIFError;
using rendertest::IndexedBitmap;
using rendertest::MonochromeBitmap;
using rendertest::ProgressLog;
using rendertest::Rgb;

namespace {

// A frame of a new image, filled from the source.
struct Imported {
  TGIFImage image;
  TGIFSubImage* frame;
  explicit Imported(TReductionMethod method = rdWebSafe216) {
    image.ReductionMethod = method;
    frame = AddFrame(image, 0, 0, {}, {});
  }
  std::vector<Byte> Pixels() const {
    return std::vector<Byte>(frame->Pixels(), frame->Pixels() + frame->PixelBufferSize);
  }
  std::vector<Rgb> Colours() const {
    std::vector<Rgb> colours;
    const Byte* e = frame->LocalTable->RGBEntries();
    for (Integer i = 0; i < frame->LocalTable->UsedEntries(); ++i) colours.push_back({e[3 * i], e[3 * i + 1], e[3 * i + 2]});
    return colours;
  }
};

const std::vector<Rgb> kTable = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};

}  // namespace

TEST(RenderImport, IndexedBitmapsKeepTheirColoursAndIndices) {
  struct Case {
    TPixelFormat format;
    Integer width;
    std::vector<Byte> values;  // two rows
  };
  // Odd widths: the last byte of a row holds fewer pixels than it could.
  const Case cases[] = {
      {pf8bit, 3, {0, 4, 2, 3, 1, 0}},
      {pf4bit, 3, {1, 4, 2, 3, 0, 4}},
      {pf4bit, 1, {4, 3}},
      {pf1bit, 10, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<Rgb> table = c.format == pf1bit ? std::vector<Rgb>{{10, 20, 30}, {200, 100, 50}} : kTable;
    auto bitmap = IndexedBitmap(c.format, c.width, 2, table, c.values);
    ASSERT_EQ(bitmap->PixelFormat(), c.format);
    Imported in;
    in.frame->Assign(bitmap.get());
    EXPECT_EQ(in.frame->Width(), c.width);
    EXPECT_EQ(in.frame->Height(), 2);
    EXPECT_EQ(in.Pixels(), c.values) << int(c.format) << " " << c.width;
    EXPECT_EQ(in.Colours(), table);
    EXPECT_FALSE(in.frame->TransparencyOn);
    EXPECT_EQ(in.frame->ExtensionList->GetCount(), 0);
    // The converted bitmap stays as the rendering and shows the same picture.
    ASSERT_TRUE(in.frame->BitmapCached());
    EXPECT_EQ(PixelsOf(*in.frame->RenderedBitmap()), PixelsOf(*bitmap));
  }
}

TEST(RenderImport, TrueColourWithoutReductionKeepsColoursExactly) {
  // Colours in order of first appearance.
  auto bitmap = BitmapOf({{{5, 6, 7}, {200, 0, 1}, {5, 6, 7}}, {{0, 0, 0}, {200, 0, 1}, {5, 6, 7}}});
  Imported in(rdTrueColor);
  in.frame->Assign(bitmap.get());
  EXPECT_EQ(in.Colours(), (std::vector<Rgb>{{5, 6, 7}, {200, 0, 1}, {0, 0, 0}}));
  EXPECT_EQ(in.Pixels(), (std::vector<Byte>{0, 1, 0, 2, 1, 0}));

  // 256 colours fit, each kept; the 257th overflows the table.
  std::vector<std::vector<Rgb>> rows(1);
  for (int i = 0; i < 256; ++i) rows[0].push_back({Byte(i), Byte(255 - i), Byte(i * 7)});
  Imported full(rdTrueColor);
  full.frame->Assign(BitmapOf(rows).get());
  ASSERT_EQ(full.frame->LocalTable->UsedEntries(), 256);
  EXPECT_EQ(full.Colours(), rows[0]);
  EXPECT_EQ(PixelsOf(*full.frame->RenderedBitmap()), rows);

  rows[0].push_back({1, 2, 3});
  Imported over(rdTrueColor);
  ProgressLog log;
  log.Attach(over.image);
  ExpectGIFError([&] { over.frame->Assign(BitmapOf(rows).get()); }, gifmsg::ColorTableOverflow);
  ASSERT_FALSE(log.entries.empty());
  EXPECT_EQ(log.entries.back(), "2 0 Converting...");
}

TEST(RenderImport, DeeperBitmapsAreReducedWithTheImagesSettings) {
  const auto photo = colourtest::PhotoLikeBitmap(40, 30);
  for (TPixelFormat format : {pfDevice, pf16bit, pf24bit, pf32bit}) {
    TBitmap source;
    source.Assign(photo.get());
    source.SetPixelFormat(format);
    TBitmap reference;
    reference.Assign(&source);
    auto expected = ReduceToPalette(reference, rdWebSafe216, dtFloydSteinberg, 8, nullptr);
    Imported in;
    in.image.DitherKind = dtFloydSteinberg;
    ProgressLog log;
    log.Attach(in.image);
    in.frame->Assign(&source);
    EXPECT_EQ(in.frame->LocalTable->UsedEntries(), 216) << int(format);
    std::vector<Byte> flat;
    for (const auto& row : IndicesOf(*expected)) flat.insert(flat.end(), row.begin(), row.end());
    EXPECT_EQ(in.Pixels(), flat) << int(format);
    EXPECT_EQ(log.Count(psStarting, gifmsg::Converting), 1);
    EXPECT_EQ(log.entries.back(), "2 100 Converting...");
  }
}

TEST(RenderImport, ATransparentBitmapGetsATransparentColour) {
  auto bitmap = IndexedBitmap(pf8bit, 3, 2, kTable, {1, 2, 1, 3, 1, 2});
  bitmap->SetTransparentColor(clRed);  // the colour of index 1
  bitmap->SetTransparent(true);
  Imported in;
  in.frame->Assign(bitmap.get());
  ASSERT_TRUE(in.frame->TransparencyOn);
  ASSERT_NE(in.frame->ControlExtension, nullptr);
  // Sorted by use (red 3, green 2, blue 1; the unused colours dropped), then
  // black appended as the transparent colour.
  EXPECT_EQ(in.Colours(), (std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}));
  EXPECT_EQ(in.frame->ControlExtension->QueryTransparentIndex(), 3);
  EXPECT_EQ(in.Pixels(), (std::vector<Byte>{3, 1, 3, 2, 3, 1}));
  EXPECT_TRUE(in.frame->MaskReady());
  // The frame's bitmap draws opaque; the mask makes it transparent.
  EXPECT_FALSE(in.frame->RenderedBitmap()->Transparent());
}

TEST(RenderImport, TransparencyFromMasks) {
  Imported in;
  in.frame->Assign(IndexedBitmap(pf8bit, 3, 1, kTable, {1, 2, 3}).get());
  // A mask smaller than the frame is refused before anything changes.
  TBitmap small;
  small.SetHandle(MonochromeBitmap(2, 1, {true, true}));
  ExpectGIFError([&] { in.frame->TransparencyFromMask(small); }, "Transparency mask is smaller than the frame");
  EXPECT_EQ(in.frame->LocalTable->UsedEntries(), 5);
  // An all-opaque mask adds nothing (the table is sorted and cut to its use).
  HBITMAP opaque = MonochromeBitmap(3, 1, {false, false, false});
  in.frame->TransparencyFromHandle(opaque);
  EXPECT_EQ(in.frame->LocalTable->UsedEntries(), 3);
  EXPECT_EQ(in.frame->ExtensionList->GetCount(), 0);
  EXPECT_EQ(GetObjectType(opaque), OBJ_BITMAP) << "the handle stays the caller's";
  DeleteObject(opaque);
  // A larger mask is read where it covers the frame.
  HBITMAP larger = MonochromeBitmap(4, 2, {false, true, false, true, true, true, true, true});
  in.frame->TransparencyFromHandle(larger);
  DeleteObject(larger);
  EXPECT_EQ(in.frame->LocalTable->UsedEntries(), 4);
  EXPECT_EQ(in.frame->Pixels()[1], 3);
  EXPECT_TRUE(in.frame->TransparencyOn);

  // A full table takes no transparent colour.
  std::vector<Rgb> colours;
  std::vector<Byte> values;
  for (int i = 0; i < 256; ++i) colours.push_back({Byte(i), 0, 0}), values.push_back(Byte(i));
  Imported full;
  full.frame->Assign(IndexedBitmap(pf8bit, 256, 1, colours, values).get());
  HBITMAP all = MonochromeBitmap(256, 1, std::vector<bool>(256, true));
  full.frame->TransparencyFromHandle(all);
  DeleteObject(all);
  EXPECT_FALSE(full.frame->TransparencyOn);
  EXPECT_EQ(full.frame->LocalTable->UsedEntries(), 256);
}

namespace {

// An icon of the colours (rows from the top) and its mask (true:
// transparent).
std::unique_ptr<TIcon> IconOf(const std::vector<std::vector<Rgb>>& colours, const std::vector<bool>& mask) {
  auto picture = BitmapOf(colours);
  const Integer width = picture->Width(), height = picture->Height();
  HBITMAP monochrome = MonochromeBitmap(width, height, mask);
  ICONINFO info{TRUE, 0, 0, monochrome, picture->Handle()};
  HICON handle = CreateIconIndirect(&info);
  DeleteObject(monochrome);
  auto icon = std::make_unique<TIcon>();
  icon->SetHandle(handle);
  return icon;
}

}  // namespace

TEST(RenderImport, IconsCarryTheirMask) {
  const std::vector<std::vector<Rgb>> colours = {{{255, 0, 0}, {0, 0, 255}}, {{0, 0, 255}, {0, 0, 255}}};
  Imported opaque(rdTrueColor);
  opaque.frame->Assign(IconOf(colours, {false, false, false, false}).get());
  // Sorted by use on the way (blue three times, red once).
  EXPECT_EQ(opaque.Colours(), (std::vector<Rgb>{{0, 0, 255}, {255, 0, 0}}));
  EXPECT_EQ(opaque.frame->ExtensionList->GetCount(), 0);
  EXPECT_FALSE(opaque.frame->TransparencyOn);

  // Icons hold black under their transparent pixels.
  Imported one(rdTrueColor);
  one.frame->Assign(IconOf({{{0, 0, 0}, {0, 0, 255}}, {{0, 0, 255}, {0, 0, 255}}}, {true, false, false, false}).get());
  // Drawn on white, the transparent pixel is white; black comes last.
  EXPECT_EQ(one.Colours(), (std::vector<Rgb>{{0, 0, 255}, {255, 255, 255}, {0, 0, 0}}));
  ASSERT_NE(one.frame->ControlExtension, nullptr);
  EXPECT_EQ(one.frame->ControlExtension->QueryTransparentIndex(), 2);
  EXPECT_EQ(one.Pixels(), (std::vector<Byte>{2, 0, 0, 0}));
}

namespace {

// A placeable WMF of 8 x 8 pixels holding the records (each its size in
// words, its function and its parameters, as 16-bit words) and the end
// record.
std::vector<Byte> Wmf8x8(const std::vector<Word>& records, unsigned objects, unsigned largest) {
  std::vector<Byte> b;
  auto u16 = [&](unsigned v) { b.push_back(Byte(v)), b.push_back(Byte(v >> 8)); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(0x9AC6CDD7), u16(0), u16(0), u16(0), u16(8), u16(8), u16(96), u32(0);
  Word sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) sum ^= Word(b[i] | b[i + 1] << 8);
  u16(sum);
  const unsigned words = unsigned(records.size()) + 3;
  u16(1), u16(9), u16(0x0300), u32(9 + words), u16(objects), u32(largest), u16(0);
  for (Word w : records) u16(w);
  u32(3), u16(0);  // end
  return b;
}

// A red square over (2, 2)-(6, 6) (right and bottom exclusive), the rest
// left unpainted.
std::vector<Byte> RedSquareWmf() {
  return Wmf8x8({5, 0, 0x020B, 0, 0,               // window origin
                 5, 0, 0x020C, 8, 8,               // window extent
                 7, 0, 0x02FC, 0, 0x00FF, 0, 0,    // red solid brush
                 4, 0, 0x012D, 0,                  // select it
                 8, 0, 0x02FA, 5, 0, 0, 0, 0,      // null pen
                 4, 0, 0x012D, 1,                  // select it
                 7, 0, 0x041B, 7, 7, 2, 2},        // rectangle, no outline
                2, 7);
}

}  // namespace

TEST(RenderImport, MetafilesAreTransparentWhereTheyDoNotPaint) {
  TMetafile metafile;
  TMemoryStream stream(RedSquareWmf());
  metafile.LoadFromStream(stream);
  ASSERT_EQ(metafile.Width(), 8);
  Imported in(rdTrueColor);
  in.frame->Assign(&metafile);
  ASSERT_TRUE(in.frame->TransparencyOn);
  const Byte transparent = in.frame->ControlExtension->QueryTransparentIndex();
  const TColor red = TGIFColorMap::JoinColor(255, 0, 0);
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 8; ++x) {
      const Byte p = in.frame->PixelAt(x, y);
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      if (inside)
        EXPECT_EQ(in.frame->LocalTable->GetEntry(p), red) << x << "," << y;
      else
        EXPECT_EQ(p, transparent) << x << "," << y;
    }
}

TEST(RenderImport, DamagedMetafilesTellTheirOwnReason) {
  // A polygon whose point count runs past its record, and more saved
  // device context states than a player keeps.
  std::vector<Word> saves;
  for (int i = 0; i <= 65536; ++i) saves.insert(saves.end(), {3, 0, 0x001E});
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"polygon", Wmf8x8({4, 0, 0x0324, 32767}, 0, 4),
       "record 0 (type 0x0324) holds 32767 points, more than its size"},
      {"saved states", Wmf8x8(saves, 0, 3), "too many saved device context states"},
  };
  for (const Case& c : cases) {
    TMetafile metafile;
    TMemoryStream stream(c.bytes);
    metafile.LoadFromStream(stream);
    ASSERT_FALSE(metafile.Empty()) << c.name;
    // Into a frame, and into a whole image, which falls back to the
    // general assignment only when the frame refuses the picture's kind.
    for (bool whole : {false, true}) {
      Imported in(rdTrueColor);
      try {
        if (whole)
          in.image.Assign(&metafile);
        else
          in.frame->Assign(&metafile);
        ADD_FAILURE() << c.name << " was imported";
      } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
      }
    }
  }
}

TEST(RenderImport, PicturesOfEveryRegisteredFormat) {
  gifcheck::TempDir dir;
  // The same 3-colour picture as BMP and as JPEG (greys, which the JPEG
  // keeps nearly exactly), and a metafile.
  auto bitmap = BitmapOf({{{0, 0, 0}, {128, 128, 128}}, {{255, 255, 255}, {128, 128, 128}}});
  bitmap->SaveToFile((dir / "a.bmp").string());
  TJPEGImage jpeg;
  jpeg.Assign(bitmap.get());
  jpeg.SetCompressionQuality(100);
  jpeg.SaveToFile((dir / "a.JPG").string());
  gifcheck::WriteFile(dir / "a.wmf", RedSquareWmf());
  for (const char* name : {"a.bmp", "a.JPG", "a.wmf"}) {
    TPicture picture;
    picture.LoadFromFile((dir / name).string());
    Imported in(rdTrueColor);
    in.frame->Assign(&picture);
    EXPECT_EQ(in.frame->Width(), picture.Width()) << name;
    EXPECT_EQ(in.frame->Height(), picture.Height()) << name;
    ASSERT_NE(in.frame->RenderedBitmap(), nullptr) << name;
    if (std::string(name) != "a.wmf") {
      const auto pixels = PixelsOf(*in.frame->RenderedBitmap());
      const auto expected = PixelsOf(*bitmap);
      for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 2; ++x)
          for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(pixels[y][x][c], expected[y][x][c], 8) << name;
    }
  }
  // An empty picture empties the frame; what is no picture is refused.
  Imported in;
  in.frame->Assign(IndexedBitmap(pf8bit, 1, 1, kTable, {1}).get());
  TPicture empty;
  in.frame->Assign(&empty);
  EXPECT_TRUE(in.frame->IsEmptyFrame());
  TStrings strings;
  EXPECT_THROW(in.frame->Assign(&strings), EConvertError);
}

TEST(RenderImport, DamagedPicturesRaiseClearErrors) {
  gifcheck::TempDir dir;
  auto bitmap = colourtest::PhotoLikeBitmap(16, 16);
  TMemoryStream bmp;
  bitmap->SaveToStream(bmp);
  TJPEGImage jpeg;
  jpeg.Assign(bitmap.get());
  TMemoryStream jpg;
  jpeg.SaveToStream(jpg);
  // An ICO file whose one image says it is larger than the file.
  const std::vector<Byte> ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0x00, 0x10, 0, 0, 22, 0, 0, 0,
                                 40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 32, 0};
  struct Case {
    std::string name;
    std::vector<Byte> bytes;
  };
  const Case cases[] = {
      {"cut.bmp", std::vector<Byte>(bmp.Bytes().begin(), bmp.Bytes().begin() + 200)},
      {"cut.jpg", std::vector<Byte>(jpg.Bytes().begin(), jpg.Bytes().begin() + Integer(jpg.Bytes().size() / 2))},
      {"big.ico", ico},
  };
  for (const Case& c : cases) {
    gifcheck::WriteFile(dir / c.name, c.bytes);
    Imported in;
    try {
      TPicture picture;
      picture.LoadFromFile((dir / c.name).string());
      in.frame->Assign(&picture);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Exception& e) {
      EXPECT_FALSE(std::string(e.what()).empty()) << c.name;
    }
  }
}

TEST(RenderImport, AFramesOwnBitmapCanBeImportedAgain) {
  // Its cached bitmap, as it is and after being turned into 24 bits (a
  // rendered frame replaced by its own reduction), and with an own palette
  // that the new colours replace.
  for (int round = 0; round < 3; ++round) {
    Imported in;
    in.image.DrawFlags = 0;
    in.frame->Assign(IndexedBitmap(pf8bit, 3, 1, kTable, {1, 2, 3}).get());
    TBitmap* own = in.frame->RenderedBitmap();
    ASSERT_NE(own, nullptr);
    if (round == 1) own->SetPixelFormat(pf24bit);
    if (round == 2) {
      in.frame->DropBitmap();
      in.frame->CurrentPalette();
      ASSERT_NE(in.frame->OwnPalette, nullptr);
      own = in.frame->RenderedBitmap();
    }
    const auto before = PixelsOf(*own);
    in.frame->ReplaceBitmap(own);
    ASSERT_TRUE(in.frame->BitmapCached()) << round;
    EXPECT_EQ(PixelsOf(*in.frame->RenderedBitmap()), before) << round;
    in.frame->Assign(in.frame->RenderedBitmap());
    ASSERT_TRUE(in.frame->BitmapCached()) << round;
    EXPECT_EQ(PixelsOf(*in.frame->RenderedBitmap()), before) << round;
    in.frame->DropBitmap();
    EXPECT_EQ(PixelsOf(*in.frame->RenderedBitmap()), before) << "rendered from the pixels, " << round;
  }
}

TEST(RenderImport, ImportedSizeAndTheLogicalScreen) {
  TGIFImage image;
  std::vector<std::string> warnings;
  image.OnWarningMessage = [&](TPersistent*, Byte, const std::string& m) { warnings.push_back(m); };
  TGIFSubImage* frame = AddFrame(image, 4, 4, std::vector<Byte>(16, 0), kTable, 2, 1);
  ASSERT_EQ(image.GetWidth(), 6);
  frame->Assign(IndexedBitmap(pf8bit, 7, 2, kTable, std::vector<Byte>(14, 1)).get());
  EXPECT_EQ(frame->Left(), 2) << "left and top stay";
  EXPECT_EQ(frame->Top(), 1);
  EXPECT_EQ(image.GetWidth(), 9);
  EXPECT_EQ(warnings, (std::vector<std::string>{gifmsg::WidthTooSmall, gifmsg::ExceedsScreen}));
  // Wider than a GIF frame can be.
  auto wide = IndexedBitmap(pf8bit, 70000, 1, kTable, std::vector<Byte>(70000, 1));
  ExpectGIFError([&] { frame->Assign(wide.get()); }, gifmsg::ImageTooLarge);
  EXPECT_TRUE(frame->IsEmptyFrame());
}

TEST(RenderImport, CopyOfAFrameKeepsItsRenderingApart) {
  TGIFImage image;
  image.DrawFlags = 0;
  TGIFSubImage* source = AddFrame(image, 2, 1, {0, 1}, kTable);
  TGIFGraphicControlExtension* control = rendertest::AddControl(*source, 1);
  source->RenderedBitmap();
  auto copy = std::make_unique<TGIFSubImage>(&image);
  copy->Assign(source);
  ASSERT_TRUE(copy->BitmapCached());
  EXPECT_NE(copy->CachedBitmap.get(), source->CachedBitmap.get());
  EXPECT_EQ(PixelsOf(*copy->RenderedBitmap()), PixelsOf(*source->RenderedBitmap()));
  ASSERT_NE(copy->ControlExtension, nullptr);
  EXPECT_NE(copy->ControlExtension, control) << "the copy links its own extension";
  EXPECT_TRUE(copy->TransparencyOn);
  EXPECT_TRUE(copy->MaskStale);
  EXPECT_TRUE(copy->MaskReady());
}
