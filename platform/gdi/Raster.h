// Inside the graphics layer: raster operations and brush patterns, shared
// by block transfers and shapes.
#pragma once

#include "platform/gdi/GdiObjects.h"

// A ternary raster operation (the middle byte of a ROP code): each result
// bit is bit (P << 2 | S << 1 | D) of code.
constexpr std::uint32_t ApplyRop3(Byte code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    case 0xCC: return s;
    case 0xAA: return d;
    case 0xF0: return p;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    default: break;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// A binary raster operation of pen and destination (R2_BLACK = 1 ..
// R2_WHITE = 16): each result bit is bit (P << 1 | D) of mode - 1.
constexpr std::uint32_t ApplyRop2(Integer mode, std::uint32_t pen, std::uint32_t d) {
  const unsigned code = unsigned(mode - 1) & 0x0F;
  switch (code) {
    case 12: return pen;
    case 10: return d;
    case 9: return ~(pen ^ d);
    case 6: return pen ^ d;
    default: break;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i)
    if ((code >> i) & 1) r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
  return r;
}

// The colours a brush lays down, aligned to the surface's origin: solid, or
// an 8 x 8 hatch in the brush colour over the DC's background colour.
class BrushPattern {
public:
  // The brush as it paints on dc: on the DC's background colour, a
  // palette-index colour taken from the DC's palette.
  BrushPattern(const GdiDC& dc, const GdiBrush* brush);
  bool Null() const { return style_ == BS_NULL; }
  bool Hatched() const { return style_ == BS_HATCHED; }
  // Whether (x, y) lies on a hatch line (always for solid brushes).
  bool OnLine(Integer x, Integer y) const;
  void Row(Integer y, Integer x0, Integer count, Bgrx* out) const;
  Bgrx Color(Integer x, Integer y) const { return OnLine(x, y) ? color_ : background_; }
  Bgrx LineColor() const { return color_; }
  Bgrx BackgroundColor() const { return background_; }

private:
  UINT style_;
  Integer hatch_;
  Bgrx color_;
  Bgrx background_;
};

// The colour value that color paints on dc: a PALETTEINDEX colour is that
// entry of the DC's palette (the default palette without one; entry 0 for
// an index past its end), any other colour is itself.
COLORREF PaintedColor(const GdiDC& dc, COLORREF color);

// Fills a rectangle of a DC's bitmap with a brush (PATCOPY); answers 1.
Integer PatternFill(const GdiDC& dc, const GdiBrush& brush, Integer x, Integer y, Integer width,
                    Integer height);
