/*
 * Paints polygons, lines, bitmaps and flood fills onto a surface of 24-bit colours. Fills, strokes
 * and flood fills work in two stages: the shape is first marked in a coverage box (1 for brush
 * pixels, 2 for dash gaps), then PaintCoverage puts each marked pixel through the clip, the brush
 * and the binary raster operation. Because marking comes first, overlapping pieces of one shape
 * are painted once, which matters for operations such as XOR. Blit skips the coverage stage and
 * combines source, pattern and destination pixel by pixel through a ternary operation.
 */
#include "platform/graphics/MetafileRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr TRasterColor kColorMask = 0xFFFFFF;
// Keeps coordinates well inside the 32-bit range, so that converting to Integer and adding small
// margins afterwards cannot overflow.
constexpr double kCoordLimit = 1e8;

// Cosmetic pen styles: lengths of dash and gap, alternating.
struct TDashPattern {
  // Even in each table below, so an even index is a dash and an odd index a gap, also after
  // wrapping round.
  Integer Count;
  Integer Lengths[6];
};
constexpr TDashPattern kDashPatterns[] = {
    {2, {18, 6}},              // PS_DASH
    {2, {3, 3}},               // PS_DOT
    {4, {9, 6, 3, 6}},         // PS_DASHDOT
    {6, {9, 3, 3, 3, 3, 3}},   // PS_DASHDOTDOT
};
// Geometric pen styles, in lengths of the pen's width.
constexpr TDashPattern kWideDashPatterns[] = {
    {2, {3, 1}},
    {2, {1, 1}},
    {4, {3, 1, 1, 1}},
    {6, {3, 1, 1, 1, 1, 1}},
};

// Floors rather than truncates, so -0.5 becomes -1 and not 0; NaN becomes 0 through RasterClamp.
Integer ToInt(double v) { return Integer(std::floor(RasterClamp(v))); }

// The corners of a disc's polygon around (0, 0), fine enough for its size.
TRasterFigure UnitDisc(double r) {
  // Two corners per unit of radius, within 8 to 64: a radius of 10 gives 20 corners, a radius of 2
  // still gets 8.
  const Integer n = std::clamp(Integer(r * 2), 8, 64);
  TRasterFigure f;
  f.reserve(size_t(n));
  for (Integer i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    f.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return f;
}

// A pixel position as the point at the pixel's centre.
TRasterPoint Centre(TRasterPoint p) { return {p.X + 0.5, p.Y + 0.5}; }

}  // namespace

// NaN needs its own test because std::clamp would hand it through, and converting it to an integer
// is undefined.
double RasterClamp(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Each set bit of the table adds the pixels' bits for which that pen and destination combination
// holds. Code 7 gives t = 6, so ~p & d and p & ~d are joined, which is XOR; code 13 gives t = 12,
// which reduces to p. The complements also set the bits above the colour, hence the final mask.
TRasterColor Rop2Apply(Integer rop2, TRasterColor p, TRasterColor d) {
  // The code less one is a truth table indexed by pen bit * 2 + destination bit.
  const Integer t = std::clamp(rop2, 1, 16) - 1;
  TRasterColor r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & kColorMask;
}

TRasterColor Rop3Apply(Byte code, TRasterColor p, TRasterColor s, TRasterColor d) {
  // Shortcuts for common codes; they give the same result as the loop below.
  switch (code) {
    case 0xCC: return s & kColorMask;
    case 0xF0: return p & kColorMask;
    case 0x88: return s & d & kColorMask;
    case 0xEE: return (s | d) & kColorMask;
    case 0x66: return (s ^ d) & kColorMask;
    default: break;
  }
  // Bit k of the code is the result for pattern, source, destination bits
  // (k >> 2 & 1, k >> 1 & 1, k & 1).
  TRasterColor r = 0;
  // Code 0x5A has bits 1, 3, 4 and 6 set: the first two select ~p & d whatever the source, the
  // last two p & ~d, so the result is p ^ d.
  for (Integer k = 0; k < 8; ++k) {
    if (!(code >> k & 1)) continue;
    r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return r & kColorMask;
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------
namespace {
// A channel of a masked pixel scaled to 8 bits.
TRasterColor Channel(Cardinal v, Cardinal mask) {
  // An absent channel reads as 0. The test must come first: countr_zero of 0 is 32, and shifting
  // by that much is undefined.
  if (!mask) return 0;
  const Integer shift = std::countr_zero(mask);
  const Cardinal max = mask >> shift;
  // Adding max / 2 rounds to nearest. With mask 0xF800, max is 31 and a field of 16 gives (16 *
  // 255 + 15) / 31 = 132.
  return TRasterColor(((v & mask) >> shift) * 255 + max / 2) / max;
}
}  // namespace

// Row 0 is the top row whichever way the bits are stored. Nothing is checked against the image's
// size, so callers must keep x and y inside it, as Blit and BrushColor do. For a Mono image of up
// to 8 bits the result is the raw index, not a colour, and the caller maps it to the text or
// background colour.
TRasterColor TRasterImage::At(Integer x, Integer y) const {
  const Byte* row = Bits + (BottomUp ? Int64(Height) - 1 - y : y) * Stride;
  Cardinal index;
  switch (Bpp) {
    // The leftmost pixel sits in the highest bit of its byte; likewise the 4-bit case takes even x
    // from the high half.
    case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
    case 8: index = row[x]; break;
    case 16:
    case 32: {
      const Byte* p = row + Int64(x) * (Bpp / 8);
      const Cardinal v = Bpp == 16 ? Cardinal(p[0] | p[1] << 8)
                                   : Cardinal(p[0] | p[1] << 8 | p[2] << 16 | Cardinal(p[3]) << 24);
      // The first mask's channel lands in bits 16 to 23 and the third's in bits 0 to 7, the same
      // layout the 24-bit case builds from its bytes.
      return Channel(v, Masks[0]) << 16 | Channel(v, Masks[1]) << 8 | Channel(v, Masks[2]);
    }
    default: {
      const Byte* p = row + Int64(x) * 3;
      return TRasterColor(p[0] | p[1] << 8 | p[2] << 16);
    }
  }
  if (Mono) return index;
  // An index beyond the colour table reads as 0 instead of running past its end.
  return index < Table.size() ? Table[index] : 0;
}

// ---------------------------------------------------------------------------
// Coverage
// ---------------------------------------------------------------------------
TRasterCoverage::TRasterCoverage(Integer x0, Integer y0, Integer width, Integer height)
    : x0_(x0), y0_(y0), w_(std::max(width, 0)), h_(std::max(height, 0)),
      m_(size_t(w_) * size_t(h_), 0) {}

// The span is half-open: x1 itself is not marked. Parts outside the box are dropped, so callers
// may pass any row and columns.
void TRasterCoverage::MarkSpan(Integer y, Integer x0, Integer x1, Byte value) {
  if (y < y0_ || y >= y0_ + h_) return;
  x0 = std::max(x0, x0_);
  x1 = std::min(x1, x0_ + w_);
  if (x0 >= x1) return;
  Byte* row = m_.data() + size_t(y - y0_) * size_t(w_);
  std::fill(row + (x0 - x0_), row + (x1 - x0_), value);
}

TRasterCoverage TMetafileRaster::CoverageFor(const std::vector<TRasterFigure>& figures,
                                             double margin) const {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const auto& f : figures)
    for (const auto& p : f) {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
  // Still at the starting values, so there was no point at all; the empty box makes the callers do
  // nothing.
  if (minX > maxX) return TRasterCoverage(0, 0, 0, 0);
  // The extra pixels on both sides allow for rounding: x from 3.4 to 7.2 without margin gives
  // columns 2 to 8. Clipping to the surface can leave x1 below x0, which the coverage constructor
  // turns into a width of 0.
  const Integer x0 = std::max(0, ToInt(minX - margin) - 1);
  const Integer y0 = std::max(0, ToInt(minY - margin) - 1);
  const Integer x1 = std::min(width_, ToInt(maxX + margin) + 2);
  const Integer y1 = std::min(height_, ToInt(maxY + margin) + 2);
  return TRasterCoverage(x0, y0, x1 - x0, y1 - y0);
}

// Scans row by row, sampling at pixel centres. Figures passed in one call combine by the winding
// or the even-odd rule. Marks are only set and never cleared, so separate calls on the same
// coverage add up to a union.
void TMetafileRaster::FillInto(TRasterCoverage& c, const std::vector<TRasterFigure>& figures,
                               bool winding) {
  if (c.Empty()) return;
  struct Edge {
    double X0, Y0, X1, Y1;
    Integer Dir;
  };
  std::vector<Edge> edges;
  for (const auto& f : figures) {
    const size_t n = f.size();
    for (size_t i = 0; i < n; ++i) {
      // The modulo joins the last point to the first, so each figure is filled as if closed.
      TRasterPoint a = f[i], b = f[(i + 1) % n];
      a.X = RasterClamp(a.X), a.Y = RasterClamp(a.Y), b.X = RasterClamp(b.X), b.Y = RasterClamp(b.Y);
      // A level edge crosses no row of centres, and its zero height would be a divisor below.
      if (a.Y == b.Y) continue;
      // Edges are stored running downwards; Dir keeps the original direction for the winding
      // count.
      if (a.Y < b.Y) edges.push_back({a.X, a.Y, b.X, b.Y, 1});
      else edges.push_back({b.X, b.Y, a.X, a.Y, -1});
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Y0 < b.Y0; });
  double maxY = edges[0].Y1;
  for (const Edge& e : edges) maxY = std::max(maxY, e.Y1);
  // Only the rows the figures reach.
  const Integer yFirst = std::max(c.Y0(), ToInt(edges[0].Y0) - 1);
  const Integer yEnd = std::min(c.Y0() + c.Height(), ToInt(maxY) + 1);
  std::vector<const Edge*> active;
  std::vector<std::pair<double, Integer>> xs;
  size_t next = 0;
  for (Integer y = yFirst; y < yEnd; ++y) {
    const double yc = y + 0.5;
    while (next < edges.size() && edges[next].Y0 <= yc) active.push_back(&edges[next++]);
    // An edge counts from Y0 up to but not including Y1. Where two edges meet exactly on a row's
    // centre, a passing outline is therefore counted once, not twice.
    std::erase_if(active, [&](const Edge* e) { return e->Y1 <= yc; });
    xs.clear();
    for (const Edge* e : active)
      if (e->Y0 <= yc) xs.push_back({e->X0 + (yc - e->Y0) * (e->X1 - e->X0) / (e->Y1 - e->Y0), e->Dir});
    std::sort(xs.begin(), xs.end());
    Integer count = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // For two nested squares drawn in the same direction the winding count runs 1, 2, 1, 0 and
      // the inside stays filled; the even-odd count runs 1, 2, 3 and leaves the inner square open.
      count += winding ? xs[i].second : 1;
      const bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      // The first pixel whose centre is at or right of the crossing. Crossings at 2.3 and 5.5 give
      // 2 and 5, so pixels 2 to 4 are marked; a shape that starts at 5.5 takes pixel 5, without
      // gap or overlap.
      const Integer x0 = Integer(std::ceil(xs[i].first - 0.5));
      const Integer x1 = Integer(std::ceil(xs[i + 1].first - 0.5));
      c.MarkSpan(y, x0, x1, 1);
    }
  }
}

// Marks a one-pixel line, leaving out its end point so that the next segment of a polyline can
// start there. The caller passes the same dash state for successive segments, which carries the
// pattern round corners. The state must advance by n pixels even where the line lies outside the
// box.
void TMetafileRaster::LineInto(TRasterCoverage& c, TRasterPoint a, TRasterPoint b, Integer style,
                               TDashState& dash) {
  const Int64 x0 = ToInt(a.X + 0.5), y0 = ToInt(a.Y + 0.5);
  const Int64 x1 = ToInt(b.X + 0.5), y1 = ToInt(b.Y + 0.5);
  const Int64 dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const Int64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const Int64 n = std::max(dx, dy);  // pixels drawn: the end point is left out
  // A line that starts and ends on the same pixel draws nothing and uses up no dash.
  if (n == 0) return;
  const bool xMajor = dx >= dy;
  const Int64 minorDelta = xMajor ? dy : dx;
  // Pixel i is at major0 + i * step and the minor coordinate rounded from
  // the ideal line, so any pixel can be found without stepping to it.
  auto minorAt = [&](Int64 i) { return (2 * i * minorDelta + n) / (2 * n); };
  // Only pixels along the box's extent on the major axis can be marked.
  const Int64 major0 = xMajor ? x0 : y0, step = xMajor ? sx : sy;
  const Int64 lo = xMajor ? c.X0() : c.Y0(), hi = (xMajor ? c.X0() + c.Width() : c.Y0() + c.Height()) - 1;
  // Going left from x = 50 with a box of columns 10 to 39, first is 50 - 39 = 11 and last is 50 -
  // 10 = 40. A very long line thus costs no more steps than the box is wide or high.
  Int64 first = step > 0 ? lo - major0 : major0 - hi;
  Int64 last = step > 0 ? hi - major0 : major0 - lo;
  first = std::max<Int64>(first, 0);
  last = std::min<Int64>(last, n - 1);
  const TDashPattern* pattern = style >= 1 && style <= 4 ? &kDashPatterns[style - 1] : nullptr;
  auto advance = [&]() -> Byte {
    if (!pattern) return 1;
    // A Left of 0 means the current entry is used up and the next begins; a negative Left loads
    // the entry at Index without moving on.
    if (dash.Left <= 0) {
      if (dash.Left == 0) dash.Index = (dash.Index + 1) % pattern->Count;
      dash.Left = pattern->Lengths[dash.Index];
    }
    --dash.Left;
    // Gaps are marked 2 rather than left at 0, so PaintCoverage can give them the background
    // colour in opaque mode.
    return (dash.Index & 1) ? 2 : 1;
  };
  auto skip = [&](Int64 count) {
    if (!pattern || count <= 0) return;
    Integer period = 0;
    for (Integer k = 0; k < pattern->Count; ++k) period += pattern->Lengths[k];
    // A whole period brings the pattern back to the same place, so only the remainder is stepped:
    // with the first pattern, whose period is 24, skipping 1000 pixels takes 16 steps.
    for (Int64 k = count % period; k > 0; --k) advance();
  };
  if (first > last) {
    skip(n);
    return;
  }
  skip(first);
  for (Int64 i = first; i <= last; ++i) {
    const Byte value = advance();
    const Int64 major = major0 + i * step, minor = (xMajor ? y0 : x0) + minorAt(i) * (xMajor ? sy : sx);
    const Int64 x = xMajor ? major : minor, y = xMajor ? minor : major;
    // The range above bounds only the major axis, so the minor coordinate can still fall outside
    // the box, and Mark is called only for pixels within it.
    if (y >= c.Y0() && y < c.Y0() + c.Height() && x >= c.X0() && x < c.X0() + c.Width())
      c.Mark(Integer(x), Integer(y), value);
  }
  skip(n - 1 - last);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
TMetafileRaster::TMetafileRaster(TRasterColor* pixels, Integer width, Integer height, Int64 stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride) {}

// One byte per surface pixel, row after row without padding: 1 inside the figures, 0 elsewhere.
// ClipMask returns the same layout, with 1 where painting is allowed.
std::vector<Byte> TMetafileRaster::MaskOf(const std::vector<TRasterFigure>& figures,
                                          bool winding) const {
  std::vector<Byte> mask(size_t(width_) * size_t(height_), 0);
  TRasterCoverage c = CoverageFor(figures, 0);
  FillInto(c, figures, winding);
  for (Integer y = c.Y0(); y < c.Y0() + c.Height(); ++y)
    for (Integer x = c.X0(); x < c.X0() + c.Width(); ++x)
      if (c.At(x, y)) mask[size_t(y) * size_t(width_) + size_t(x)] = 1;
  return mask;
}

std::vector<Byte> TMetafileRaster::ClipMask() const {
  std::vector<Byte> mask(size_t(width_) * size_t(height_), 0);
  for (Integer y = 0; y < height_; ++y)
    for (Integer x = 0; x < width_; ++x) mask[size_t(y) * size_t(width_) + size_t(x)] = !Clipped(x, y);
  return mask;
}

// Returns false where the brush leaves the pixel alone: a null brush, an unusable pattern image,
// or the space between hatch lines in transparent mode. The out colour is then not set.
bool TMetafileRaster::BrushColor(const TRasterBrush& brush, const TRasterMix& mix, Integer x,
                                 Integer y, TRasterColor& out) {
  switch (brush.Style) {
    case TRasterBrush::Null: return false;
    case TRasterBrush::Solid: out = brush.Color; return true;
    case TRasterBrush::Hatched: {
      // The hatch repeats every 8 pixels from the brush origin; the bit mask also gives 0 to 7
      // left of or above the origin.
      const Integer hx = (x - mix.BrushOrgX) & 7, hy = (y - mix.BrushOrgY) & 7;
      bool line = false;
      switch (brush.Hatch) {
        case 0: line = hy == 0; break;                               // HS_HORIZONTAL
        case 1: line = hx == 0; break;                               // HS_VERTICAL
        case 2: line = ((hx - hy) & 7) == 0; break;                  // HS_FDIAGONAL
        case 3: line = ((hx + hy) & 7) == 7; break;                  // HS_BDIAGONAL
        case 4: line = hx == 0 || hy == 0; break;                    // HS_CROSS
        default: line = ((hx - hy) & 7) == 0 || ((hx + hy) & 7) == 7; break;  // HS_DIAGCROSS
      }
      if (line) out = brush.Color;
      else if (mix.Opaque) out = mix.BkColor;
      else return false;
      return true;
    }
    case TRasterBrush::Pattern: {
      const TRasterImage* im = brush.Image.get();
      if (!im || im->Width <= 0 || im->Height <= 0) return false;
      // The remainder of a negative number is negative in C++, so the width is added and the
      // remainder taken again: with a width of 8, position -1 becomes column 7.
      const Integer px = ((x - mix.BrushOrgX) % im->Width + im->Width) % im->Width;
      const Integer py = ((y - mix.BrushOrgY) % im->Height + im->Height) % im->Height;
      const TRasterColor v = im->At(px, py);
      out = im->Mono ? (v ? mix.BkColor : mix.TextColor) : v;
      return true;
    }
  }
  return false;
}

// Visits each pixel of the box once and applies the raster operation to what the surface holds, so
// marks may overlap freely beforehand.
void TMetafileRaster::PaintCoverage(const TRasterCoverage& c, const TRasterBrush& brush,
                                    const TRasterMix& mix) {
  for (Integer y = c.Y0(); y < c.Y0() + c.Height(); ++y)
    for (Integer x = c.X0(); x < c.X0() + c.Width(); ++x) {
      const Byte v = c.At(x, y);
      if (!v || Clipped(x, y)) continue;
      TRasterColor color;
      if (v == 2) {
        if (!mix.Opaque) continue;
        color = mix.BkColor;
      } else if (!BrushColor(brush, mix, x, y, color)) {
        continue;
      }
      TRasterColor& d = Pixel(x, y);
      d = Rop2Apply(mix.Rop2, color, d);
    }
}

void TMetafileRaster::FillFigures(const std::vector<TRasterFigure>& figures, bool winding,
                                  const TRasterBrush& brush, const TRasterMix& mix) {
  if (brush.Style == TRasterBrush::Null) return;
  TRasterCoverage c = CoverageFor(figures, 0);
  FillInto(c, figures, winding);
  PaintCoverage(c, brush, mix);
}

// Collects all figures in one coverage and paints at the end, so lines that cross or join do not
// undo each other under XOR. Widths up to 1 go to LineInto; wider pens are built from filled bands
// and discs.
void TMetafileRaster::StrokeFigures(const std::vector<TRasterFigure>& figures,
                                    const std::vector<bool>& closed, const TRasterPen& pen,
                                    const TRasterMix& mix) {
  if (pen.Null) return;
  const double half = pen.Width > 1 ? pen.Width / 2 : 0;
  TRasterCoverage c = CoverageFor(figures, half);
  if (c.Empty()) return;
  for (size_t i = 0; i < figures.size(); ++i) {
    const TRasterFigure& f = figures[i];
    if (f.empty()) continue;
    // With two points or fewer, closing would only run back over the same line. A figure without
    // an entry in closed counts as open.
    const bool close = i < closed.size() && closed[i] && f.size() > 2;
    const size_t segments = close ? f.size() : f.size() - 1;
    if (half == 0) {
      // A fresh state per figure: the pattern starts anew with each figure but runs on over its
      // corners.
      TDashState dash;
      for (size_t s = 0; s < segments; ++s)
        LineInto(c, f[s], f[(s + 1) % f.size()], pen.Style, dash);
      continue;
    }
    // A wide pen: each segment as a band, with round joins and ends. Pieces
    // that miss the box are left out. A styled wide pen draws its dashes in
    // lengths of its width.
    const double bx0 = c.X0() - half - 1, by0 = c.Y0() - half - 1;
    const double bx1 = c.X0() + c.Width() + half + 1, by1 = c.Y0() + c.Height() + half + 1;
    // The box is grown by half the pen's width plus 1, because a piece whose centre line lies
    // outside can still reach in.
    auto misses = [&](TRasterPoint a, TRasterPoint b) {
      return std::max(a.X, b.X) < bx0 || std::min(a.X, b.X) > bx1 || std::max(a.Y, b.Y) < by0 ||
             std::min(a.Y, b.Y) > by1;
    };
    const TRasterFigure disc = UnitDisc(half);
    // Each piece goes to FillInto alone. In one even-odd call, the overlap of a band and its cap
    // would cancel out.
    std::vector<TRasterFigure> piece(1);
    auto cap = [&](TRasterPoint o) {
      if (misses(o, o)) return;
      piece[0] = disc;
      for (TRasterPoint& q : piece[0]) q.X += o.X, q.Y += o.Y;
      FillInto(c, piece, false);
    };
    auto band = [&](TRasterPoint a, TRasterPoint b) {
      const double len = std::hypot(b.X - a.X, b.Y - a.Y);
      if (len == 0 || misses(a, b)) return;
      // The normal, scaled to half the width: from (0, 0) to (10, 0) with half = 2 it is (0, 2),
      // giving a band from y = -2 to 2. A zero length has returned already, as it would be a
      // divisor here.
      const double nx = -(b.Y - a.Y) / len * half, ny = (b.X - a.X) / len * half;
      piece[0] = {{a.X + nx, a.Y + ny}, {b.X + nx, b.Y + ny}, {b.X - nx, b.Y - ny}, {a.X - nx, a.Y - ny}};
      FillInto(c, piece, false);
    };
    const TDashPattern* dashes = pen.Style >= 1 && pen.Style <= 4 ? &kWideDashPatterns[pen.Style - 1] : nullptr;
    if (!dashes) {
      for (size_t s = 0; s < segments; ++s) band(Centre(f[s]), Centre(f[(s + 1) % f.size()]));
      // Caps are placed on the points, not the segments, so a solid wide pen turns a single point
      // into a dot.
      for (const TRasterPoint& p : f) cap(Centre(p));
      continue;
    }
    Integer index = 0;
    // A pen of width 5 in the first style draws dashes of 15 and gaps of 5. Unlike thin lines, the
    // gaps of wide pens are not marked, so they get no background colour.
    double left = dashes->Lengths[0] * pen.Width;
    double period = 0;
    for (Integer k = 0; k < dashes->Count; ++k) period += std::max(1.0, dashes->Lengths[k] * pen.Width);
    auto next = [&] {
      index = (index + 1) % dashes->Count;
      left = std::max(1.0, dashes->Lengths[index] * pen.Width);
    };
    // Moves along the pattern without drawing.
    auto skip = [&](double distance) {
      // Dropping whole periods first keeps the cost small however long the part outside the box
      // is.
      for (distance = std::fmod(distance, period); distance > 0;) {
        const double step = std::min(left, distance);
        distance -= step, left -= step;
        if (left <= 0) next();
      }
    };
    for (size_t s = 0; s < segments; ++s) {
      const TRasterPoint a = Centre(f[s]), b = Centre(f[(s + 1) % f.size()]);
      const double len = std::hypot(b.X - a.X, b.Y - a.Y);
      if (!(len > 0) || !std::isfinite(len)) continue;
      // The part of the segment near the box (parameters t0 .. t1).
      double t0 = 0, t1 = 1;
      // Narrows t0 and t1 to where the segment lies between the box's sides, one axis at a time.
      // From x = 0 to 100 with sides at 40 and 60, they become 0.4 and 0.6, and only that fifth is
      // dashed step by step.
      const double d[2] = {b.X - a.X, b.Y - a.Y}, lo[2] = {bx0 - a.X, by0 - a.Y}, hi[2] = {bx1 - a.X, by1 - a.Y};
      for (int k = 0; k < 2 && t0 <= t1; ++k) {
        if (d[k] == 0) {
          // The segment runs parallel to these sides and outside them; 2 exceeds any t1, so the
          // segment counts as missed.
          if (lo[k] > 0 || hi[k] < 0) t0 = 2;
          continue;
        }
        double u = lo[k] / d[k], v = hi[k] / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u), t1 = std::min(t1, v);
      }
      if (t0 > t1) {
        // The pattern still moves on by the full length, so the dashes of later segments stay in
        // place.
        skip(len);
        continue;
      }
      skip(t0 * len);
      if (t0 == 0 && !(index & 1)) cap(a);  // a join inside a dash; dash ends are flat
      TRasterPoint p{a.X + d[0] * t0, a.Y + d[1] * t0};
      // Each step ends at the dash's end or at the end of the visible part, whichever comes first;
      // a dash cut short goes on in the next segment through index and left.
      for (double rest = (t1 - t0) * len; rest > 0;) {
        const double step = std::min(left, rest);
        const TRasterPoint e{p.X + d[0] * step / len, p.Y + d[1] * step / len};
        if (!(index & 1)) band(p, e);
        p = e, rest -= step, left -= step;
        if (left <= 0) next();
      }
      skip((1 - t1) * len);
    }
  }
  TRasterBrush brush;
  brush.Color = pen.Color;
  PaintCoverage(c, brush, mix);
}

void TMetafileRaster::Blit(Integer x, Integer y, Integer width, Integer height,
                           const TRasterImage* source, Integer sx, Integer sy, Integer swidth,
                           Integer sheight, Cardinal rop, const TRasterBrush& brush,
                           const TRasterMix& mix) {
  const Byte code = Byte(rop >> 16);
  // Compares the table entries that differ only in the source bit, k and k + 2; if all pairs
  // agree, the source has no effect. The next line does the same for the pattern with k and k + 4.
  // For 0xF0 the first gives 0 and the second 0x0F: pattern only, so source may be null.
  const bool usesSource = (((code >> 2) ^ code) & 0x33) != 0;
  const bool usesPattern = (((code >> 4) ^ code) & 0x0F) != 0;
  if (usesSource && (!source || swidth == 0 || sheight == 0)) return;
  if (usesPattern && brush.Style == TRasterBrush::Null) return;
  bool mirrorX = false, mirrorY = false;
  Int64 x0 = x, y0 = y, w = width, h = height;
  // A negative size extends left or up from the start and mirrors: x = 10 with width -4 covers
  // columns 6 to 9. If the source's size is negative too, the two mirrorings cancel out.
  if (w < 0) x0 += w, w = -w, mirrorX = true;
  if (h < 0) y0 += h, h = -h, mirrorY = true;
  Int64 sw = swidth, sh = sheight, sx0 = sx, sy0 = sy;
  if (sw < 0) sx0 += sw, sw = -sw, mirrorX = !mirrorX;
  if (sh < 0) sy0 += sh, sh = -sh, mirrorY = !mirrorY;
  if (w == 0 || h == 0) return;
  // Only the loop's bounds are cut to the surface; x0, y0, w and h stay whole, as the scaling
  // below is measured from them.
  const Int64 cx0 = std::max<Int64>(x0, 0), cy0 = std::max<Int64>(y0, 0);
  const Int64 cx1 = std::min<Int64>(x0 + w, width_), cy1 = std::min<Int64>(y0 + h, height_);
  for (Int64 dy = cy0; dy < cy1; ++dy) {
    Int64 row = 0;
    if (usesSource) {
      // Picks the nearest source row without blending: 2 rows stretched over 4 are read as 0, 0,
      // 1, 1, or mirrored as 1, 1, 0, 0.
      const Int64 i = (dy - y0) * sh / h;
      row = sy0 + (mirrorY ? sh - 1 - i : i);
      // Destination pixels whose source position lies outside the image keep their colour.
      if (row < 0 || row >= source->Height) continue;
    }
    for (Int64 dx = cx0; dx < cx1; ++dx) {
      if (Clipped(Integer(dx), Integer(dy))) continue;
      TRasterColor s = 0, p = 0;
      if (usesSource) {
        const Int64 i = (dx - x0) * sw / w;
        const Int64 col = sx0 + (mirrorX ? sw - 1 - i : i);
        if (col < 0 || col >= source->Width) continue;
        s = source->At(Integer(col), Integer(row));
        // A monochrome source takes the text and background colours.
        if (source->Mono) s = s ? mix.BkColor : mix.TextColor;
      }
      if (usesPattern && !BrushColor(brush, mix, Integer(dx), Integer(dy), p)) continue;
      TRasterColor& d = Pixel(Integer(dx), Integer(dy));
      d = Rop3Apply(code, p, s, d);
    }
  }
}

// Reads regardless of the clip; a position off the surface gives 0.
TRasterColor TMetafileRaster::GetPixel(Integer x, Integer y) const {
  return InSurface(x, y) ? pixels_[y * stride_ + x] & kColorMask : 0;
}

void TMetafileRaster::SetPixel(Integer x, Integer y, TRasterColor color, const TRasterMix& mix) {
  if (!InSurface(x, y) || Clipped(x, y)) return;
  Pixel(x, y) = color & kColorMask;
}

// With surface set, fills the connected area that has the given colour; otherwise fills outwards
// until it meets that colour. Pixels connect sideways and up or down, not diagonally.
void TMetafileRaster::FloodFill(Integer x, Integer y, TRasterColor color, bool surface,
                                const TRasterBrush& brush, const TRasterMix& mix) {
  if (!InSurface(x, y) || Clipped(x, y)) return;
  color &= kColorMask;
  auto inside = [&](Integer px, Integer py) {
    const bool same = (Pixel(px, py) & kColorMask) == color;
    return surface ? same : !same;
  };
  // Painting during the search would change the very colours that inside tests, so the surface
  // stays untouched until the last line.
  if (!inside(x, y)) return;
  // Mark the region first, then paint it once.
  TRasterCoverage c(0, 0, width_, height_);
  std::vector<std::pair<Integer, Integer>> stack{{x, y}};
  while (!stack.empty()) {
    auto [px, py] = stack.back();
    stack.pop_back();
    // An entry may have been marked by another span since it was pushed, so it is tested again
    // here; this also ends the search.
    if (c.At(px, py) || !inside(px, py) || Clipped(px, py)) continue;
    Integer left = px, right = px;
    while (left > 0 && !c.At(left - 1, py) && inside(left - 1, py) && !Clipped(left - 1, py)) --left;
    while (right + 1 < width_ && !c.At(right + 1, py) && inside(right + 1, py) &&
           !Clipped(right + 1, py))
      ++right;
    c.MarkSpan(py, left, right + 1, 1);
    // One entry per run of fillable pixels above and below.
    for (Integer ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= height_) continue;
      bool inRun = false;
      for (Integer nx = left; nx <= right; ++nx) {
        const bool open = !c.At(nx, ny) && inside(nx, ny);
        // Pushing only the start of a run keeps the stack small: over a span of 2 to 9 with
        // fillable pixels 2 to 4 and 7 to 9 above, only 2 and 7 are pushed, and each is widened
        // when popped.
        if (open && !inRun) stack.push_back({nx, ny});
        inRun = open;
      }
    }
  }
  PaintCoverage(c, brush, mix);
}
