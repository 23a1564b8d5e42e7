// Block transfers and raster operations on every depth; stretching,
// masking and monochrome conversions.
#include <gtest/gtest.h>

#include "gdi_support.h"
#include "platform/gdi/Gdi.h"

namespace {
// Every layout, with a table holding black, white and the six primaries and
// secondaries for the indexed ones.
struct Layout {
  const char* name;
  Integer bpp;
  std::vector<std::uint32_t> table;
  std::vector<DWORD> masks;
};
const std::vector<std::uint32_t> kEight = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                           0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
const Layout kLayouts[] = {
    {"4 bits", 4, kEight, {}},
    {"8 bits", 8, kEight, {}},
    {"16 bits 5-5-5", 16, {}, {}},
    {"16 bits 5-6-5", 16, {}, {0xF800, 0x07E0, 0x001F}},
    {"24 bits", 24, {}, {}},
    {"32 bits", 32, {}, {}},
};

HBITMAP Make(const Layout& l, Integer w, Integer h) { return MakeDib(w, h, l.bpp, l.table, false, l.masks); }

void Paint(HDC dc, const std::vector<std::uint32_t>& colors, Integer w) {
  for (size_t i = 0; i < colors.size(); ++i) SetPixel(dc, Integer(i) % w, Integer(i) / w, Ref(colors[i]));
}
}  // namespace

TEST(GdiRaster, OperationsCombineColoursOnEveryDepth) {
  // Source and destination pixels over all pairs of black, white, red, blue.
  const std::vector<std::uint32_t> s = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF, 0xFF0000, 0xFFFFFF, 0x000000, 0x0000FF};
  const std::vector<std::uint32_t> d = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x000000, 0xFF0000, 0xFFFFFF, 0x0000FF, 0xFF0000};
  struct Op {
    const char* name;
    DWORD rop;
    std::uint32_t (*expected)(std::uint32_t s, std::uint32_t d, std::uint32_t p);
  };
  const Op ops[] = {
      {"SRCCOPY", SRCCOPY, [](auto s, auto, auto) { return s; }},
      {"SRCAND", SRCAND, [](auto s, auto d, auto) { return s & d; }},
      {"SRCPAINT", SRCPAINT, [](auto s, auto d, auto) { return s | d; }},
      {"SRCINVERT", SRCINVERT, [](auto s, auto d, auto) { return s ^ d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](auto s, auto, auto) { return ~s & 0xFFFFFF; }},
      {"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0u; }},
      {"WHITENESS", WHITENESS, [](auto, auto, auto) { return 0xFFFFFFu; }},
      {"PATCOPY", PATCOPY, [](auto, auto, auto p) { return p; }},
  };
  for (const Layout& l : kLayouts) {
    Owned<HBITMAP> source = Make(l, 8, 1), dest = Make(l, 8, 1);
    ScopedDC sdc(source), ddc(dest);
    Paint(sdc, s, 8);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 255));
    HGDIOBJ oldBrush = SelectObject(ddc, brush);
    for (const Op& op : ops) {
      Paint(ddc, d, 8);
      ASSERT_TRUE(BitBlt(ddc, 0, 0, 8, 1, sdc, 0, 0, op.rop));
      std::vector<std::uint32_t> expected;
      for (int i = 0; i < 8; ++i) expected.push_back(op.expected(s[i], d[i], 0x00FFFF));
      EXPECT_EQ(Colors(ddc, 8, 1), expected) << l.name << " " << op.name;
    }
    SelectObject(ddc, oldBrush);
    DeleteObject(brush);
  }
}

TEST(GdiRaster, IndexedResultsStayInsideTheTable) {
  // A table without white or black: WHITENESS and BLACKNESS give the
  // nearest entries; RGB results map to the nearest entry.
  Owned<HBITMAP> dest = MakeDib(3, 1, 8, {0x202020, 0xE0E0E0, 0xFF0000});
  Owned<HBITMAP> source = MakeDib(3, 1, 8, {0x202020, 0xE0E0E0, 0xFF0000});
  ScopedDC ddc(dest), sdc(source);
  PatBlt(ddc, 0, 0, 3, 1, WHITENESS);
  EXPECT_EQ(Values(dest), (std::vector<std::uint32_t>(3, 1)));
  PatBlt(ddc, 0, 0, 3, 1, BLACKNESS);
  EXPECT_EQ(Values(dest), (std::vector<std::uint32_t>(3, 0)));
  SetValues(source, {2, 1, 0});
  BitBlt(ddc, 0, 0, 3, 1, sdc, 0, 0, NOTSRCCOPY);  // cyan, dark grey, light grey
  EXPECT_EQ(Values(dest), (std::vector<std::uint32_t>{1, 0, 1}));
  // Same table: the copy keeps indices, duplicates included.
  Owned<HBITMAP> twins = MakeDib(2, 1, 8, {0x123456, 0x123456}), other = MakeDib(2, 1, 8, {0x123456, 0x123456});
  SetValues(twins, {1, 0});
  ScopedDC tdc(twins), odc(other);
  BitBlt(odc, 0, 0, 2, 1, tdc, 0, 0, SRCCOPY);
  EXPECT_EQ(Values(other), (std::vector<std::uint32_t>{1, 0}));
}

TEST(GdiRaster, StretchingIsNearestNeighbour) {
  Owned<HBITMAP> source = MakeDib(3, 2, 8, kEight), dest = MakeDib(7, 5, 8, kEight);
  SetValues(source, {2, 3, 4, 5, 6, 7});
  ScopedDC sdc(source), ddc(dest);
  ASSERT_TRUE(StretchBlt(ddc, 0, 0, 7, 5, sdc, 0, 0, 3, 2, SRCCOPY));
  // Column i takes source column i * 3 / 7; row j takes row j * 2 / 5.
  std::vector<std::uint32_t> expected;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 7; ++i) expected.push_back(2 + std::uint32_t(3 * (j * 2 / 5) + i * 3 / 7));
  EXPECT_EQ(Values(dest), expected);
  // Shrinking takes every other column.
  Owned<HBITMAP> small = MakeDib(2, 1, 8, kEight);
  ScopedDC smdc(small);
  StretchBlt(smdc, 0, 0, 2, 1, ddc, 0, 0, 7, 1, SRCCOPY);
  EXPECT_EQ(Values(small), (std::vector<std::uint32_t>{2, 3}));  // columns 0 and 3
  // Empty and inverted rectangles copy nothing.
  SetValues(small, {0, 0});
  for (auto [w, h, sw, sh] : {std::tuple{0, 1, 7, 1}, {2, -1, 7, 1}, {2, 1, -7, 1}, {2, 1, 7, 0}})
    StretchBlt(smdc, 0, 0, w, h, ddc, 0, 0, sw, sh, SRCCOPY);
  EXPECT_EQ(Values(small), (std::vector<std::uint32_t>{0, 0}));
}

TEST(GdiRaster, TransfersAreClippedToBothBitmaps) {
  Owned<HBITMAP> source = MakeDib(2, 2, 24), dest = MakeDib(3, 3, 24);
  SetValues(source, {0x111111, 0x222222, 0x333333, 0x444444});
  ScopedDC sdc(source), ddc(dest);
  BitBlt(ddc, 1, 1, 5, 5, sdc, 0, 0, SRCCOPY);
  EXPECT_EQ(Values(dest), (std::vector<std::uint32_t>{0, 0, 0, 0, 0x111111, 0x222222, 0, 0x333333, 0x444444}));
  SetValues(dest, std::vector<std::uint32_t>(9, 0));
  BitBlt(ddc, -1, -1, 3, 3, sdc, 0, 0, SRCCOPY);  // starts outside the destination
  EXPECT_EQ(Values(dest), (std::vector<std::uint32_t>{0x444444, 0, 0, 0, 0, 0, 0, 0, 0}));
  SetValues(dest, std::vector<std::uint32_t>(9, 0));
  BitBlt(ddc, 0, 0, 3, 3, sdc, 1, 1, SRCCOPY);  // reaches beyond the source
  EXPECT_EQ(Values(dest), (std::vector<std::uint32_t>{0x444444, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GdiRaster, MonochromeMeetsColourThroughTheDCsColours) {
  const Byte rows[4] = {0x80, 0, 0x40, 0};  // 1 0 / 0 1
  Owned<HBITMAP> mono = CreateBitmap(2, 2, 1, 1, rows);
  Owned<HBITMAP> colour = MakeDib(2, 2, 24);
  ScopedDC mdc(mono), cdc(colour);
  // Into colour: bit 0 takes the text colour, bit 1 the background colour.
  SetTextColor(cdc, RGB(255, 0, 0));
  SetBkColor(cdc, RGB(0, 0, 255));
  BitBlt(cdc, 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(Values(colour), (std::vector<std::uint32_t>{0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}));
  // Out of colour: the source's background colour becomes 1.
  Owned<HBITMAP> mask = CreateBitmap(2, 2, 1, 1, nullptr);
  ScopedDC kdc(mask);
  SetBkColor(cdc, RGB(255, 0, 0));
  BitBlt(kdc, 0, 0, 2, 2, cdc, 0, 0, SRCCOPY);
  EXPECT_EQ(Colors(kdc, 2, 2), (std::vector<std::uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0}));
  // Monochrome to monochrome keeps the bits, for every operation.
  BitBlt(kdc, 0, 0, 2, 2, mdc, 0, 0, NOTSRCCOPY);
  EXPECT_EQ(Colors(kdc, 2, 2), (std::vector<std::uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0}));
  // A 1-bit DIB section goes through its own table.
  Owned<HBITMAP> dib = MakeDib(2, 1, 1, {0x00FF00, 0xFF00FF});
  SetValues(dib, {1, 0});
  ScopedDC bdc(dib);
  BitBlt(cdc, 0, 0, 2, 1, bdc, 0, 0, SRCCOPY);
  EXPECT_EQ(Colors(cdc, 2, 1), (std::vector<std::uint32_t>{0xFF00FF, 0x00FF00}));
}

TEST(GdiRaster, MaskedTransfers) {
  // Mask bit 1 keeps the destination (AA), bit 0 takes the source.
  const Byte rows[2] = {0xA0, 0};  // 1 0 1
  Owned<HBITMAP> mask = CreateBitmap(3, 1, 1, 1, rows);
  for (const Layout& l : kLayouts) {
    Owned<HBITMAP> source = Make(l, 3, 1), dest = Make(l, 3, 1);
    ScopedDC sdc(source), ddc(dest);
    Paint(sdc, {0xFF0000, 0x00FF00, 0x0000FF}, 3);
    Paint(ddc, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 3);
    ASSERT_TRUE(MaskBlt(ddc, 0, 0, 3, 1, sdc, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY)));
    EXPECT_EQ(Colors(ddc, 3, 1), (std::vector<std::uint32_t>{0xFFFFFF, 0x00FF00, 0xFFFFFF})) << l.name;
  }
  Owned<HBITMAP> source = MakeDib(3, 1, 24), dest = MakeDib(3, 1, 24);
  ScopedDC sdc(source), ddc(dest);
  EXPECT_EQ(MAKEROP4(0x00AA0029, SRCCOPY), 0xCCAA0029u);
  EXPECT_FALSE(MaskBlt(ddc, 0, 0, 3, 1, sdc, 0, 0, dest, 0, 0, SRCCOPY)) << "a mask must be monochrome";
  EXPECT_FALSE(MaskBlt(ddc, 0, 0, 3, 1, sdc, 0, 0, mask, 1, 0, SRCCOPY)) << "a mask too small";
}

TEST(GdiRaster, MaskedCopiesMatchAPlainCopyWhereTheMaskTakesTheSource) {
  // Masked transfers whose operations keep the destination or copy the
  // source, over every pair of layouts: where the source is taken, the
  // pixel is what a plain copy gives; elsewhere it stays. The mask starts
  // off a byte boundary and holds whole kept, whole taken and mixed bytes;
  // the transfer is clipped on the left and on the right.
  std::vector<Layout> sources(std::begin(kLayouts), std::end(kLayouts));
  sources.push_back({"1 bit", 1, {0x000000, 0xFFFFFF}, {}});
  const Integer w = 40, h = 5;
  const Byte maskBytes[] = {0xFF, 0x00, 0xC4, 0xFF, 0x00, 0x1F, 0xFF, 0x6A};
  std::vector<Byte> maskRows(size_t(h) * 6);  // rows of 16-bit words
  for (size_t i = 0; i < maskRows.size(); ++i) maskRows[i] = maskBytes[(i * 3) % 8];
  Owned<HBITMAP> mask = CreateBitmap(w + 8, h, 1, 1, maskRows.data());
  ScopedDC kdc(mask);
  std::vector<std::uint32_t> sourceColors, destColors;
  for (Integer i = 0; i < w * h; ++i) {
    sourceColors.push_back(kEight[size_t(i * 5 + i / 7) % 8]);
    destColors.push_back(kEight[size_t(i * 3 + 1) % 8]);
  }
  struct Place {
    Integer x, sx, mx;
  };
  const Place places[] = {{5, 1, 3}, {-2, 0, 8}, {0, 2, 0}};
  const DWORD rops[] = {MAKEROP4(0x00AA0029, SRCCOPY), MAKEROP4(SRCCOPY, 0x00AA0029), MAKEROP4(SRCCOPY, SRCCOPY)};
  for (const Layout& s : sources)
    for (const Layout& d : kLayouts)
      for (const Place& at : places)
        for (DWORD rop : rops) {
          Owned<HBITMAP> source = Make(s, w, h), dest = Make(d, w, h), plain = Make(d, w, h);
          ScopedDC sdc(source), ddc(dest), pdc(plain);
          Paint(sdc, sourceColors, w);
          Paint(ddc, destColors, w);
          Paint(pdc, destColors, w);
          const std::vector<std::uint32_t> before = Values(dest);
          const Integer y = 1, sy = 0, my = 1, width = 37, height = 3;
          ASSERT_TRUE(BitBlt(pdc, at.x, y, width, height, sdc, at.sx, sy, SRCCOPY));
          ASSERT_TRUE(MaskBlt(ddc, at.x, y, width, height, sdc, at.sx, sy, mask, at.mx, my, rop));
          std::vector<std::uint32_t> expected = Values(plain);
          for (Integer py = y; py < y + height; ++py)
            for (Integer px = std::max(at.x, 0); px < std::min(at.x + width, w); ++px) {
              const Integer m = at.mx + px - at.x;
              const bool one = (maskRows[size_t(my + py - y) * 6 + size_t(m / 8)] >> (7 - m % 8)) & 1;
              const Byte code = Byte((one ? rop : rop >> 8) >> 16);
              const size_t i = size_t(py) * size_t(w) + size_t(px);
              if (code == 0xAA) expected[i] = before[i];
            }
          EXPECT_EQ(Values(dest), expected) << s.name << " onto " << d.name << " at " << at.x << " rop "
                                            << std::hex << rop;
        }
}

TEST(GdiRaster, IndexedSourcesCopyTheirTableColoursIntoEveryLayout) {
  // An indexed source copied into another layout shows each pixel in its
  // table colour as the destination shows it (the nearest entry of an
  // indexed destination), stretched or not in height, clipped at the edges.
  const std::vector<std::uint32_t> odd = {0x102030, 0xF0E0D0, 0x808080, 0x00C000, 0xC000C0, 0x3050F0,
                                          0xFFFFFF, 0x000000, 0x7F7F00, 0x0060A0, 0xE01010, 0x40FF40,
                                          0x999999, 0x202020, 0xFFCC00, 0x00FFFF};
  const Layout sources[] = {{"1 bit", 1, {0x00FF00, 0xFF00FF}, {}},
                            {"4 bits", 4, odd, {}},
                            {"8 bits", 8, odd, {}}};
  std::vector<Layout> dests(std::begin(kLayouts), std::end(kLayouts));
  dests.push_back({"4 bits, other table", 4, {0x000000, 0xFFFFFF, 0x808080, 0x00FF00}, {}});
  const Integer w = 19, h = 6;
  struct Place {
    Integer x, y, sx, sy, sheight;
  };
  const Place places[] = {{2, 1, 1, 0, 4}, {-3, 0, 0, 1, 3}, {4, -1, 3, 2, 2}};
  for (const Layout& s : sources)
    for (const Layout& d : dests)
      for (const Place& at : places) {
        Owned<HBITMAP> source = Make(s, w, h), dest = Make(d, w, h), reference = Make(d, w, h);
        std::vector<std::uint32_t> values;
        for (Integer i = 0; i < w * h; ++i) values.push_back(std::uint32_t(i * 7 + i / 5) % std::uint32_t(s.table.size()));
        SetValues(source, values);
        ScopedDC sdc(source), ddc(dest), rdc(reference);
        const Integer height = 4;
        ASSERT_TRUE(StretchBlt(ddc, at.x, at.y, w, height, sdc, at.sx, at.sy, w, at.sheight, SRCCOPY));
        for (Integer y = std::max(at.y, 0); y < std::min(at.y + height, h); ++y)
          for (Integer x = std::max(at.x, 0); x < w; ++x) {
            const Integer sx = at.sx + x - at.x, sy = at.sy + (y - at.y) * at.sheight / height;
            if (sx < w) SetPixel(rdc, x, y, Ref(s.table[values[size_t(sy * w + sx)]]));
          }
        EXPECT_EQ(Values(dest), Values(reference)) << s.name << " onto " << d.name << " at " << at.x;
      }
}
