/*
 * Checks the metafile graphic from the outside: bytes from the WMF and EMF builders are loaded
 * through a stream or a temporary file, drawn on a 24-bit bitmap's canvas, and judged by counting
 * and sampling pixels. The drawing tests fill the bitmap with a known colour first, so that a
 * pixel the picture leaves alone can be told from one it paints. The last test draws nothing and
 * follows bytes, size and failed loads through copies.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/metafile_support.h"

namespace {

constexpr Integer kNullPen = 5;

// A 40 x 40 picture whose lower right quarter is red.
std::vector<Byte> Quarter() {
  TWmfBuilder b;
  b.Placeable(0, 0, 40, 40, 96).Window(0, 0, 40, 40).Brush(0, Ref(kRed)).Select(0);
  // The brush takes slot 0 and the pen slot 1, in order of creation. With no pen a rectangle
  // leaves its last row and column unpainted, so 41 is needed to paint 20 .. 39, which makes 20 *
  // 20 = 400 red pixels.
  b.Pen(kNullPen, 0, 0).Select(1).Rectangle(20, 20, 41, 41);
  return b.Bytes();
}

void Load(TMetafile& m, const std::vector<Byte>& bytes) {
  // The stream ends with this call, yet callers draw and save m afterwards, so a loaded metafile
  // must not depend on it.
  TMemoryStream s(bytes);
  m.LoadFromStream(s);
}

std::unique_ptr<TBitmap> Filled(Integer w, Integer h, TColor color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(color);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

Integer CountColor(TBitmap& b, TColor color) {
  Integer n = 0;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == color;
  return n;
}

constexpr TColor kRedColor = 0x0000FF, kLime = 0x00FF00;

}  // namespace

TEST(Metafile, PicturesOpenMetafilesByExtension) {
  const std::filesystem::path dir = TempFolder("metafile");
  auto write = [&](const std::string& name, const std::vector<Byte>& bytes) {
    // The temporary file stream is destroyed at the end of this statement, which closes the file
    // before the loader gets its path.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (dir / name).string();
  };
  struct Case {
    std::string name;
    std::vector<Byte> bytes;
    Integer width, height;
    bool enhanced;
  };
  // Sizes become pixels at 96 per inch: 1440 units at 1440 per inch are one inch, so 96, and 720
  // are 48. An EMF frame counts hundredths of a millimetre, so 2540 gives 96 and 5080 gives 192.
  const Case cases[] = {
      {"clip.wmf", TWmfBuilder().Placeable(0, 0, 1440, 720, 1440).Bytes(), 96, 48, false},
      {"CLIP.WMF", TWmfBuilder().Placeable(0, 0, 300, 200, 96).Bytes(), 300, 200, false},
      {"drawing.emf", TEmfBuilder(2540, 5080).Bytes(), 96, 192, true},
  };
  for (const Case& c : cases) {
    TPicture p;
    // Writing just before loading keeps clip.wmf and CLIP.WMF apart even where file names ignore
    // case.
    p.LoadFromFile(write(c.name, c.bytes));
    auto* m = dynamic_cast<TMetafile*>(p.Graphic());
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->Width(), c.width) << c.name;
    EXPECT_EQ(m->Height(), c.height) << c.name;
    EXPECT_EQ(m->Enhanced(), c.enhanced) << c.name;
  }
  TPicture damaged;
  EXPECT_THROW(damaged.LoadFromFile(write("bad.wmf", std::vector<Byte>(40, 7))), EInvalidGraphic);
  EXPECT_EQ(damaged.Graphic(), nullptr);
}

TEST(Metafile, DrawsStretchedAndCutToTheCanvasKeepingWhatItDoesNotPaint) {
  TMetafile m;
  Load(m, Quarter());
  struct Case {
    const char* name;
    TRect rect;
    Integer red;
    TRect redBox;  // inclusive corners checked
  };
  // The third case shifts the red quarter from 20 .. 39 to 0 .. 19, still 400 pixels. In the
  // fourth it would start at 30 + 20 = 50, beyond the canvas of 40.
  const Case cases[] = {
      {"own size", Rect(0, 0, 40, 40), 400, Rect(20, 20, 39, 39)},
      {"half size", Rect(0, 0, 20, 20), 100, Rect(10, 10, 19, 19)},
      {"moved off the top left", Rect(-20, -20, 20, 20), 400, Rect(0, 0, 19, 19)},
      {"beyond the bottom right", Rect(30, 30, 70, 70), 0, Rect(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    auto b = Filled(40, 40, kLime);
    b->Canvas()->StretchDraw(c.rect, &m);
    EXPECT_EQ(CountColor(*b, kRedColor), c.red) << c.name;
    // Red and lime must add up to all 1600 pixels, so neither a white background nor blended edges
    // may appear.
    EXPECT_EQ(CountColor(*b, kLime), 1600 - c.red) << c.name;
    if (c.red) {
      EXPECT_EQ(b->Canvas()->Pixels(c.redBox.Left, c.redBox.Top), kRedColor) << c.name;
      EXPECT_EQ(b->Canvas()->Pixels(c.redBox.Right, c.redBox.Bottom), kRedColor) << c.name;
    }
  }
}

TEST(Metafile, DrawnOnWhiteAndOnBlackItsUndrawnAreaMasksOut) {
  // What frame import does for a metafile's transparency: the picture on
  // white and on black, combined by exclusive-or, is white where the picture
  // left the background and black where it painted.
  TWmfBuilder b;
  b.Placeable(0, 0, 40, 40, 96).Window(0, 0, 40, 40).Words(0x0102, {1});  // transparent background
  b.Brush(2, Ref(kBlue), 3).Select(0).Ellipse(0, 0, 40, 40);
  TMetafile m;
  Load(m, b.Bytes());
  auto onWhite = Filled(m.Width(), m.Height(), clWhite);
  auto onBlack = Filled(m.Width(), m.Height(), clBlack);
  onWhite->Canvas()->Draw(0, 0, &m);
  onBlack->Canvas()->Draw(0, 0, &m);
  // Equal pixels cancel to black, such as blue on both bitmaps, and white against black stays
  // white. The result replaces onWhite, so the checks below read that bitmap alone.
  BitBlt(onWhite->Canvas()->Handle(), 0, 0, m.Width(), m.Height(), onBlack->Canvas()->Handle(), 0, 0, SRCINVERT);
  const Integer white = CountColor(*onWhite, clWhite), black = CountColor(*onWhite, clBlack);
  EXPECT_EQ(white + black, 40 * 40);
  EXPECT_EQ(onWhite->Canvas()->Pixels(0, 0), clWhite);    // outside the ellipse
  EXPECT_EQ(onWhite->Canvas()->Pixels(20, 0), clBlack);   // its outline
  EXPECT_EQ(onWhite->Canvas()->Pixels(21, 20), clWhite);  // a gap of the hatch
  EXPECT_EQ(onWhite->Canvas()->Pixels(20, 19), clBlack);  // a hatch line (x + y = 7 mod 8)
  EXPECT_GT(white, 800);
}

TEST(Metafile, TextMatchesTheCanvasTextOfTheSameFont) {
  // The same font, point and text through a metafile and through the
  // canvas: the same face at the same size in the same place.
  struct Case {
    const char* face;
    Integer height;
    const char* text;
  };
  const Case cases[] = {{"Arial", -20, "Hig"}, {"Times New Roman", 24, "Wq"}, {"MS Sans Serif", -13, "Ok"}};
  for (const Case& c : cases) {
    TBytes font;
    font.I16(c.height).I16(0).I16(0).I16(0).I16(400).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).Text(c.face).U8(0);
    TWmfBuilder b;
    b.Placeable(0, 0, 80, 40, 96).Window(0, 0, 80, 40).Record(0x02FB, font).Select(0).Words(0x0102, {1});
    b.TextOut(6, 4, c.text);
    TMetafile m;
    Load(m, b.Bytes());
    auto played = Filled(80, 40, clWhite);
    played->Canvas()->Draw(0, 0, &m);
    auto drawn = Filled(80, 40, clWhite);
    drawn->Canvas()->Font()->SetName(c.face);
    drawn->Canvas()->Font()->SetHeight(c.height);
    // A clear brush keeps the canvas from filling behind the text, to match the transparent mode
    // set in the metafile.
    drawn->Canvas()->Brush()->SetStyle(bsClear);
    drawn->Canvas()->TextOut(6, 4, c.text);
    // Two blank bitmaps would agree as well, so the ink count shows that text was drawn at all.
    Integer differ = 0, ink = 0;
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 80; ++x) {
        const TColor p = played->Canvas()->Pixels(x, y), d = drawn->Canvas()->Pixels(x, y);
        differ += p != d;
        ink += d == clBlack;
      }
    EXPECT_GT(ink, 20) << c.face;
    EXPECT_EQ(differ, 0) << c.face;
  }
}

TEST(Metafile, SavesItsBytesAndCopiesBySharing) {
  TMetafile m;
  const std::vector<Byte> bytes = Quarter();
  Load(m, bytes);
  TMemoryStream out;
  m.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);

  TMetafile copy;
  copy.Assign(&m);
  EXPECT_TRUE(copy.Equals(&m));
  EXPECT_EQ(copy.Width(), 40);
  copy.SetWidth(80);
  // 80 * 2540 / 96 = 2116.67 hundredths of a millimetre, rounded up. The original must keep its
  // own width although both were equal before.
  EXPECT_EQ(copy.MMWidth(), 2117);  // 80 pixels at 96 per inch
  EXPECT_EQ(m.Width(), 40);

  TPicture p;
  p.SetGraphic(&m);
  ASSERT_NE(dynamic_cast<TMetafile*>(p.Graphic()), nullptr);
  EXPECT_TRUE(p.Graphic()->Equals(&m));

  // A failed load keeps the picture as it was.
  TMemoryStream bad(std::vector<Byte>(30, 0));
  EXPECT_THROW(copy.LoadFromStream(bad), EInvalidGraphic);
  EXPECT_FALSE(copy.Empty());
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(copy.Width(), 0);
}
