// Pixels, lines, rectangles, ellipses, rectangle fills and flood fill.
//
// Shapes are rasterised into disjoint sets of pixels (pen outline, pen gaps
// of styled pens, brush interior) and every pixel is mixed exactly once with
// the DC's ROP2, on pixel values, so that a shape drawn twice in the
// not-xor mode leaves the pixels as they were.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Raster.h"

// ---------------------------------------------------------------------------
// Brush patterns
// ---------------------------------------------------------------------------
COLORREF PaintedColor(const GdiDC& dc, COLORREF color) {
  if ((color >> 24) != 0x01) return color;
  const GdiPalette* palette = dc.palette ? dc.palette : StockDefaultPalette();
  if (palette->entries.empty()) return 0;
  size_t index = color & 0xFFFF;
  if (index >= palette->entries.size()) index = 0;
  const PALETTEENTRY& e = palette->entries[index];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

BrushPattern::BrushPattern(const GdiDC& dc, const GdiBrush* brush)
    : style_(brush ? brush->style : BS_NULL),
      hatch_(brush ? brush->hatch : 0),
      color_(ColorRefToBgrx(PaintedColor(dc, brush ? brush->color : 0))),
      background_(ColorRefToBgrx(dc.bkColor)) {}

bool BrushPattern::OnLine(Integer x, Integer y) const {
  if (style_ != BS_HATCHED) return true;
  const Integer px = x & 7, py = y & 7;
  switch (hatch_) {
    case HS_HORIZONTAL: return py == 0;
    case HS_VERTICAL: return px == 0;
    case HS_FDIAGONAL: return px == py;
    case HS_BDIAGONAL: return px + py == 7;
    case HS_CROSS: return px == 0 || py == 0;
    default: return px == py || px + py == 7;  // HS_DIAGCROSS
  }
}

void BrushPattern::Row(Integer y, Integer x0, Integer count, Bgrx* out) const {
  for (Integer i = 0; i < count; ++i) out[i] = Color(x0 + i, y);
}

namespace {
// ---------------------------------------------------------------------------
// Mixing pixels of a DC's bitmap
// ---------------------------------------------------------------------------
struct Painter {
  Surface s;
  Integer rop2 = R2_COPYPEN;
  std::uint32_t valueMask = 0;
  PixelCodec codec;

  Painter(const GdiBitmap& bitmap, Integer mode) : s(bitmap.View()), rop2(mode), codec(s) {
    valueMask = s.bpp >= 24 ? 0xFFFFFF : ((1u << s.bpp) - 1);
  }
  bool Inside(Integer x, Integer y) const { return x >= 0 && y >= 0 && x < s.width && y < s.height; }
  std::uint32_t Value(Bgrx c) { return codec.Value(c); }
  void Mix(Integer x, Integer y, std::uint32_t value) {
    if (!Inside(x, y)) return;
    const std::uint32_t d = PixelValue(s, x, y);
    SetPixelValue(s, x, y, ApplyRop2(rop2, value, d) & valueMask);
  }
  // Mixes columns x0 .. x1 (inclusive) of row y, clipped.
  void MixSpan(Integer y, Int64 x0, Int64 x1, std::uint32_t value) {
    if (y < 0 || y >= s.height) return;
    x0 = std::max<Int64>(x0, 0);
    x1 = std::min<Int64>(x1, s.width - 1);
    for (Int64 x = x0; x <= x1; ++x) Mix(Integer(x), y, value);
  }
};

GdiBitmap* DrawableBitmap(GdiDC* dc) {
  // The shared stock bitmap of a fresh memory DC is never drawn on.
  return dc && !dc->screen && dc->bitmap && !dc->bitmap->stock ? dc->bitmap : nullptr;
}

// What a pen lays down: solid, or a style of dashes whose gaps show the
// background colour when the DC is opaque.
struct PenInk {
  bool null = false;
  bool insideFrame = false;
  Integer width = 1;
  std::uint32_t value = 0;
  std::uint32_t gapValue = 0;
  bool opaqueGaps = false;
  std::vector<Integer> pattern;  // on, off, on, off, ... lengths; empty: solid
  Integer period = 0;

  PenInk(const GdiDC& dc, Painter& painter) {
    const GdiPen& pen = *dc.pen;
    null = pen.style == PS_NULL;
    insideFrame = pen.style == PS_INSIDEFRAME;
    width = std::max(pen.width, 1);
    value = painter.Value(ColorRefToBgrx(pen.color));
    gapValue = painter.Value(ColorRefToBgrx(dc.bkColor));
    opaqueGaps = dc.bkMode == OPAQUE;
    if (width == 1) {
      switch (pen.style) {
        case PS_DASH: pattern = {18, 6}; break;
        case PS_DOT: pattern = {3, 3}; break;
        case PS_DASHDOT: pattern = {9, 6, 3, 6}; break;
        case PS_DASHDOTDOT: pattern = {9, 3, 3, 3, 3, 3}; break;
        default: break;
      }
    }
    for (Integer n : pattern) period += n;
  }
  // Mixes the pixel at step `step` along the pen's path.
  void Mark(Painter& p, Integer x, Integer y, Int64 step) const {
    if (pattern.empty()) return p.Mix(x, y, value);
    Integer k = Integer(step % period);
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (k < pattern[i]) {
        if (i % 2 == 0)
          p.Mix(x, y, value);
        else if (opaqueGaps)
          p.Mix(x, y, gapValue);
        return;
      }
      k -= pattern[i];
    }
  }
};

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------
// Calls visit(x, y, step) for each pixel of the line from (x0, y0) towards
// (x1, y1), the end point excluded.
template <class Visit>
void WalkLine(Int64 x0, Int64 y0, Int64 x1, Int64 y1, Visit visit) {
  const Int64 dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
  const Int64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  Int64 err = dx + dy;
  for (Int64 step = 0; x0 != x1 || y0 != y1; ++step) {
    visit(x0, y0, step);
    const Int64 e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// The offsets of a round pen tip of the given width.
std::vector<TPoint> PenTip(Integer width) {
  std::vector<TPoint> tip;
  const Integer a = (width - 1) / 2, b = width / 2;
  const double c = (b - a) / 2.0, r2 = (width / 2.0) * (width / 2.0);
  for (Integer oy = -a; oy <= b; ++oy)
    for (Integer ox = -a; ox <= b; ++ox)
      if ((ox - c) * (ox - c) + (oy - c) * (oy - c) <= r2) tip.push_back({ox, oy});
  return tip;
}

void DrawLine(const GdiDC& dc, Painter& p, Integer x0, Integer y0, Integer x1, Integer y1) {
  const PenInk ink(dc, p);
  if (ink.null) return;
  // Lines far beyond the bitmap are clipped first so that walking them
  // stays bounded.
  Int64 ax = x0, ay = y0, bx = x1, by = y1;
  const Int64 limit = Int64(p.s.width) + p.s.height + ink.width + 16;
  if (std::max(std::llabs(bx - ax), std::llabs(by - ay)) > 4 * limit) {
    const double lo = -double(ink.width) - 1, hiX = p.s.width + ink.width + 1.0,
                 hiY = p.s.height + ink.width + 1.0;
    double t0 = 0, t1 = 1;
    const double ddx = double(bx - ax), ddy = double(by - ay);
    auto clip = [&](double q, double r) {
      if (q == 0) return r >= 0;
      const double t = r / q;
      if (q < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      return t0 <= t1;
    };
    if (!clip(-ddx, double(ax) - lo) || !clip(ddx, hiX - double(ax)) ||
        !clip(-ddy, double(ay) - lo) || !clip(ddy, hiY - double(ay)))
      return;
    const Int64 nax = Int64(std::llround(double(ax) + t0 * ddx)),
                nay = Int64(std::llround(double(ay) + t0 * ddy));
    bx = Int64(std::llround(double(ax) + t1 * ddx)), by = Int64(std::llround(double(ay) + t1 * ddy));
    ax = nax, ay = nay;
  }
  if (ink.width == 1) {
    WalkLine(ax, ay, bx, by, [&](Int64 x, Int64 y, Int64 step) {
      ink.Mark(p, Integer(x), Integer(y), step);
    });
    return;
  }
  // A wide pen: the union of its tips along the line, each pixel once.
  const std::vector<TPoint> tip = PenTip(ink.width);
  std::vector<bool> covered(size_t(p.s.width) * size_t(p.s.height));
  WalkLine(ax, ay, bx, by, [&](Int64 x, Int64 y, Int64) {
    for (const TPoint& o : tip) {
      const Int64 px = x + o.X, py = y + o.Y;
      if (px < 0 || py < 0 || px >= p.s.width || py >= p.s.height) continue;
      const size_t i = size_t(py) * size_t(p.s.width) + size_t(px);
      if (covered[i]) continue;
      covered[i] = true;
      p.Mix(Integer(px), Integer(py), ink.value);
    }
  });
}

// ---------------------------------------------------------------------------
// Rectangles and ellipses as rows of spans
// ---------------------------------------------------------------------------
struct Span {
  Int64 left = 0, right = -1;  // inclusive; empty when right < left
  bool Empty() const { return right < left; }
};

// A box of pixels, inclusive on all sides.
struct Box {
  Int64 left, top, right, bottom;
  bool Empty() const { return right < left || bottom < top; }
  Box Grown(Int64 by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// The pixels of a filled rectangle or ellipse inside a box, row by row.
class Shape {
public:
  Shape(bool ellipse, Box box) : ellipse_(ellipse), box_(box) {}
  Span Row(Int64 y) const {
    if (box_.Empty() || y < box_.top || y > box_.bottom) return {};
    if (!ellipse_) return {box_.left, box_.right};
    // Pixel centres inside the ellipse through the centres of the box's
    // edge pixels, its radii a quarter pixel longer so that the ends are
    // not single pixels. In units of a quarter pixel from the centre:
    // u^2 Q^2 + v^2 P^2 <= P^2 Q^2, with P = 2W - 1 and Q = 2H - 1.
    const Int64 W = box_.right - box_.left + 1, H = box_.bottom - box_.top + 1;
    const Int64 P = 2 * W - 1, Q = 2 * H - 1;
    const Int64 sumX = box_.left + box_.right, sumY = box_.top + box_.bottom;
    const Int64 v = 2 * (2 * y - sumY);
    const long double dy = (long double)v / (long double)Q;
    const long double rest = 1.0L - dy * dy;
    if (rest < 0) return {};
    const long double half = (long double)P * std::sqrt(rest);  // bound on |u|
    Int64 right = Int64(std::floor(((long double)2 * sumX + half) / 4.0L));
    auto inside = [&](Int64 x) {
      const Int64 u = 2 * (2 * x - sumX);
      if (W > (Int64(1) << 24) || H > (Int64(1) << 24)) {
        const long double du = (long double)u / (long double)P;
        return du * du + dy * dy <= 1.0L;
      }
      return __int128(u) * u * Q * Q + __int128(v) * v * P * P <= __int128(P) * P * Q * Q;
    };
    while (right + 1 <= box_.right && inside(right + 1)) ++right;
    while (right >= box_.left && !inside(right)) --right;
    if (right < box_.left) return {};
    return {sumX - right, right};  // symmetric around the centre
  }
  // The pixels whose four neighbours all belong to the shape.
  Span Interior(Int64 y) const {
    const Span s = Row(y), up = Row(y - 1), down = Row(y + 1);
    if (s.Empty() || up.Empty() || down.Empty()) return {};
    return {std::max({s.left + 1, up.left, down.left}), std::min({s.right - 1, up.right, down.right})};
  }

private:
  bool ellipse_;
  Box box_;
};

// The outline pixels of a one-pixel shape in the order a pen walks them:
// clockwise from the top-left.
std::vector<TPoint> OutlinePath(const Shape& shape, const Box& box, bool ellipse) {
  std::vector<TPoint> path;
  if (!ellipse) {
    for (Int64 x = box.left; x <= box.right; ++x) path.push_back({Integer(x), Integer(box.top)});
    for (Int64 y = box.top + 1; y <= box.bottom; ++y) path.push_back({Integer(box.right), Integer(y)});
    if (box.bottom > box.top)
      for (Int64 x = box.right - 1; x >= box.left; --x) path.push_back({Integer(x), Integer(box.bottom)});
    if (box.right > box.left)
      for (Int64 y = box.bottom - 1; y > box.top; --y) path.push_back({Integer(box.left), Integer(y)});
    return path;
  }
  for (Int64 y = box.top; y <= box.bottom; ++y) {
    const Span s = shape.Row(y), in = shape.Interior(y);
    for (Int64 x = s.left; x <= s.right; ++x)
      if (in.Empty() || x < in.left || x > in.right) path.push_back({Integer(x), Integer(y)});
  }
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  auto angle = [&](const TPoint& p) { return std::atan2(p.Y - cy, p.X - cx); };
  std::stable_sort(path.begin(), path.end(),
                   [&](const TPoint& a, const TPoint& b) { return angle(a) < angle(b); });
  return path;
}

void DrawShape(const GdiDC& dc, Painter& p, bool ellipse, Integer l, Integer t, Integer r,
               Integer b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const PenInk ink(dc, p);
  const BrushPattern brush(dc, dc.brush);
  const bool transparentHatch = brush.Hatched() && dc.bkMode == TRANSPARENT;
  const std::uint32_t lineValue = p.Value(brush.LineColor());
  const std::uint32_t backValue = p.Value(brush.BackgroundColor());
  auto fillSpan = [&](Int64 y, Int64 x0, Int64 x1) {
    if (brush.Null() || y < 0 || y >= p.s.height) return;
    x0 = std::max<Int64>(x0, 0), x1 = std::min<Int64>(x1, p.s.width - 1);
    for (Int64 x = x0; x <= x1; ++x) {
      const bool on = brush.OnLine(Integer(x), Integer(y));
      if (!on && transparentHatch) continue;
      p.Mix(Integer(x), Integer(y), on ? lineValue : backValue);
    }
  };
  const Int64 rowFrom = 0, rowTo = p.s.height - 1;
  if (ink.null) {
    // Without a pen the fill stops one short of the right and bottom edges.
    const Shape fill(ellipse, Box{l, t, Int64(r) - 2, Int64(b) - 2});
    for (Int64 y = std::max<Int64>(t, rowFrom); y <= std::min<Int64>(Int64(b) - 2, rowTo); ++y) {
      const Span s = fill.Row(y);
      if (!s.Empty()) fillSpan(y, s.left, s.right);
    }
    return;
  }
  const Box box{l, t, Int64(r) - 1, Int64(b) - 1};
  if (box.Empty()) return;
  const Int64 w = ink.width;
  const Box outer = ink.insideFrame ? box : box.Grown((w - 1) / 2);
  const Box inner = outer.Grown(-(w - 1));
  const Shape outerShape(ellipse, outer), innerShape(ellipse, inner);
  for (Int64 y = std::max(outer.top, rowFrom); y <= std::min(outer.bottom, rowTo); ++y) {
    const Span in = innerShape.Interior(y);
    if (!in.Empty()) fillSpan(y, in.left, in.right);
  }
  if (!ink.pattern.empty()) {
    const std::vector<TPoint> path = OutlinePath(outerShape, outer, ellipse);
    for (size_t i = 0; i < path.size(); ++i) ink.Mark(p, path[i].X, path[i].Y, Int64(i));
    return;
  }
  for (Int64 y = std::max(outer.top, rowFrom); y <= std::min(outer.bottom, rowTo); ++y) {
    const Span s = outerShape.Row(y), in = innerShape.Interior(y);
    if (s.Empty()) continue;
    if (in.Empty()) {
      p.MixSpan(Integer(y), s.left, s.right, ink.value);
    } else {
      p.MixSpan(Integer(y), s.left, in.left - 1, ink.value);
      p.MixSpan(Integer(y), in.right + 1, s.right, ink.value);
    }
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------
COLORREF GetPixel(HDC handle, Integer x, Integer y) {
  GdiBitmap* b = DrawableBitmap(FindDC(handle));
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
  const Surface s = b->View();
  return BgrxToColorRef(ValueColor(s, PixelValue(s, x, y)));
}

COLORREF SetPixel(HDC handle, Integer x, Integer y, COLORREF color) {
  GdiBitmap* b = DrawableBitmap(FindDC(handle));
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
  const Surface s = b->View();
  const std::uint32_t v = ColorValue(s, ColorRefToBgrx(color));
  SetPixelValue(s, x, y, v);
  return BgrxToColorRef(ValueColor(s, v));
}

BOOL MoveToEx(HDC handle, Integer x, Integer y, TPoint* previous) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, Integer x, Integer y) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (GdiBitmap* b = DrawableBitmap(dc)) {
    Painter p(*b, dc->rop2);
    DrawLine(*dc, p, dc->position.X, dc->position.Y, x, y);
  }
  dc->position = {x, y};
  return TRUE;
}

namespace {
BOOL DrawBox(HDC handle, bool ellipse, Integer left, Integer top, Integer right, Integer bottom) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (GdiBitmap* b = DrawableBitmap(dc)) {
    Painter p(*b, dc->rop2);
    DrawShape(*dc, p, ellipse, left, top, right, bottom);
  }
  return TRUE;
}
}  // namespace

BOOL Rectangle(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  return DrawBox(dc, false, left, top, right, bottom);
}

BOOL Ellipse(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  return DrawBox(dc, true, left, top, right, bottom);
}

Integer FillRect(HDC handle, const TRect* rect, HBRUSH brushHandle) {
  GdiDC* dc = FindDC(handle);
  GdiBrush* brush = dc ? LookupAs<GdiBrush>(brushHandle, GdiKind::Brush) : nullptr;
  if (!brush || !rect) return 0;
  return PatternFill(*dc, *brush, rect->Left, rect->Top, rect->Width(), rect->Height());
}

Integer FrameRect(HDC handle, const TRect* rect, HBRUSH brushHandle) {
  GdiDC* dc = FindDC(handle);
  GdiBrush* brush = dc ? LookupAs<GdiBrush>(brushHandle, GdiKind::Brush) : nullptr;
  if (!brush || !rect) return 0;
  const TRect& r = *rect;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return 1;
  PatternFill(*dc, *brush, r.Left, r.Top, r.Width(), 1);
  if (r.Height() > 1) PatternFill(*dc, *brush, r.Left, r.Bottom - 1, r.Width(), 1);
  if (r.Height() > 2) {
    PatternFill(*dc, *brush, r.Left, r.Top + 1, 1, r.Height() - 2);
    if (r.Width() > 1) PatternFill(*dc, *brush, r.Right - 1, r.Top + 1, 1, r.Height() - 2);
  }
  return 1;
}

BOOL ExtFloodFill(HDC handle, Integer x, Integer y, COLORREF color, UINT type) {
  GdiDC* dc = FindDC(handle);
  GdiBitmap* b = DrawableBitmap(dc);
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return FALSE;
  const Surface s = b->View();
  const Bgrx target = ColorRefToBgrx(color) & 0xFFFFFF;
  const std::uint32_t startValue = PixelValue(s, x, y);
  const bool surface = type == FLOODFILLSURFACE;
  // Surface: the region of the start pixel's value, when it shows the
  // colour. Border: everything up to pixels of the border colour.
  if ((ValueColor(s, startValue) == target) != surface) return FALSE;
  PixelCodec codec(s);
  auto member = [&](Integer px, Integer py) {
    const std::uint32_t v = PixelValue(s, px, py);
    return surface ? v == startValue : codec.Color(v) != target;
  };
  const size_t width = size_t(s.width);
  std::vector<bool> region(width * size_t(s.height));
  std::vector<TPoint> seeds{{x, y}};
  while (!seeds.empty()) {
    const TPoint seed = seeds.back();
    seeds.pop_back();
    if (region[size_t(seed.Y) * width + size_t(seed.X)] || !member(seed.X, seed.Y)) continue;
    Integer left = seed.X, right = seed.X;
    while (left > 0 && !region[size_t(seed.Y) * width + size_t(left - 1)] && member(left - 1, seed.Y))
      --left;
    while (right + 1 < s.width && !region[size_t(seed.Y) * width + size_t(right + 1)] &&
           member(right + 1, seed.Y))
      ++right;
    for (Integer px = left; px <= right; ++px) region[size_t(seed.Y) * width + size_t(px)] = true;
    // One seed for every run of member pixels above and below the span.
    for (const Integer ny : {seed.Y - 1, seed.Y + 1}) {
      if (ny < 0 || ny >= s.height) continue;
      bool inRun = false;
      for (Integer px = left; px <= right; ++px) {
        const bool open = !region[size_t(ny) * width + size_t(px)] && member(px, ny);
        if (open && !inRun) seeds.push_back({px, ny});
        inRun = open;
      }
    }
  }
  const BrushPattern brush(*dc, dc->brush);
  if (brush.Null()) return TRUE;
  for (Integer py = 0; py < s.height; ++py)
    for (Integer px = 0; px < s.width; ++px)
      if (region[size_t(py) * width + size_t(px)]) SetPixelValue(s, px, py, codec.Value(brush.Color(px, py)));
  return TRUE;
}

// ---------------------------------------------------------------------------
// Three-dimensional edges
// ---------------------------------------------------------------------------
BOOL DrawEdge(HDC handle, TRect* rect, UINT edge, UINT flags) {
  GdiDC* dc = FindDC(handle);
  if (!dc || !rect) return FALSE;
  TRect r = *rect;
  // Each border: the colour of its top and left lines, then of its bottom
  // and right lines; the outer border first.
  struct Border {
    UINT raised, sunken;
    Integer raisedLight, raisedDark, sunkenLight, sunkenDark;
  };
  static constexpr Border kBorders[] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
  };
  const auto fill = [&](COLORREF color, Integer x, Integer y, Integer width, Integer height) {
    if (width <= 0 || height <= 0) return;
    GdiBrush brush;
    brush.color = color;
    PatternFill(*dc, brush, x, y, width, height);
  };
  for (const Border& border : kBorders) {
    const bool raised = (edge & border.raised) != 0;
    if (!raised && (edge & border.sunken) == 0) continue;
    const COLORREF topLeft = GetSysColor(raised ? border.raisedLight : border.sunkenLight);
    const COLORREF bottomRight = GetSysColor(raised ? border.raisedDark : border.sunkenDark);
    // The top and left lines stop short of the far corners, which the
    // bottom and right lines take.
    if (flags & BF_TOP) fill(topLeft, r.Left, r.Top, r.Width() - 1, 1);
    if (flags & BF_LEFT) fill(topLeft, r.Left, r.Top, 1, r.Height() - 1);
    if (flags & BF_BOTTOM) fill(bottomRight, r.Left, r.Bottom - 1, r.Width(), 1);
    if (flags & BF_RIGHT) fill(bottomRight, r.Right - 1, r.Top, 1, r.Height());
    if (flags & BF_LEFT) ++r.Left;
    if (flags & BF_TOP) ++r.Top;
    if (flags & BF_RIGHT) --r.Right;
    if (flags & BF_BOTTOM) --r.Bottom;
  }
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}
