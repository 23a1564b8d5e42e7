/*
 * Plays the records of a WMF or EMF picture in file order into a raster. One player keeps the
 * state of a device context, which records change or paint with. Logical coordinates go through
 * the world transform and the page mapping to the reference device, and from there onto the
 * destination rectangle; the combined map is cached until one of its parts changes. Shapes become
 * figures of surface points, which are collected while a path is being recorded and are otherwise
 * filled and then stroked. Clip changes reach the raster at once.
 */
#include "platform/graphics/MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/MetafileText.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Mapping modes.
enum : Integer {
  // The values run on from 1 to 8 without a gap, which the range test in SetMapMode relies on.
  kMapText = 1, kMapLoMetric, kMapHiMetric, kMapLoEnglish, kMapHiEnglish, kMapTwips,
  kMapIsotropic, kMapAnisotropic
};
constexpr Integer kTransparent = 1, kOpaque = 2;
constexpr Integer kAlternate = 1, kWinding = 2;
constexpr Integer kR2Not = 6, kR2CopyPen = 13;
constexpr Integer kTextUpdateCP = 1;
constexpr Cardinal kEtoOpaque = 2, kEtoClipped = 4, kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000;
constexpr Cardinal kDibPalColors = 1;
// Each saved state is a full copy of TDcState, so the limit bounds the memory that a long run of
// save records can take.
constexpr size_t kMaxSavedStates = 65536;
constexpr size_t kMaxPaletteEntries = 1024;
constexpr Cardinal kSrcCopy = 0x00CC0020;

// WMF record functions.
namespace wmf {
enum : Cardinal {
  SetBkColor = 0x0201, SetBkMode = 0x0102, SetMapMode = 0x0103, SetRop2 = 0x0104,
  SetPolyFillMode = 0x0106, SetTextColor = 0x0209, SetWindowOrg = 0x020B, SetWindowExt = 0x020C,
  SetViewportOrg = 0x020D, SetViewportExt = 0x020E, OffsetWindowOrg = 0x020F,
  ScaleWindowExt = 0x0410, OffsetViewportOrg = 0x0211, ScaleViewportExt = 0x0412, LineTo = 0x0213,
  MoveTo = 0x0214, ExcludeClipRect = 0x0415, IntersectClipRect = 0x0416, Arc = 0x0817,
  Ellipse = 0x0418, FloodFill = 0x0419, Pie = 0x081A, Rectangle = 0x041B, RoundRect = 0x061C,
  PatBlt = 0x061D, SaveDC = 0x001E, SetPixel = 0x041F, OffsetClipRgn = 0x0220, TextOut = 0x0521,
  BitBlt = 0x0922, StretchBlt = 0x0B23, Polygon = 0x0324, Polyline = 0x0325, RestoreDC = 0x0127,
  FillRegion = 0x0228, FrameRegion = 0x0429, InvertRegion = 0x012A, PaintRegion = 0x012B,
  SelectClipRegion = 0x012C, SelectObject = 0x012D, SetTextAlign = 0x012E, Chord = 0x0830,
  ExtTextOut = 0x0A32, SetDIBToDev = 0x0D33, SelectPalette = 0x0234, AnimatePalette = 0x0436,
  SetPalEntries = 0x0037, PolyPolygon = 0x0538, ResizePalette = 0x0139, DIBBitBlt = 0x0940,
  DIBStretchBlt = 0x0B41, DIBCreatePatternBrush = 0x0142, StretchDIB = 0x0F43,
  ExtFloodFill = 0x0548, DeleteObject = 0x01F0, CreatePalette = 0x00F7,
  CreatePatternBrush = 0x01F9, CreatePenIndirect = 0x02FA, CreateFontIndirect = 0x02FB,
  CreateBrushIndirect = 0x02FC, CreateRegion = 0x06FF,
};
}

// EMF record types.
namespace emr {
// The types whose names end in 16 hold the same data as their namesakes, but with 16-bit
// coordinates; Points reads them with wide set to false.
enum : Cardinal {
  PolyBezier = 2, Polygon = 3, Polyline = 4, PolyBezierTo = 5, PolylineTo = 6, PolyPolyline = 7,
  PolyPolygon = 8, SetWindowExtEx = 9, SetWindowOrgEx = 10, SetViewportExtEx = 11,
  SetViewportOrgEx = 12, SetBrushOrgEx = 13, SetPixelV = 15, SetMapMode = 17, SetBkMode = 18,
  SetPolyFillMode = 19, SetRop2 = 20, SetTextAlign = 22, SetTextColor = 24, SetBkColor = 25,
  OffsetClipRgn = 26, MoveToEx = 27, ExcludeClipRect = 29, IntersectClipRect = 30,
  ScaleViewportExtEx = 31, ScaleWindowExtEx = 32, SaveDC = 33, RestoreDC = 34,
  SetWorldTransform = 35, ModifyWorldTransform = 36, SelectObject = 37, CreatePen = 38,
  CreateBrushIndirect = 39, DeleteObject = 40, AngleArc = 41, Ellipse = 42, Rectangle = 43,
  RoundRect = 44, Arc = 45, Chord = 46, Pie = 47, SelectPalette = 48, CreatePalette = 49,
  SetPaletteEntries = 50, ResizePalette = 51, ExtFloodFill = 53, LineTo = 54, ArcTo = 55,
  SetArcDirection = 57, BeginPath = 59, EndPath = 60, CloseFigure = 61, FillPath = 62,
  StrokeAndFillPath = 63, StrokePath = 64, SelectClipPath = 67, AbortPath = 68, FillRgn = 71,
  FrameRgn = 72, InvertRgn = 73, PaintRgn = 74, ExtSelectClipRgn = 75, BitBlt = 76,
  StretchBlt = 77, SetDIBitsToDevice = 80, StretchDIBits = 81, ExtCreateFontIndirectW = 82,
  ExtTextOutA = 83, ExtTextOutW = 84, PolyBezier16 = 85, Polygon16 = 86, Polyline16 = 87,
  PolyBezierTo16 = 88, PolylineTo16 = 89, PolyPolyline16 = 90, PolyPolygon16 = 91,
  CreateMonoBrush = 93, CreateDIBPatternBrushPt = 94, ExtCreatePen = 95,
};
}

// Combining modes of clipping regions.
enum : Integer { kRgnAnd = 1, kRgnOr, kRgnXor, kRgnDiff, kRgnCopy };

// The 20 static colours of the default palette (red, green, blue).
constexpr Cardinal kStaticColors[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
    0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};  // as COLORREF values

// An affine map: x' = A x + C y + E, y' = B x + D y + F.
struct TAffine {
  // The defaults are the identity, so a fresh world transform leaves points where they are.
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
  TRasterPoint Apply(double x, double y) const { return {A * x + C * y + E, B * x + D * y + F}; }
  double Det() const { return A * D - B * C; }
  // True when x and y do not mix, so that an upright box stays upright and can be rounded to whole
  // pixels. A quarter turn has B and C other than 0 and therefore takes the point-by-point way.
  bool Axial() const { return B == 0 && C == 0; }
  // Scale of lengths (the geometric mean of the axes).
  double Scale() const { return std::sqrt(std::abs(Det())); }
};
// first, then second.
TAffine Then(const TAffine& f, const TAffine& s) {
  // Multiplies the two maps so that one Apply does the work of both. With f moving x by 5 and s
  // doubling it, A is 2 and E is 2 * 5 = 10, so x = 1 gives 12, the same as (1 + 5) * 2.
  return {s.A * f.A + s.C * f.B, s.B * f.A + s.D * f.B, s.A * f.C + s.C * f.D,
          s.B * f.C + s.D * f.D, s.A * f.E + s.C * f.F + s.E, s.B * f.E + s.D * f.F + s.F};
}

// A device box: pixels X0 .. X1 - 1, Y0 .. Y1 - 1.
struct TBox {
  Integer X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// The clamp comes before the rounding, since lround has no defined result for a value outside its
// range. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
Integer RoundCoord(double v) { return Integer(std::lround(RasterClamp(v))); }

// A count of steps from a size that may be huge, infinite or not a number.
Integer Steps(double v, Integer lo, Integer hi) {
  // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(v)) return lo;
  return Integer(std::clamp(v, double(lo), double(hi)));
}

TRasterColor RgbToRaster(Cardinal c) {
  // Swaps the red and blue bytes: a COLORREF has red lowest, a raster colour has blue lowest.
  // 0x0000FF, pure red, becomes 0xFF0000.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// One type serves the whole object table, and Type decides which group of fields counts. Objects
// are held by shared pointers, so a palette changed through one holder is changed for the others
// too, and a deleted object lives on while a state still has it selected.
struct TMfObject {
  enum Kind { kPen, kBrush, kFont, kPalette, kRegion } Type;
  explicit TMfObject(Kind k) : Type(k) {}
  Cardinal Color = 0;  // pens and brushes, as COLORREF
  // Pens
  Integer PenStyle = 0;
  double PenWidth = 0;  // logical units; 0 draws one pixel
  bool Cosmetic = false;
  bool Geometric = false;  // made by ExtCreatePen: styles stay at any width
  bool NullPen = false;
  // Brushes
  TRasterBrush::Kind BrushStyle = TRasterBrush::Solid;
  Integer Hatch = 0;
  std::shared_ptr<const TRasterImage> Image;
  // Fonts: the height in logical units, unless a stock font's in pixels
  TMetafileFont Font;
  bool DeviceHeight = false;
  double Escapement = 0;  // tenths of degrees
  // Palettes, as COLORREF values
  std::vector<Cardinal> Entries;
  // Regions: rectangles in logical units
  std::vector<TMetafileRect> Rects;
};
using TObjectRef = std::shared_ptr<TMfObject>;

// What SaveDC copies and RestoreDC brings back. Objects and the clip mask are shared by pointer,
// which keeps a copy cheap. The object table, the path and the cached map lie outside it: a
// restore leaves the first two alone and has to invalidate the third.
struct TDcState {
  Integer MapMode = kMapText;
  double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
  double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
  TAffine World;
  TObjectRef Pen, Brush, Font, Palette;
  Cardinal TextColor = 0, BkColor = 0xFFFFFF;
  Integer BkMode = kOpaque, Rop2 = kR2CopyPen, FillMode = kAlternate, TextAlign = 0;
  bool Clockwise = false;
  double CurX = 0, CurY = 0;
  TMetafileRaster::TClip Clip;
  Integer BrushOrgX = 0, BrushOrgY = 0;
};

// Figures with their closing flags.
struct TFigures {
  std::vector<TRasterFigure> Figures;
  std::vector<bool> Closed;
  // Adding through this method keeps both lists the same length, which Draw needs when it reads
  // Closed with an index into Figures.
  void Add(TRasterFigure f, bool closed) {
    Figures.push_back(std::move(f));
    Closed.push_back(closed);
  }
};

// Plays one metafile once. Content and raster are held by reference and must outlive the player;
// images read from records can also point straight into the content's bytes.
class TPlayer {
public:
  TPlayer(const TMetafileContent& m, TMetafileRaster& raster, double left, double top, double width,
          double height);
  void Play();

private:
  void PlayWmf(const TMetafileParams& p);
  void PlayEmf(const TMetafileParams& p);

  // Mapping
  const TAffine& Map();
  void Changed() { mapValid_ = false; }
  TRasterPoint Dev(double x, double y) { return Map().Apply(x, y); }
  void FixedScale(Integer mode, double& sx, double& sy) const;
  void SetMapMode(Integer mode);
  void SetExtent(bool window, double x, double y);
  void ScaleExtent(bool window, double xn, double xd, double yn, double yd);
  TBox DeviceBox(double l, double t, double r, double b);

  // Objects
  TObjectRef Stock(Cardinal index);
  void AddWmfObject(TObjectRef object);
  void SetEmfObject(const TMetafileParams& p, Cardinal index, TObjectRef object);
  TObjectRef WmfObject(const TMetafileParams& p, size_t offset);
  TObjectRef EmfObject(const TMetafileParams& p, Cardinal index);
  void Select(const TObjectRef& object);
  void DeleteObject(const TMetafileParams& p, Cardinal index);
  TObjectRef MakePen(Integer style, double width, Cardinal color, bool cosmetic);
  TObjectRef MakeBrush(Cardinal style, Cardinal color, Cardinal hatch);
  TObjectRef MakeFont(Integer height, Integer width, Integer escapement, Integer weight, Byte italic,
                      Byte underline, Byte strike, std::u32string face);
  TObjectRef MakePalette(const TMetafileParams& p, size_t offset, Cardinal count);
  void SetEntries(TMfObject* palette, const TMetafileParams& p, size_t offset, Cardinal start,
                  Cardinal count);
  void Resize(TMfObject* palette, Cardinal count);
  // Gives the object only when it is of the wanted kind, else null, so callers such as SetEntries
  // can skip the work. The pointer is borrowed from the reference passed in.
  TMfObject* Selected(const TObjectRef& o, TMfObject::Kind kind) {
    return o && o->Type == kind ? o.get() : nullptr;
  }

  // Painting
  TRasterColor Color(Cardinal colorref) const;
  TRasterMix Mix() const;
  TRasterBrush BrushOf(const TMfObject* brush) const;
  TRasterPen PenOf() const;
  std::shared_ptr<TRasterImage> ReadDib(const TMetafileParams& bmi, const TMetafileParams* bits,
                                        Cardinal usage, Integer rows = -1) const;
  static std::shared_ptr<TRasterImage> ReadRunLengthDib(const TMetafileParams& bmi,
                                                        const TMetafileParams* bits, Integer rows);
  std::shared_ptr<TRasterImage> ReadPackedDib(const TMetafileParams& p, size_t offset,
                                              Cardinal usage) const;

  // Shapes
  void Draw(TFigures f, bool fill, bool stroke);
  TRasterFigure Points(const TMetafileParams& p, size_t offset, Int64 count, bool wide);
  void Polygons(std::vector<TRasterFigure> figures, bool fill);
  void LineTo(double x, double y);
  void PolylineTo(TRasterFigure points);
  static TRasterFigure Bezier(const TRasterFigure& points, bool fromFirst);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  enum TArcKind { kArc, kChord, kPie, kArcTo };
  void Ellipse(double l, double t, double r, double b);
  void ArcShape(TArcKind kind, double l, double t, double r, double b, double xs, double ys,
                double xe, double ye);
  void AngleArc(double cx, double cy, double radius, double start, double sweep);

  // Regions and clipping
  std::vector<TBox> RegionBoxes(const TMfObject& region);
  std::vector<TMetafileRect> RgnData(const TMetafileParams& p, size_t offset, size_t size);
  std::vector<TBox> DeviceRects(const std::vector<TMetafileRect>& rects);
  static std::vector<TRasterFigure> BoxFigures(const std::vector<TBox>& boxes);
  void FillBoxes(const std::vector<TBox>& boxes, const TRasterBrush& brush, Integer rop2);
  void FrameBoxes(const std::vector<TBox>& boxes, const TRasterBrush& brush, Integer w, Integer h);
  void CombineClip(const std::vector<Byte>* mask, Integer mode);
  void ClipBox(TBox box, bool exclude);
  void OffsetClip(double dx, double dy);
  void ApplyClip() { raster_.SetClip(dc_.Clip); }

  // Text
  void Text(double x, double y, const std::u32string& text, const std::vector<double>& dx,
            Cardinal options, const TBox* rect);

  // Bitmaps
  void Blit(double x, double y, double w, double h, const TRasterImage* image, Integer sx,
            Integer sy, Integer sw, Integer sh, Cardinal rop);
  // The top row of a source box given in DIB coordinates (counted from the
  // bottom row of a bottom-up bitmap).
  static Integer DibTop(const TRasterImage& image, Int64 sy, Int64 sh) {
    // In a bottom-up bitmap of 100 rows, a box of 20 rows starting at row 10 from the bottom has
    // its top at 100 - 10 - 20 = 70. The sum is made in 64 bits and clamped, since the values come
    // from the file.
    return Integer(std::clamp<Int64>(image.BottomUp ? image.Height - sy - sh : sy, -0x7FFFFFFF, 0x7FFFFFFF));
  }

  void SaveDC();
  void RestoreDC(Integer which);

  const TMetafileContent& m_;
  TMetafileRaster& raster_;
  TAffine toSurface_;  // reference device to surface
  // Pixels of the reference device per millimetre, from which FixedScale makes the scale of the
  // metric, English and twips modes.
  double pxPerMmX_ = 1, pxPerMmY_ = 1;
  TDcState dc_;
  // The states in the order they were saved; state number 1 is at index 0.
  std::vector<TDcState> saved_;
  // An empty reference is a free slot. WMF records fill the lowest free one, EMF records name
  // theirs, and slot 0 is refused for EMF.
  std::vector<TObjectRef> objects_;
  TAffine map_;
  // Must be cleared through Changed() after a change to the world transform, the mapping mode, an
  // origin or an extent, or Map goes on returning the old map.
  bool mapValid_ = false;
  // Set between the begin and end of a path; shapes then go to path_ instead of the raster.
  bool inPath_ = false;
  // True while the last figure of path_ ends at the current position, so that a further line
  // extends it. A move, a closed figure or a complete shape clears it, and the next line then
  // starts a new figure.
  bool figureOpen_ = false;
  TFigures path_;
};

// ---------------------------------------------------------------------------
// Set-up and mapping
// ---------------------------------------------------------------------------
TPlayer::TPlayer(const TMetafileContent& m, TMetafileRaster& raster, double left, double top,
                 double width, double height)
    : m_(m), raster_(raster) {
  if (m.Kind == TMetafileKind::Wmf) {
    // The window is the picture's box, which fills the destination; the
    // file's own window records map its coordinates onto that box.
    const TMetafileRect& b = m.Box;
    const double kx = width / double(b.Width()), ky = height / double(b.Height());
    // Scales the box to the destination and moves its corner there. A box from 100 to 300 drawn
    // 400 wide at left 10 has kx = 2 and an offset of 10 - 200 = -190, so 100 lands on 10 and 300
    // on 410.
    toSurface_ = {kx, 0, 0, ky, left - b.Left * kx, top - b.Top * ky};
    // A WMF names no reference device, so its units per inch take the place of pixels; one inch is
    // 25.4 mm.
    pxPerMmX_ = pxPerMmY_ = m.Inch / 25.4;
    dc_.MapMode = kMapAnisotropic;
    // Window and viewport start out equal, which makes the page mapping the identity until the
    // file sets its own window.
    dc_.WinOrgX = dc_.VpOrgX = b.Left;
    dc_.WinOrgY = dc_.VpOrgY = b.Top;
    dc_.WinExtX = dc_.VpExtX = double(b.Width());
    dc_.WinExtY = dc_.VpExtY = double(b.Height());
    objects_.resize(m.ObjectCount);
  } else {
    // Reference pixels to 0.01 mm, and the frame onto the destination.
    const double mx = 100.0 * m.DeviceMillimetersX / m.DevicePixelsX;
    const double my = 100.0 * m.DeviceMillimetersY / m.DevicePixelsY;
    const double kx = width / double(m.Frame.Width()), ky = height / double(m.Frame.Height());
    toSurface_ = {mx * kx, 0, 0, my * ky, left - m.Frame.Left * kx, top - m.Frame.Top * ky};
    pxPerMmX_ = double(m.DevicePixelsX) / m.DeviceMillimetersX;
    pxPerMmY_ = double(m.DevicePixelsY) / m.DeviceMillimetersY;
    // The table has at least slot 0, which SetEmfObject and EmfObject refuse, so that object
    // numbers can be used as indexes directly.
    objects_.resize(std::max<size_t>(m.ObjectCount, 1));
  }
  // A new context has usable objects from the start, so that records which paint before selecting
  // something draw with a black pen, a white brush, a font and the default palette.
  dc_.Pen = Stock(7);
  dc_.Brush = Stock(0);
  dc_.Font = Stock(13);
  dc_.Palette = Stock(15);
}

// The scale of the modes whose units have a fixed physical size. At 4 pixels per millimetre,
// kMapLoMetric gives 0.1 * 4 = 0.4 for x and -0.4 for y. Other modes, kMapText among them, get 1
// for both.
void TPlayer::FixedScale(Integer mode, double& sx, double& sy) const {
  double mm = 0;  // millimetres per logical unit
  switch (mode) {
    case kMapLoMetric: mm = 0.1; break;
    case kMapHiMetric: mm = 0.01; break;
    case kMapLoEnglish: mm = 0.254; break;
    case kMapHiEnglish: mm = 0.0254; break;
    case kMapTwips: mm = 25.4 / 1440; break;
    default: sx = sy = 1; return;
  }
  sx = mm * pxPerMmX_;
  sy = -mm * pxPerMmY_;  // y grows upwards
}

// Builds the map from logical units to surface points when something has changed since the last
// call, and returns the cached one otherwise. The reference shows the new values after a later
// rebuild, so it should not be kept across a state change.
const TAffine& TPlayer::Map() {
  if (mapValid_) return map_;
  double sx, sy;
  if (dc_.MapMode == kMapIsotropic || dc_.MapMode == kMapAnisotropic) {
    sx = dc_.VpExtX / dc_.WinExtX;
    sy = dc_.VpExtY / dc_.WinExtY;
    if (dc_.MapMode == kMapIsotropic) {
      // Both axes take the smaller of the two scales, each with its own sign. A viewport of 200 by
      // 100 over a window of 100 by 100 gives scales of 2 and 1, and both become 1.
      const double s = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(s, sx);
      sy = std::copysign(s, sy);
    }
  } else {
    FixedScale(dc_.MapMode, sx, sy);
  }
  // The offsets put the window origin onto the viewport origin. With a window origin of 10, a
  // scale of 2 and a viewport origin of 5 the offset is 5 - 20 = -15, and x = 10 lands on 5.
  const TAffine page{sx, 0, 0, sy, dc_.VpOrgX - dc_.WinOrgX * sx, dc_.VpOrgY - dc_.WinOrgY * sy};
  // The order matters: world transform first, then the page, then the step onto the destination.
  map_ = Then(Then(dc_.World, page), toSurface_);
  mapValid_ = true;
  return map_;
}

void TPlayer::SetMapMode(Integer mode) {
  // An unknown mode is ignored, and setting the current mode again keeps the extents as they are.
  if (mode < kMapText || mode > kMapAnisotropic || mode == dc_.MapMode) return;
  const bool scalable = mode == kMapIsotropic || mode == kMapAnisotropic;
  const bool wasScalable = dc_.MapMode == kMapIsotropic || dc_.MapMode == kMapAnisotropic;
  if (scalable && !wasScalable) {
    // The extents start as those of the fixed mode left.
    double sx, sy;
    FixedScale(dc_.MapMode, sx, sy);
    // A window of 1 by 1 with the old scale as viewport gives the same mapping as before, so the
    // picture does not jump until the file sets extents. Changing between the two scalable modes
    // skips this and keeps the extents.
    dc_.WinExtX = dc_.WinExtY = 1;
    dc_.VpExtX = sx;
    dc_.VpExtY = sy;
  }
  dc_.MapMode = mode;
  Changed();
}

// Sets the window or the viewport extents. They matter only in the two scalable modes, so in the
// others the record is ignored.
void TPlayer::SetExtent(bool window, double x, double y) {
  if (dc_.MapMode != kMapIsotropic && dc_.MapMode != kMapAnisotropic) return;
  // Map divides by the window extents and a viewport extent of 0 would flatten the picture, so a
  // pair with a zero or non-finite member is refused as a whole.
  if (x == 0 || y == 0 || !std::isfinite(x) || !std::isfinite(y)) return;
  (window ? dc_.WinExtX : dc_.VpExtX) = x;
  (window ? dc_.WinExtY : dc_.VpExtY) = y;
  Changed();
}

void TPlayer::ScaleExtent(bool window, double xn, double xd, double yn, double yd) {
  // A zero divisor leaves the extents as they are. The product goes through SetExtent, which
  // applies its own mode and range tests: an extent of 200 scaled by 3 / 4 becomes 150.
  if (xd == 0 || yd == 0) return;
  SetExtent(window, (window ? dc_.WinExtX : dc_.VpExtX) * xn / xd,
            (window ? dc_.WinExtY : dc_.VpExtY) * yn / yd);
}

// Maps two opposite corners, rounds them and puts them in order, so that X0 <= X1 and Y0 <= Y1
// hold even when the mapping mirrors an axis or the record gives the corners the other way round.
TBox TPlayer::DeviceBox(double l, double t, double r, double b) {
  const TRasterPoint p = Dev(l, t), q = Dev(r, b);
  const Integer x0 = RoundCoord(p.X), x1 = RoundCoord(q.X);
  const Integer y0 = RoundCoord(p.Y), y1 = RoundCoord(q.Y);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
TObjectRef TPlayer::MakePen(Integer style, double width, Cardinal color, bool cosmetic) {
  auto o = std::make_shared<TMfObject>(TMfObject::kPen);
  o->PenStyle = style & 0xF;
  // Style 5 has to be noticed before the next line, which turns it into 0 like the other styles
  // above 4; the flag is then the only trace of it.
  o->NullPen = o->PenStyle == 5;
  if (o->PenStyle > 4) o->PenStyle = 0;  // inside-frame and others draw solid
  // A negative width counts by its size. It stays in logical units, as the scale is not known
  // until the pen is used.
  o->PenWidth = std::abs(width);
  o->Cosmetic = cosmetic;
  o->Color = color;
  return o;
}

TObjectRef TPlayer::MakeBrush(Cardinal style, Cardinal color, Cardinal hatch) {
  auto o = std::make_shared<TMfObject>(TMfObject::kBrush);
  o->Color = color;
  // Styles other than 1 and 2 become solid here. Pattern brushes start as solid ones too, and the
  // record that makes them sets Image and BrushStyle afterwards.
  o->BrushStyle = style == 1 ? TRasterBrush::Null
                  : style == 2 ? TRasterBrush::Hatched
                               : TRasterBrush::Solid;
  // The limit is applied while the value is still unsigned, so a large number from the file ends
  // up as 5 and not as a negative index.
  o->Hatch = Integer(std::min<Cardinal>(hatch, 5));
  return o;
}

TObjectRef TPlayer::MakeFont(Integer height, Integer width, Integer escapement, Integer weight,
                             Byte italic, Byte underline, Byte strike, std::u32string face) {
  auto o = std::make_shared<TMfObject>(TMfObject::kFont);
  // Names come from fixed-size fields, so whatever follows the first zero is leftover and is cut
  // off.
  if (auto end = face.find(U'\0'); end != std::u32string::npos) face.resize(end);
  o->Font.Face = EncodeUtf8(face);
  o->Font.Height = height;
  // Weight 0 leaves the choice open and is drawn as normal weight, 400.
  o->Font.Weight = weight == 0 ? 400 : weight;
  o->Font.Italic = italic != 0;
  o->Font.Underline = underline != 0;
  o->Font.StrikeOut = strike != 0;
  o->Escapement = escapement;
  return o;
}

TObjectRef TPlayer::MakePalette(const TMetafileParams& p, size_t offset, Cardinal count) {
  auto o = std::make_shared<TMfObject>(TMfObject::kPalette);
  // The table gets its size first, because SetEntries writes only into entries that exist. Entries
  // beyond kMaxPaletteEntries are dropped that way.
  Resize(o.get(), count);
  SetEntries(o.get(), p, offset, 0, count);
  return o;
}

void TPlayer::SetEntries(TMfObject* palette, const TMetafileParams& p, size_t offset,
                         Cardinal start, Cardinal count) {
  if (!palette) return;
  // The whole run is checked before the first entry is written, so a record that is too short does
  // not leave a palette half changed.
  p.Need(offset, size_t(count) * 4);
  for (Cardinal i = 0; i < count; ++i) {
    // Entries as the system keeps them: red, green, blue, flags.
    const size_t at = offset + size_t(i) * 4;
    // The sum is made in 64 bits: a start of 0xFFFFFFFF plus 1 would wrap to 0 and overwrite the
    // first entry. Entries past the end of the palette are skipped.
    if (Int64(start) + i < Int64(palette->Entries.size()))
      palette->Entries[start + i] = Cardinal(p.U8(at)) | Cardinal(p.U8(at + 1)) << 8 |
                                    Cardinal(p.U8(at + 2)) << 16;
  }
}

void TPlayer::Resize(TMfObject* palette, Cardinal count) {
  // New entries are black, and shrinking drops the ones at the end. Nothing happens without a
  // palette.
  if (palette) palette->Entries.resize(std::min<size_t>(count, kMaxPaletteEntries), 0);
}

// Builds a new object on each call, so a change to the default palette of one player does not
// reach another. Numbers not listed give null, which Select ignores and BrushOf turns into a
// default brush.
TObjectRef TPlayer::Stock(Cardinal index) {
  switch (index) {
    case 0: return MakeBrush(0, 0xFFFFFF, 0);
    case 1: return MakeBrush(0, 0xC0C0C0, 0);
    case 2: return MakeBrush(0, 0x808080, 0);
    case 3: return MakeBrush(0, 0x404040, 0);
    case 4: return MakeBrush(0, 0x000000, 0);
    case 5: return MakeBrush(1, 0, 0);
    case 6: return MakePen(0, 0, 0xFFFFFF, true);
    case 7: return MakePen(0, 0, 0x000000, true);
    case 8: return MakePen(5, 0, 0, true);
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: {
      TObjectRef f = MakeFont(16, 0, 0, index == 13 ? 700 : 400, 0, 0, 0,
                              index == 10 || index == 11 || index == 16 ? U"Courier New" : U"Arial");
      // The height of 16 is in pixels already; without this flag Text would scale it with the
      // mapping.
      f->DeviceHeight = true;
      return f;
    }
    case 15: {
      auto o = std::make_shared<TMfObject>(TMfObject::kPalette);
      o->Entries.assign(std::begin(kStaticColors), std::end(kStaticColors));
      return o;
    }
    case 18: return MakeBrush(0, 0xFFFFFF, 0);  // DC_BRUSH
    case 19: return MakePen(0, 0, 0x000000, true);  // DC_PEN
    default: return nullptr;
  }
}

void TPlayer::AddWmfObject(TObjectRef object) {
  // An object takes the lowest free slot; a table that the header made too
  // small grows.
  for (auto& slot : objects_)
    if (!slot) {
      // WMF records do not say which slot they fill, but later records refer to it by number, so
      // the slots have to be handed out just as here. With slots 0 to 2 in use, deleting object 1
      // makes the next created object number 1. Create records that cannot be drawn must therefore
      // still add something.
      slot = std::move(object);
      return;
    }
  // Object numbers in WMF records are 16 bits wide, so further slots could hardly be named.
  if (objects_.size() >= 0xFFFF) throw EInvalidGraphic("Invalid metafile: too many objects");
  objects_.push_back(std::move(object));
}

// A number outside the table makes the record fail, whereas an empty slot is returned as null and
// left to the caller.
TObjectRef TPlayer::WmfObject(const TMetafileParams& p, size_t offset) {
  const Word index = p.U16(offset);
  if (index >= objects_.size())
    p.Fail(Format("refers to object %d, but the table has %d", index, objects_.size()));
  return objects_[index];
}

// EMF records choose their slot themselves. An object already there is replaced, but a state that
// has it selected keeps its own reference.
void TPlayer::SetEmfObject(const TMetafileParams& p, Cardinal index, TObjectRef object) {
  if (index == 0 || index >= objects_.size())
    p.Fail(Format("creates object %d, but the table has %d", index, objects_.size()));
  objects_[index] = std::move(object);
}

TObjectRef TPlayer::EmfObject(const TMetafileParams& p, Cardinal index) {
  // The top bit marks a stock object: 0x80000007 is stock object 7, the black pen. The rest of the
  // numbers are indexes into the table.
  if (index & 0x80000000) return Stock(index & 0x7FFFFFFF);
  if (index == 0 || index >= objects_.size())
    p.Fail(Format("refers to object %d, but the table has %d", index, objects_.size()));
  return objects_[index];
}

void TPlayer::Select(const TObjectRef& o) {
  if (!o) return;  // an empty slot: nothing happens
  switch (o->Type) {
    case TMfObject::kPen: dc_.Pen = o; break;
    case TMfObject::kBrush: dc_.Brush = o; break;
    case TMfObject::kFont: dc_.Font = o; break;
    case TMfObject::kPalette: dc_.Palette = o; break;
    case TMfObject::kRegion: {
      // Selecting a region makes it the clipping region.
      const std::vector<TBox> boxes = RegionBoxes(*o);
      // The rectangles are mapped at the moment of selection, so later changes to the mapping do
      // not move the clip. It then replaces the whole previous clip.
      const std::vector<Byte> mask = raster_.MaskOf(BoxFigures(boxes), false);
      CombineClip(&mask, kRgnCopy);
      break;
    }
  }
}

// Only the table's reference is dropped, which leaves the slot free for AddWmfObject. Deleting an
// empty slot or a stock object has no effect, while a number outside the table makes the record
// fail.
void TPlayer::DeleteObject(const TMetafileParams& p, Cardinal index) {
  // Selected objects stay in use until replaced.
  if (m_.Kind == TMetafileKind::Wmf) {
    if (index >= objects_.size())
      p.Fail(Format("deletes object %d, but the table has %d", index, objects_.size()));
    objects_[index].reset();
  } else if (!(index & 0x80000000)) {
    if (index == 0 || index >= objects_.size())
      p.Fail(Format("deletes object %d, but the table has %d", index, objects_.size()));
    objects_[index].reset();
  }
}

// ---------------------------------------------------------------------------
// Painting attributes
// ---------------------------------------------------------------------------
TRasterColor TPlayer::Color(Cardinal c) const {
  // A top byte of 1 makes the low 16 bits a palette index, so 0x01000007 means entry 7; an index
  // past the palette gives black. With other top bytes the low 24 bits are taken as the colour
  // itself.
  if ((c >> 24) == 1) {  // an index into the selected palette
    const TMfObject* pal = dc_.Palette.get();
    const Cardinal i = c & 0xFFFF;
    return pal && i < pal->Entries.size() ? RgbToRaster(pal->Entries[i]) : 0;
  }
  return RgbToRaster(c & 0xFFFFFF);
}

// Collects the state that every painting call of the raster needs. Colours are resolved against
// the palette selected now.
TRasterMix TPlayer::Mix() const {
  TRasterMix mix;
  mix.Rop2 = dc_.Rop2;
  mix.TextColor = Color(dc_.TextColor);
  mix.BkColor = Color(dc_.BkColor);
  mix.Opaque = dc_.BkMode != kTransparent;
  mix.BrushOrgX = dc_.BrushOrgX;
  mix.BrushOrgY = dc_.BrushOrgY;
  return mix;
}

// A missing object or one of another kind gives a default TRasterBrush instead of an error, so
// callers can pass the result of a table lookup directly.
TRasterBrush TPlayer::BrushOf(const TMfObject* o) const {
  TRasterBrush b;
  if (!o || o->Type != TMfObject::kBrush) return b;
  b.Style = o->BrushStyle;
  b.Color = Color(o->Color);
  b.Hatch = o->Hatch;
  b.Image = o->Image;
  return b;
}

TRasterPen TPlayer::PenOf() const {
  TRasterPen pen;
  const TMfObject* o = dc_.Pen.get();
  if (!o || o->Type != TMfObject::kPen || o->NullPen) {
    pen.Null = true;
    return pen;
  }
  pen.Style = o->PenStyle;
  pen.Color = Color(o->Color);
  // Reads map_ without rebuilding it, as this method is const; Draw calls Map() beforehand for
  // that reason. A width of 3 units at a scale of 2 gives 6 pixels, and the cap keeps huge widths
  // from the file within reason.
  pen.Width = o->Cosmetic ? 1 : std::min(o->PenWidth * map_.Scale(), 1e6);
  // The test uses pixels, not units: a dashed pen of width 1 stays dashed at scale 1 and turns
  // solid at scale 6.
  if (pen.Width > 1 && !o->Geometric) pen.Style = 0;  // wide pens of CreatePen draw solid
  return pen;
}

// Describes a bitmap to the raster without copying its rows; run-length data is the exception and
// gets decoded. Null means a format that is not drawn, which callers skip, while damaged data
// makes the record fail. Without bits, the rows are taken to follow the header and colour table. A
// rows value of 0 or more limits the height to the rows that are present.
std::shared_ptr<TRasterImage> TPlayer::ReadDib(const TMetafileParams& bmi, const TMetafileParams* bits,
                                               Cardinal usage, Integer rows) const {
  auto im = std::make_shared<TRasterImage>();
  const Cardinal headerSize = bmi.U32(0);
  Cardinal compression = 0, used = 0;
  Int64 height;
  // Colour table entries are 2-byte palette indexes, 4-byte colours, or 3-byte colours behind the
  // 12-byte header.
  size_t entrySize = usage == kDibPalColors ? 2 : 4;
  if (headerSize == 12) {
    im->Width = bmi.U16(4);
    // The short header has an unsigned height, so such a bitmap always counts as bottom-up unless
    // the height is 0, which fails below.
    height = bmi.U16(6);
    im->Bpp = bmi.U16(10);
    if (usage != kDibPalColors) entrySize = 3;
  } else if (headerSize >= 40) {
    bmi.Need(0, headerSize);
    im->Width = bmi.I32(4);
    height = bmi.I32(8);
    im->Bpp = bmi.U16(14);
    compression = bmi.U32(16);
    used = bmi.U32(32);
  } else {
    bmi.Fail(Format("holds a bitmap header of %d bytes", headerSize));
  }
  // This comes before the format test, which would turn run-length bitmaps away.
  if ((compression == BI_RLE8 && im->Bpp == 8) || (compression == BI_RLE4 && im->Bpp == 4))
    return ReadRunLengthDib(bmi, bits, rows);
  const bool knownDepth = im->Bpp == 1 || im->Bpp == 4 || im->Bpp == 8 || im->Bpp == 16 ||
                          im->Bpp == 24 || im->Bpp == 32;
  // Compressed and embedded-image bitmaps are not drawn.
  if (!knownDepth || !(compression == 0 || (compression == 3 && (im->Bpp == 16 || im->Bpp == 32))))
    return nullptr;
  if (im->Width <= 0 || height == 0) bmi.Fail("holds a bitmap without pixels");
  im->BottomUp = height > 0;
  // The height is kept in 64 bits until here because -0x80000000 has no positive 32-bit
  // counterpart; it ends up as 0x7FFFFFFF.
  im->Height = Integer(std::min<Int64>(std::abs(height), 0x7FFFFFFF));
  if (rows >= 0) im->Height = std::min(im->Height, rows);

  size_t tableAt = headerSize;
  if (compression == 3) {
    // The masks start at byte 40 in both cases. Behind a 40-byte header they are separate data and
    // push the colour table 12 bytes on, to 52; a longer header contains them, and the table
    // follows the header directly.
    const size_t at = headerSize == 40 ? headerSize : 40;
    for (int i = 0; i < 3; ++i) im->Masks[i] = bmi.U32(at + size_t(i) * 4);
    if (headerSize == 40) tableAt += 12;
  } else if (im->Bpp == 32) {
    im->Masks[0] = 0xFF0000, im->Masks[1] = 0xFF00, im->Masks[2] = 0xFF;
  }
  // A count of 0 stands for a full table, so 4 bits per pixel give 16 entries; above 8 bits it
  // means no table. A table given with such a bitmap is not used for colours, but its bytes still
  // have to be stepped over.
  const Int64 entries = used ? Int64(used) : im->Bpp <= 8 ? Int64(1) << im->Bpp : 0;
  if (!bmi.Has(tableAt, size_t(entries) * entrySize) || entries > 65536)
    bmi.Fail("holds a colour table that runs past the record");
  if (im->Bpp <= 8) {
    // A pixel of Bpp bits cannot name more than 2^Bpp colours, so further entries are not stored.
    // The position of the rows below still counts the full number.
    const Int64 n = std::min<Int64>(entries, Int64(1) << im->Bpp);
    for (Int64 i = 0; i < n; ++i) {
      const size_t at = tableAt + size_t(i) * entrySize;
      // Two-byte entries are looked up in the selected palette right away, so a palette change
      // after this does not alter the image. The other kinds are stored blue, green, red, which is
      // already the byte order of a raster colour.
      im->Table.push_back(entrySize == 2 ? Color(0x01000000u | bmi.U16(at))
                                         : TRasterColor(bmi.U8(at) | bmi.U8(at + 1) << 8 |
                                                        bmi.U8(at + 2) << 16));
    }
  }
  const size_t bitsAt = tableAt + size_t(entries) * entrySize;
  const TMetafileParams packed = bits ? *bits : bmi.Slice(bitsAt, bmi.Size() - bitsAt);
  // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
  // units, and so 32 bytes.
  im->Stride = ((Int64(im->Width) * im->Bpp + 31) / 32) * 4;
  // Dividing the size avoids the product of height and stride, which could overflow with values
  // taken from the file.
  if (Int64(packed.Size()) / im->Stride < im->Height)
    bmi.Fail(Format("holds %d bytes of bitmap rows, less than %d rows of %d bytes", packed.Size(),
                    im->Height, im->Stride));
  // The image points into the record's bytes and stays valid as long as the metafile content does.
  im->Bits = packed.Data();
  return im;
}

std::shared_ptr<TRasterImage> TPlayer::ReadRunLengthDib(const TMetafileParams& bmi,
                                                        const TMetafileParams* bits, Integer rows) {
  // The bitmap reader of BMP files decodes the runs into a DIB section,
  // whose pixels the image then reads.
  std::vector<Byte> bytes(bmi.Data(), bmi.Data() + bmi.Size());
  // The reader expects one stream, so a header and rows that are stored apart in an EMF record are
  // joined first.
  if (bits) bytes.insert(bytes.end(), bits->Data(), bits->Data() + bits->Size());
  TMemoryStream stream(std::move(bytes));
  DibInfo dib;
  ReadDibInfo(stream, stream.Size(), 1, dib);
  // After joining, the rows begin where the header block ended. In a packed bitmap they begin
  // after the header and table as the reader measured them.
  const Int64 at = bits ? Int64(bmi.Size()) : dib.headerBytes;
  stream.SetPosition(at);
  HBITMAP section = ReadDibPixels(stream, dib, stream.Size() - at);
  auto im = std::make_shared<TRasterImage>();
  // The image owns the decoded section, and the last reference to it deletes the handle. The
  // leading :: is needed, as the plain name would find the player's own DeleteObject.
  im->Owner = std::shared_ptr<void>(section, [](void* h) { ::DeleteObject(static_cast<HBITMAP>(h)); });
  im->Width = dib.width;
  im->Height = rows >= 0 ? std::min(dib.height, rows) : dib.height;
  im->Bpp = dib.bpp;
  im->BottomUp = !dib.topDown;
  im->Stride = dib.stride;
  im->Bits = static_cast<const Byte*>(DIBSectionBits(section));
  // A colour count of 0 stands for 256 here, and a larger count is cut to 256.
  const Integer entries = Integer(std::min<Int64>(dib.info.bmiHeader.biClrUsed ? dib.info.bmiHeader.biClrUsed : 256, 256));
  for (Integer i = 0; i < entries; ++i) {
    const RGBQUAD& q = dib.info.bmiColors[i];
    im->Table.push_back(TRasterColor(q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16));
  }
  return im;
}

std::shared_ptr<TRasterImage> TPlayer::ReadPackedDib(const TMetafileParams& p, size_t offset,
                                                     Cardinal usage) const {
  // The smaller of offset and size is subtracted so that the length cannot wrap below zero: for a
  // record of 2 bytes and an offset of 4 it is 0.
  return ReadDib(p.Slice(offset, p.Size() - std::min(offset, p.Size())), nullptr, usage);
}

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------
void TPlayer::Draw(TFigures f, bool fill, bool stroke) {
  // While a path is recorded nothing is painted and fill and stroke are ignored; the record that
  // ends up using the path decides about both. The figures are complete, so the next line has to
  // start one of its own.
  if (inPath_) {
    for (size_t i = 0; i < f.Figures.size(); ++i) path_.Add(std::move(f.Figures[i]), f.Closed[i]);
    figureOpen_ = false;
    return;
  }
  Map();  // pen widths need the current scale
  const TRasterMix mix = Mix();
  if (fill) {
    // Pixel positions to edges: a figure fills the pixels its outline encloses.
    std::vector<TRasterFigure> edges = f.Figures;
    // The shift is made on a copy, because the outline needs the unshifted positions. A corner on
    // pixel 10 becomes 10.5, the middle of that pixel.
    for (auto& fig : edges)
      for (auto& pt : fig) pt.X += 0.5, pt.Y += 0.5;
    raster_.FillFigures(edges, dc_.FillMode == kWinding, BrushOf(dc_.Brush.get()), mix);
  }
  // The outline comes after the fill so that it lies on top of it.
  if (stroke) raster_.StrokeFigures(f.Figures, f.Closed, PenOf(), mix);
}

// Reads count points, 8 bytes each when wide and 4 otherwise, and maps them at once. A path
// therefore keeps the mapping that was in force when each of its points was recorded.
TRasterFigure TPlayer::Points(const TMetafileParams& p, size_t offset, Int64 count, bool wide) {
  const size_t size = wide ? 8 : 4;
  // The count is checked against the record before memory is reserved, so a false count fails
  // instead of asking for a huge block.
  if (count < 0 || !p.Has(offset, size_t(count) * size))
    p.Fail(Format("holds %d points, more than its size", count));
  TRasterFigure f;
  f.reserve(size_t(count));
  for (Int64 i = 0; i < count; ++i) {
    const size_t at = offset + size_t(i) * size;
    const double x = wide ? p.I32(at) : p.I16(at);
    const double y = wide ? p.I32(at + size / 2) : p.I16(at + size / 2);
    f.push_back(Dev(x, y));
  }
  return f;
}

// The flag both fills the figures and closes their outlines; polylines pass false. All figures go
// into one Draw call, so overlapping polygons of a set act on each other through the fill mode and
// can form holes. Empty figures are dropped.
void TPlayer::Polygons(std::vector<TRasterFigure> figures, bool fill) {
  TFigures f;
  for (auto& fig : figures)
    if (!fig.empty()) f.Add(std::move(fig), fill);
  Draw(std::move(f), fill, true);
}

void TPlayer::LineTo(double x, double y) {
  // The current position is kept in logical units and mapped here, so a mapping changed since the
  // last record also moves the start of this line.
  const TRasterPoint from = Dev(dc_.CurX, dc_.CurY), to = Dev(x, y);
  dc_.CurX = x, dc_.CurY = y;
  if (inPath_) {
    // The first line after a move opens a figure at the old position; later ones only append their
    // end point, which keeps connected lines in a single figure.
    if (!figureOpen_) path_.Add({from}, false), figureOpen_ = true;
    path_.Figures.back().push_back(to);
    return;
  }
  TFigures f;
  f.Add({from, to}, false);
  Draw(std::move(f), false, true);
}

// Takes points that are already mapped and joins them to the current position. It does not move
// that position, since the logical coordinates are not known here.
void TPlayer::PolylineTo(TRasterFigure points) {
  if (points.empty()) return;
  if (inPath_) {
    if (!figureOpen_) path_.Add({Dev(dc_.CurX, dc_.CurY)}, false), figureOpen_ = true;
    auto& fig = path_.Figures.back();
    fig.insert(fig.end(), points.begin(), points.end());
    return;
  }
  points.insert(points.begin(), Dev(dc_.CurX, dc_.CurY));
  TFigures f;
  f.Add(std::move(points), false);
  Draw(std::move(f), false, true);
}

// Flattens cubic curves into a polyline. The end of one piece is the start of the next, so 7
// points make two pieces.
TRasterFigure TPlayer::Bezier(const TRasterFigure& pts, bool fromFirst) {
  // Cubic pieces: a start point (the first, or the current position given
  // as the first), then three points per piece.
  TRasterFigure out;
  if (pts.empty()) return out;
  out.push_back(pts[0]);
  // Points left over at the end that do not make a whole piece are ignored: of 9 points the last
  // two go unused.
  for (size_t i = 1; i + 2 < pts.size(); i += 3) {
    const TRasterPoint a = pts[i - 1], b = pts[i], c = pts[i + 1], d = pts[i + 2];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y) + std::hypot(c.X - b.X, c.Y - b.Y) +
                       std::hypot(d.X - c.X, d.Y - c.Y);
    // The three control legs together are at least as long as the curve, so this aims at steps of
    // 4 pixels or less: legs of 100 pixels give 25 steps. Short curves still get 4, and 256 is the
    // most.
    const Integer n = Steps(len / 4, 4, 256);
    for (Integer k = 1; k <= n; ++k) {
      const double t = double(k) / n, u = 1 - t;
      out.push_back({u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * c.X + t * t * t * d.X,
                     u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * c.Y + t * t * t * d.Y});
    }
  }
  // PolylineTo supplies the start point itself, so it is left out for callers that pass the result
  // on to it.
  if (!fromFirst) out.erase(out.begin());
  return out;
}

void TPlayer::Rectangle(double l, double t, double r, double b) {
  TFigures f;
  // An upright box is rounded to whole pixels. In a path, or when the mapping turns or slants, the
  // exact corners are kept as four mapped points.
  if (Map().Axial() && !inPath_) {
    // Right and bottom edges excluded, as the system draws boxes.
    const TBox x = DeviceBox(l, t, r, b);
    // A box that rounds to no pixels draws nothing, not even an outline.
    if (x.X1 - x.X0 < 1 || x.Y1 - x.Y0 < 1) return;
    // Edges from 10 to 20 at scale 1 cover the pixels 10 to 19, so the outline runs along 10 and
    // 19.
    const double x1 = x.X1 - 1, y1 = x.Y1 - 1;
    f.Add({{double(x.X0), double(x.Y0)}, {x1, double(x.Y0)}, {x1, y1}, {double(x.X0), y1}}, true);
  } else {
    f.Add({Dev(l, t), Dev(r, t), Dev(r, b), Dev(l, b)}, true);
  }
  Draw(std::move(f), true, true);
}

namespace {
// A box in which arcs are traced: device pixels when the mapping keeps the
// axes, else logical units that are mapped point by point.
struct TArcSpace {
  // Tells whether traced points are surface points already or still have to go through the map. It
  // also decides in which units CX, CY, RX and RY are given.
  bool Device = true;
  double CX = 0, CY = 0, RX = 0, RY = 0;
};
}  // namespace

void TPlayer::RoundRect(double l, double t, double r, double b, double w, double h) {
  const TAffine& m = Map();
  TArcSpace s;
  // The corner size is the width and height of a whole ellipse, so it is halved below to get
  // radii. Its sign does not matter.
  double cw = std::abs(w), ch = std::abs(h);
  if (m.Axial()) {
    const TBox x = DeviceBox(l, t, r, b);
    if (x.X1 - x.X0 < 1 || x.Y1 - x.Y0 < 1) return;
    // The ellipse runs through pixel positions with the last pixel included: a box from 0 to 10
    // has centre 4.5 and radius 4.5 and reaches from 0 to 9.
    s = {true, (x.X0 + x.X1 - 1) / 2.0, (x.Y0 + x.Y1 - 1) / 2.0, (x.X1 - x.X0 - 1) / 2.0,
         (x.Y1 - x.Y0 - 1) / 2.0};
    cw *= std::abs(m.A), ch *= std::abs(m.D);
  } else {
    s = {false, (l + r) / 2, (t + b) / 2, std::abs(r - l) / 2, std::abs(b - t) / 2};
  }
  // A corner cannot be larger than half the box. If it is limited on both axes, the four quarters
  // meet and the shape is an ellipse.
  const double rx = std::min(cw / 2, s.RX), ry = std::min(ch / 2, s.RY);
  // One step per pixel of the two radii together for each quarter; the scale turns logical radii
  // into pixels when the points are traced in logical units.
  const Integer n = Steps((rx + ry) * (s.Device ? 1 : m.Scale()), 2, 256);
  TRasterFigure fig;
  // The corner centres go with the quarters of the angle: right top, left top, left bottom, right
  // bottom. Angles rise counter-clockwise while y grows downwards, hence the minus sign with the
  // sine.
  const double cx[4] = {s.CX + s.RX - rx, s.CX - s.RX + rx, s.CX - s.RX + rx, s.CX + s.RX - rx};
  const double cy[4] = {s.CY - s.RY + ry, s.CY - s.RY + ry, s.CY + s.RY - ry, s.CY + s.RY - ry};
  // The straight sides need no points of their own; they are the joins between the end of one
  // quarter and the start of the next.
  for (int q = 0; q < 4; ++q)
    for (Integer k = 0; k <= n; ++k) {
      const double a = (q + double(k) / n) * kPi / 2;
      const double x = cx[q] + rx * std::cos(a), y = cy[q] - ry * std::sin(a);
      fig.push_back(s.Device ? TRasterPoint{x, y} : m.Apply(x, y));
    }
  TFigures f;
  f.Add(std::move(fig), true);
  Draw(std::move(f), true, true);
}

void TPlayer::Ellipse(double l, double t, double r, double b) {
  // Equal radial points stand for a full turn, and a full chord is a closed, filled outline
  // without lines to the centre.
  ArcShape(kChord, l, t, r, b, 0, 0, 0, 0);
}

// Traces an arc from the ray through the start point to the ray through the end point. The radial
// points only give directions and need not lie on the ellipse. Chords and pies are closed and
// filled, plain arcs only stroked.
void TPlayer::ArcShape(TArcKind kind, double l, double t, double r, double b, double xs, double ys,
                       double xe, double ye) {
  const TAffine& m = Map();
  TArcSpace s;
  TRasterPoint ps{xs, ys}, pe{xe, ye};
  if (m.Axial() && !inPath_) {
    const TBox x = DeviceBox(l, t, r, b);
    if (x.X1 - x.X0 < 1 || x.Y1 - x.Y0 < 1) return;
    s = {true, (x.X0 + x.X1 - 1) / 2.0, (x.Y0 + x.Y1 - 1) / 2.0, (x.X1 - x.X0 - 1) / 2.0,
         (x.Y1 - x.Y0 - 1) / 2.0};
    ps = m.Apply(xs, ys), pe = m.Apply(xe, ye);
  } else {
    s = {false, (l + r) / 2, (t + b) / 2, std::abs(r - l) / 2, std::abs(b - t) / 2};
  }
  // Compared before mapping, so that two different points that fall together on the surface are
  // not mistaken for a full turn.
  const bool full = xs == xe && ys == ye;
  // This is the parameter of the ellipse, not the plain angle of the ray. With radii 20 and 10 and
  // a point 20 to the right and 10 above the centre, it is atan2(200, 200) = 45 degrees, where the
  // ray itself has about 27. Multiplying by the other radius also avoids dividing by a radius of
  // 0.
  double a0 = std::atan2(-(ps.Y - s.CY) * s.RX, (ps.X - s.CX) * s.RY);
  const double a1 = std::atan2(-(pe.Y - s.CY) * s.RX, (pe.X - s.CX) * s.RY);
  // Counter-clockwise in logical space, unless the arc direction is set.
  const bool ccw = s.Device ? (!dc_.Clockwise) != (m.Det() < 0) : !dc_.Clockwise;
  // The remainder can have either sign and is brought to the drawing direction. From 90 to -90
  // degrees it is -180: counter-clockwise this becomes +180, clockwise it stays. Different points
  // on the same ray give 0, which becomes a full turn.
  double sweep = std::fmod(a1 - a0, 2 * kPi);
  if (ccw && sweep <= 0) sweep += 2 * kPi;
  if (!ccw && sweep >= 0) sweep -= 2 * kPi;
  if (full) a0 = 0, sweep = 2 * kPi;
  const double size = (s.RX + s.RY) * (s.Device ? 1 : m.Scale());
  // A whole turn gets two points per pixel of the radii's sum, within 16 to 4096, and an arc its
  // share of them. Radii adding up to 100 pixels give 200 steps for the turn and 50 for a quarter.
  const Integer n = Steps(std::abs(sweep) / (2 * kPi) * Steps(size * 2, 16, 4096), 2, 4096);
  TRasterFigure fig;
  // A pie starts at the centre, and closing the figure draws its second straight side.
  if (kind == kPie) fig.push_back(s.Device ? TRasterPoint{s.CX, s.CY} : m.Apply(s.CX, s.CY));
  for (Integer k = 0; k <= n; ++k) {
    const double a = a0 + sweep * k / n;
    const double x = s.CX + s.RX * std::cos(a), y = s.CY - s.RY * std::sin(a);
    fig.push_back(s.Device ? TRasterPoint{x, y} : m.Apply(x, y));
  }
  if (kind == kArcTo) {
    dc_.CurX = xe, dc_.CurY = ye;  // the end's radial point stands in for the arc's end
    PolylineTo(std::move(fig));
    return;
  }
  TFigures f;
  const bool closed = kind != kArc;
  // The last point of a full turn repeats the first; the closing flag joins the ends, so it is
  // dropped.
  if (full && closed && fig.size() > 1) fig.pop_back();
  f.Add(std::move(fig), closed);
  Draw(std::move(f), closed, true);
}

void TPlayer::AngleArc(double cx, double cy, double radius, double start, double sweep) {
  // Angles and radius could be NaN or infinite in the file, and no points can be made from them.
  if (!std::isfinite(start) || !std::isfinite(sweep) || !std::isfinite(radius)) return;
  // Angles come in degrees. The sweep is limited to ten turns either way, as more would only draw
  // over the same circle.
  const double a0 = start * kPi / 180, sw = std::clamp(sweep, -3600.0, 3600.0) * kPi / 180;
  const Integer n = Steps(std::abs(sw) / (2 * kPi) * Steps(radius * Map().Scale() * 4, 16, 4096), 2, 4096);
  TRasterFigure fig;
  double x = cx, y = cy;
  for (Integer k = 0; k <= n; ++k) {
    const double a = a0 + sw * k / n;
    x = cx + radius * std::cos(a), y = cy - radius * std::sin(a);
    fig.push_back(Dev(x, y));
  }
  // The current position must still be the old one here, because PolylineTo draws its connecting
  // line from there to the start of the arc. The loop leaves x and y at the arc's last point,
  // which becomes the new position.
  PolylineTo(std::move(fig));
  dc_.CurX = x, dc_.CurY = y;
}

// ---------------------------------------------------------------------------
// Regions and clipping
// ---------------------------------------------------------------------------
std::vector<TBox> TPlayer::DeviceRects(const std::vector<TMetafileRect>& rects) {
  std::vector<TBox> boxes;
  for (const auto& r : rects) boxes.push_back(DeviceBox(r.Left, r.Top, r.Right, r.Bottom));
  return boxes;
}

// Regions stay in logical units in the object table and are mapped at each use, so the same region
// can land elsewhere after a change of mapping.
std::vector<TBox> TPlayer::RegionBoxes(const TMfObject& region) { return DeviceRects(region.Rects); }

std::vector<TMetafileRect> TPlayer::RgnData(const TMetafileParams& p, size_t offset, size_t size) {
  const TMetafileParams d = p.Slice(offset, size);
  // The region data has a 32-byte header with the rectangle count at byte 8, followed by 16 bytes
  // for each rectangle. The count is checked before the rectangles are read.
  const Cardinal count = d.U32(8);
  if (!d.Has(32, size_t(count) * 16)) d.Fail(Format("holds %d region rectangles, more than its size", count));
  std::vector<TMetafileRect> rects;
  for (Cardinal i = 0; i < count; ++i) {
    const size_t at = 32 + size_t(i) * 16;
    rects.push_back({d.I32(at), d.I32(at + 4), d.I32(at + 8), d.I32(at + 12)});
  }
  return rects;
}

// The corners are edges, not pixel positions: a box from 0 to 10 encloses the pixels 0 to 9. These
// figures therefore go to the raster directly and without the half-pixel shift that Draw makes.
std::vector<TRasterFigure> TPlayer::BoxFigures(const std::vector<TBox>& boxes) {
  std::vector<TRasterFigure> figures;
  for (const TBox& b : boxes)
    figures.push_back({{double(b.X0), double(b.Y0)}, {double(b.X1), double(b.Y0)},
                       {double(b.X1), double(b.Y1)}, {double(b.X0), double(b.Y1)}});
  return figures;
}

void TPlayer::FillBoxes(const std::vector<TBox>& boxes, const TRasterBrush& brush, Integer rop2) {
  TRasterMix mix = Mix();
  // The caller's operation takes the place of the state's, which lets inversion use kR2Not and
  // text backgrounds use kR2CopyPen whatever mode is set.
  mix.Rop2 = rop2;
  // Boxes one by one, so that overlapping ones do not cancel.
  for (const TBox& b : boxes) raster_.FillFigures(BoxFigures({b}), false, brush, mix);
}

namespace {
// The pixels of a region's rows, asked for in rising order: each row's spans
// sorted and merged.
class TRegionRows {
public:
  using TSpans = std::vector<std::pair<Int64, Int64>>;
  // Keeps a reference to the list, which must be sorted by Y0 and outlive this object.
  explicit TRegionRows(const std::vector<TBox>& byTop) : boxes_(byTop) {}
  // The row number must not fall from one call to the next, since boxes that have ended are
  // forgotten; rows may be skipped. The result is overwritten by the next call on the same object.
  const TSpans& Row(Int64 y) {
    while (next_ < boxes_.size() && boxes_[next_].Y0 <= y) active_.push_back(&boxes_[next_++]);
    // A box has left the active list for good once its exclusive lower edge is reached.
    std::erase_if(active_, [&](const TBox* b) { return b->Y1 <= y; });
    spans_.clear();
    for (const TBox* b : active_)
      if (b->Y0 <= y && b->X0 < b->X1) spans_.push_back({b->X0, b->X1});
    std::sort(spans_.begin(), spans_.end());
    size_t n = 0;
    // Merges in place, over spans sorted by their start. The spans 0-5, 3-8 and 10-12 become 0-8
    // and 10-12, and spans that just touch are joined too. Has relies on this, because it looks at
    // a single span.
    for (const auto& s : spans_) {
      if (n > 0 && s.first <= spans_[n - 1].second) spans_[n - 1].second = std::max(spans_[n - 1].second, s.second);
      else spans_[n++] = s;
    }
    spans_.resize(n);
    return spans_;
  }
  static bool Has(const TSpans& spans, Int64 x) {
    // Finds the last span that starts at or before x and tests its end. With 0-8 and 10-12, x = 9
    // finds 0-8 and is outside, x = 10 finds 10-12 and is inside.
    auto it = std::upper_bound(spans.begin(), spans.end(), x,
                               [](Int64 v, const std::pair<Int64, Int64>& s) { return v < s.first; });
    return it != spans.begin() && x < std::prev(it)->second;
  }

private:
  const std::vector<TBox>& boxes_;
  size_t next_ = 0;
  std::vector<const TBox*> active_;
  TSpans spans_;
};
}  // namespace

void TPlayer::FrameBoxes(const std::vector<TBox>& boxes, const TRasterBrush& brush, Integer w,
                         Integer h) {
  // The frame is the outline of the region as a whole, not of each of its
  // rectangles: the region's pixels that a step of w pixels to the left or
  // right, or of h up or down, takes out of the region.
  const Int64 fw = std::max(w, 1), fh = std::max(h, 1);
  std::vector<TBox> byTop = boxes;
  std::sort(byTop.begin(), byTop.end(), [](const TBox& a, const TBox& b) { return a.Y0 < b.Y0; });
  // Three readers, because each can only move downwards while the loop needs the rows y - fh, y
  // and y + fh at the same time.
  TRegionRows above(byTop), rows(byTop), below(byTop);
  const Integer width = raster_.Width();
  TRasterCoverage c(0, 0, width, raster_.Height());
  for (Integer y = 0; y < raster_.Height(); ++y) {
    const TRegionRows::TSpans& row = rows.Row(y);
    if (row.empty()) continue;
    const TRegionRows::TSpans &up = above.Row(y - fh), &down = below.Row(y + fh);
    // For a box from 0 to 10 and a frame width of 2, pixel 1 is marked because -1 is outside and
    // pixel 2 is not because 0 is inside; on the other side 8 and 9 are marked. A seam between two
    // touching boxes is not, as their spans are merged.
    for (const auto& [x0, x1] : row)
      for (Int64 x = std::max<Int64>(x0, 0); x < std::min<Int64>(x1, width); ++x)
        if (!TRegionRows::Has(row, x - fw) || !TRegionRows::Has(row, x + fw) ||
            !TRegionRows::Has(up, x) || !TRegionRows::Has(down, x))
          c.Mark(Integer(x), y, 1);
  }
  // The marks are gathered first and painted once, so that a pixel on both a side and an end of
  // the frame is not mixed twice.
  raster_.PaintCoverage(c, brush, Mix());
}

// Joins a mask of one byte per raster pixel, row by row, with the current clip. Copy mode replaces
// the clip, and a null mask then removes it; in the other modes a null mask changes nothing.
void TPlayer::CombineClip(const std::vector<Byte>* mask, Integer mode) {
  const size_t n = size_t(raster_.Width()) * size_t(raster_.Height());
  if (mode == kRgnCopy) {
    dc_.Clip = {};
    // The mask is constant and shared, so saved states can hold the same one. A change makes a new
    // mask and leaves theirs alone.
    if (mask) dc_.Clip.Mask = std::make_shared<const std::vector<Byte>>(*mask);
    ApplyClip();
    return;
  }
  if (!mask) return;
  // The raster's mask stands for the whole present clip, box and mask together, so the box can be
  // reset when the result is stored. This needs the raster to know the latest clip, which is why
  // each change ends with ApplyClip.
  std::vector<Byte> out = raster_.ClipMask();
  for (size_t i = 0; i < n; ++i) {
    const bool a = out[i] != 0, b = (*mask)[i] != 0;
    switch (mode) {
      case kRgnAnd: out[i] = a && b; break;
      case kRgnOr: out[i] = a || b; break;
      case kRgnXor: out[i] = a != b; break;
      case kRgnDiff: out[i] = a && !b; break;
      // An unknown mode leaves the clip as it was.
      default: break;
    }
  }
  dc_.Clip = {};
  dc_.Clip.Mask = std::make_shared<const std::vector<Byte>>(std::move(out));
  ApplyClip();
}

void TPlayer::ClipBox(TBox box, bool exclude) {
  TMetafileRaster::TClip& c = dc_.Clip;
  if (!exclude) {
    // Intersecting only narrows the box.
    c.X0 = std::max(c.X0, box.X0), c.Y0 = std::max(c.Y0, box.Y0);
    c.X1 = std::min(c.X1, box.X1), c.Y1 = std::min(c.Y1, box.Y1);
    ApplyClip();
    return;
  }
  // A box with a hole is not a box any more, so excluding turns the clip into a mask and clears
  // the excluded pixels. The loops are cut to the raster to stay inside that mask.
  const Integer w = raster_.Width();
  std::vector<Byte> out = raster_.ClipMask();
  for (Integer y = std::max(box.Y0, 0); y < std::min(box.Y1, raster_.Height()); ++y)
    for (Integer x = std::max(box.X0, 0); x < std::min(box.X1, w); ++x) out[size_t(y) * size_t(w) + size_t(x)] = 0;
  c = {};
  c.Mask = std::make_shared<const std::vector<Byte>>(std::move(out));
  ApplyClip();
}

void TPlayer::OffsetClip(double dx, double dy) {
  TMetafileRaster::TClip& c = dc_.Clip;
  // The difference of two mapped points gives the offset in pixels without the shift that is part
  // of the map.
  const TRasterPoint o = Dev(0, 0), d = Dev(dx, dy);
  // Kept to half the 32-bit range, so that adding the offset to a coordinate is harmless in the
  // 64-bit sums below.
  const Integer ox = std::clamp(RoundCoord(d.X - o.X), -0x3FFFFFFF, 0x3FFFFFFF);
  const Integer oy = std::clamp(RoundCoord(d.Y - o.Y), -0x3FFFFFFF, 0x3FFFFFFF);
  auto shift = [](Integer& v, Integer by) {
    // A bound at plus or minus 0x7FFFFFFF means no limit and stays where it is. A moved bound
    // stops one short of that value, so it cannot turn into an unlimited one.
    if (v > -0x7FFFFFFF && v < 0x7FFFFFFF) v = Integer(std::clamp<Int64>(Int64(v) + by, -0x7FFFFFFE, 0x7FFFFFFE));
  };
  shift(c.X0, ox), shift(c.X1, ox), shift(c.Y0, oy), shift(c.Y1, oy);
  if (c.Mask) {
    const Integer w = raster_.Width(), h = raster_.Height();
    // The new mask starts fully clipped, so pixels that come in from outside the raster stay
    // clipped.
    std::vector<Byte> out(size_t(w) * size_t(h), 0);
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) {
        // Works backwards from the new position: with an offset of 5, pixel 12 takes its value
        // from pixel 7.
        const Int64 sx = Int64(x) - ox, sy = Int64(y) - oy;
        if (sx >= 0 && sy >= 0 && sx < w && sy < h)
          out[size_t(y) * size_t(w) + size_t(x)] = (*c.Mask)[size_t(sy) * size_t(w) + size_t(sx)];
      }
    c.Mask = std::make_shared<const std::vector<Byte>>(std::move(out));
  }
  ApplyClip();
}

// ---------------------------------------------------------------------------
// Text and bitmaps
// ---------------------------------------------------------------------------
void TPlayer::Text(double x, double y, const std::u32string& text, const std::vector<double>& dx,
                   Cardinal options, const TBox* rect) {
  const TAffine& m = Map();
  const bool update = dc_.TextAlign & kTextUpdateCP;
  // In this mode the record's own position is ignored, and the text goes on where the last one
  // ended.
  if (update) x = dc_.CurX, y = dc_.CurY;
  const TMfObject* fo = Selected(dc_.Font, TMfObject::kFont);
  TMetafileFont font = fo ? fo->Font : TMetafileFont{};
  const double yScale = m.Axial() ? std::abs(m.D) : m.Scale();
  // The length on the surface of one logical unit along x, which also holds when the mapping turns
  // the text.
  const double xScale = std::hypot(m.A, m.B);
  // Logical heights become pixels, with their sign kept: 12 units at a scale of 2 are 24. Stock
  // fonts are in pixels already.
  if (fo && !fo->DeviceHeight) font.Height = fo->Font.Height * yScale;
  // Tenths of degrees to degrees, so 900 becomes 90.
  font.Escapement = fo ? fo->Escapement / 10 : 0;

  // Clipping to the record's rectangle applies to this text only, so the clip is put aside here
  // and restored after drawing.
  const TMetafileRaster::TClip clip = dc_.Clip;
  if (rect && (options & kEtoOpaque)) {
    TRasterBrush bk;
    bk.Color = Color(dc_.BkColor);
    // The background box is filled with plain copying, whatever raster operation is selected.
    FillBoxes({*rect}, bk, kR2CopyPen);
  }
  if (rect && (options & kEtoClipped)) ClipBox(*rect, false);

  TMetafileTextRun run;
  // Glyph numbers belong to the font the picture was made with, which is not
  // the face drawn here: such text is left out.
  if (!(options & kEtoGlyphIndex)) run.Text = text;
  // Advances from the record are in logical units along the text. An empty list is passed on as it
  // is.
  for (double d : dx) run.Advances.push_back(d * xScale);
  run.Origin = Dev(x, y);
  run.Align = dc_.TextAlign & ~kTextUpdateCP;
  run.Color = Color(dc_.TextColor);
  // When the record asks for a filled rectangle, the background is not painted again behind the
  // letters.
  run.Opaque = dc_.BkMode == kOpaque && !(options & kEtoOpaque);
  const double advance = DrawMetafileText(raster_, font, run, Mix());

  dc_.Clip = clip;
  ApplyClip();
  if (update && xScale > 0) {
    // The width drawn is in pixels along the text's direction and is turned back into logical
    // units: 60 pixels of level text at a scale of 2 move the position by 30. Where y grows
    // upwards, the sign of the vertical part changes.
    const double a = font.Escapement * kPi / 180;
    dc_.CurX = x + advance * std::cos(a) / xScale;
    dc_.CurY = y - advance * std::sin(a) / (m.D < 0 ? -yScale : yScale);
  }
}

void TPlayer::Blit(double x, double y, double w, double h, const TRasterImage* image, Integer sx,
                   Integer sy, Integer sw, Integer sh, Cardinal rop) {
  // Both corners are mapped and rounded, and the size is their difference, so neighbouring images
  // share an edge. At a scale of 0.25, images from 0 to 10 and from 10 to 20 cover 0 to 3 and 3 to
  // 5 without a gap. A mirrored mapping gives a negative size.
  const TRasterPoint p = Dev(x, y), q = Dev(x + w, y + h);
  const Integer dx = RoundCoord(p.X), dy = RoundCoord(p.Y);
  // The difference of two 32-bit coordinates may not fit into 32 bits; such a picture is left out.
  const Int64 dw = Int64(RoundCoord(q.X)) - dx, dh = Int64(RoundCoord(q.Y)) - dy;
  if (std::abs(dw) > 0x7FFFFFFF || std::abs(dh) > 0x7FFFFFFF) return;
  raster_.Blit(dx, dy, Integer(dw), Integer(dh), image, sx, sy, sw, sh, rop, BrushOf(dc_.Brush.get()),
               Mix());
}

void TPlayer::SaveDC() {
  if (saved_.size() >= kMaxSavedStates)
    throw EInvalidGraphic("Invalid metafile: too many saved device context states");
  // Copies the state as it is; a path in progress and the object table are not part of it.
  saved_.push_back(dc_);
}

void TPlayer::RestoreDC(Integer which) {
  // Relative (negative) or absolute (the state saved as number n).
  const Int64 depth = Int64(saved_.size());
  // With three states saved, -1 means the latest, at index 2, and 1 means the first, at index 0.
  const Int64 target = which < 0 ? depth + which : Int64(which) - 1;
  if (which == 0 || target < 0 || target >= depth) return;
  dc_ = saved_[size_t(target)];
  // The restored state and those saved after it are gone, so the same number cannot be restored
  // twice.
  saved_.resize(size_t(target));
  // The cached map and the raster's clip are kept outside the state and have to follow it.
  Changed();
  ApplyClip();
}

// ---------------------------------------------------------------------------
// WMF records. Parameters come in the reverse order of the call's arguments.
// ---------------------------------------------------------------------------
void TPlayer::PlayWmf(const TMetafileParams& p) {
  // Takes the position in 16-bit words, while the p.I16 and p.U32 calls below take byte offsets.
  auto i16 = [&](size_t word) { return double(p.I16(word * 2)); };
  switch (p.Type()) {
    case wmf::SetBkColor: dc_.BkColor = p.U32(0); break;
    case wmf::SetBkMode: dc_.BkMode = p.U16(0); break;
    case wmf::SetMapMode: SetMapMode(p.U16(0)); break;
    // The raster operations are numbered 1 to 16, and values outside are brought to the nearer
    // end.
    case wmf::SetRop2: dc_.Rop2 = std::clamp<Integer>(p.U16(0), 1, 16); break;
    case wmf::SetPolyFillMode: dc_.FillMode = p.U16(0); break;
    case wmf::SetTextColor: dc_.TextColor = p.U32(0); break;
    case wmf::SetTextAlign: dc_.TextAlign = p.U16(0); break;
    case wmf::SetWindowOrg: dc_.WinOrgY = i16(0), dc_.WinOrgX = i16(1), Changed(); break;
    case wmf::SetWindowExt: SetExtent(true, i16(1), i16(0)); break;
    case wmf::SetViewportOrg: dc_.VpOrgY = i16(0), dc_.VpOrgX = i16(1), Changed(); break;
    case wmf::SetViewportExt: SetExtent(false, i16(1), i16(0)); break;
    case wmf::OffsetWindowOrg: dc_.WinOrgY += i16(0), dc_.WinOrgX += i16(1), Changed(); break;
    case wmf::OffsetViewportOrg: dc_.VpOrgY += i16(0), dc_.VpOrgX += i16(1), Changed(); break;
    case wmf::ScaleWindowExt: ScaleExtent(true, i16(3), i16(2), i16(1), i16(0)); break;
    case wmf::ScaleViewportExt: ScaleExtent(false, i16(3), i16(2), i16(1), i16(0)); break;
    case wmf::MoveTo: dc_.CurY = i16(0), dc_.CurX = i16(1); break;
    case wmf::LineTo: LineTo(i16(1), i16(0)); break;
    case wmf::Rectangle: Rectangle(i16(3), i16(2), i16(1), i16(0)); break;
    case wmf::Ellipse: Ellipse(i16(3), i16(2), i16(1), i16(0)); break;
    case wmf::RoundRect: RoundRect(i16(5), i16(4), i16(3), i16(2), i16(1), i16(0)); break;
    case wmf::Arc:
    case wmf::Chord:
    case wmf::Pie:
      ArcShape(p.Type() == wmf::Arc ? kArc : p.Type() == wmf::Chord ? kChord : kPie, i16(7), i16(6),
               i16(5), i16(4), i16(3), i16(2), i16(1), i16(0));
      break;
    case wmf::Polygon:
    case wmf::Polyline:
      Polygons({Points(p, 2, p.I16(0), false)}, p.Type() == wmf::Polygon);
      break;
    case wmf::PolyPolygon: {
      const Word polys = p.U16(0);
      p.Need(2, size_t(polys) * 2);
      std::vector<TRasterFigure> figures;
      // The points of the polygons lie one after another behind the list of counts. Two polygons
      // start at 2 + 2 * 2 = 6, and a first one with 3 points puts the second at 6 + 12 = 18.
      size_t at = 2 + size_t(polys) * 2;
      for (Word k = 0; k < polys; ++k) {
        const Word n = p.U16(2 + size_t(k) * 2);
        figures.push_back(Points(p, at, n, false));
        at += size_t(n) * 4;
      }
      Polygons(std::move(figures), true);
      break;
    }
    case wmf::SetPixel: {
      const TRasterPoint d = Dev(i16(3), i16(2));
      raster_.SetPixel(RoundCoord(d.X), RoundCoord(d.Y), Color(p.U32(0)), Mix());
      break;
    }
    case wmf::FloodFill:
    case wmf::ExtFloodFill: {
      const bool ext = p.Type() == wmf::ExtFloodFill;
      // The extended record has a mode word in front, which moves the other fields on by two
      // bytes. Mode 1 is passed to the raster as a flag of its own.
      const size_t o = ext ? 2 : 0;
      const TRasterPoint d = Dev(p.I16(o + 6), p.I16(o + 4));
      raster_.FloodFill(RoundCoord(d.X), RoundCoord(d.Y), Color(p.U32(o)), ext && p.U16(0) == 1,
                        BrushOf(dc_.Brush.get()), Mix());
      break;
    }
    case wmf::SaveDC: SaveDC(); break;
    case wmf::RestoreDC: RestoreDC(p.I16(0)); break;
    case wmf::SelectObject:
    case wmf::SelectPalette: Select(WmfObject(p, 0)); break;
    case wmf::DeleteObject: DeleteObject(p, p.U16(0)); break;
    case wmf::CreatePenIndirect:
      // The width is a point of two words of which the second is not used, so the colour follows
      // at byte 6.
      AddWmfObject(MakePen(p.U16(0), p.I16(2), p.U32(6), false));
      break;
    case wmf::CreateBrushIndirect: AddWmfObject(MakeBrush(p.U16(0), p.U32(2), p.U16(6))); break;
    case wmf::CreateFontIndirect: {
      // Makes sure of the fixed part, so that the subtraction below cannot wrap. The face name may
      // be shorter than its 32 bytes.
      p.Need(0, 18);
      const size_t nameBytes = std::min<size_t>(p.Size() - 18, 32);
      AddWmfObject(MakeFont(p.I16(0), p.I16(2), p.I16(4), p.I16(8), p.U8(10), p.U8(11), p.U8(12),
                            DecodeAnsiText(p.Data() + 18, nameBytes)));
      break;
    }
    case wmf::CreatePalette: AddWmfObject(MakePalette(p, 4, p.U16(2))); break;
    case wmf::SetPalEntries:
    case wmf::AnimatePalette:
      // Changes the selected palette object itself, so the table's entry and saved states that
      // share it see the new colours.
      SetEntries(Selected(dc_.Palette, TMfObject::kPalette), p, 4, p.U16(0), p.U16(2));
      break;
    case wmf::ResizePalette: Resize(Selected(dc_.Palette, TMfObject::kPalette), p.U16(0)); break;
    case wmf::DIBCreatePatternBrush: {
      auto o = MakeBrush(0, 0, 0);
      o->Image = ReadPackedDib(p, 4, p.U16(2));
      // A pattern that cannot be read as an image leaves a black solid brush, which still takes
      // its slot and keeps later object numbers right.
      o->BrushStyle = o->Image ? TRasterBrush::Pattern : TRasterBrush::Solid;
      AddWmfObject(o);
      break;
    }
    case wmf::CreatePatternBrush:
      // A device bitmap pattern: kept as a black brush so that the table stays in step.
      AddWmfObject(MakeBrush(0, 0, 0));
      break;
    case wmf::CreateRegion: {
      auto o = std::make_shared<TMfObject>(TMfObject::kRegion);
      // Bounding box at 14, then the scans: count, top, bottom, count / 2
      // pairs of left and right, count again.
      const Integer scans = p.I16(10);
      // The scans begin at byte 22 and have varying lengths: a count of 4 means two pairs and
      // takes 6 + 4 * 2 + 2 = 16 bytes.
      size_t at = 22;
      for (Integer s = 0; s < scans; ++s) {
        const Word count = p.U16(at);
        const Integer top = p.I16(at + 2), bottom = p.I16(at + 4);
        // Testing k + 1 keeps an odd count from reading a left side without its right.
        for (Word k = 0; k + 1 < count; k += 2)
          o->Rects.push_back({p.I16(at + 6 + size_t(k) * 2), top, p.I16(at + 8 + size_t(k) * 2), bottom});
        at += 6 + size_t(count) * 2 + 2;
      }
      // A region without scans is taken to be its bounding box.
      if (scans <= 0) o->Rects.push_back({p.I16(14), p.I16(16), p.I16(18), p.I16(20)});
      AddWmfObject(o);
      break;
    }
    case wmf::FillRegion:
    case wmf::FrameRegion: {
      const TObjectRef region = WmfObject(p, 0), brush = WmfObject(p, 2);
      // An empty slot or an object of another kind is passed over; it is not treated as damage.
      if (!region || region->Type != TMfObject::kRegion) break;
      const TRasterBrush b = BrushOf(brush.get());
      if (p.Type() == wmf::FillRegion) {
        FillBoxes(RegionBoxes(*region), b, dc_.Rop2);
      } else {
        // The frame's thickness is a length, so the mapped origin is subtracted and mirroring is
        // taken out with abs.
        const TRasterPoint o = Dev(0, 0), d = Dev(i16(3), i16(2));
        FrameBoxes(RegionBoxes(*region), b, RoundCoord(std::abs(d.X - o.X)), RoundCoord(std::abs(d.Y - o.Y)));
      }
      break;
    }
    case wmf::PaintRegion:
    case wmf::InvertRegion: {
      const TObjectRef region = WmfObject(p, 0);
      if (!region || region->Type != TMfObject::kRegion) break;
      if (p.Type() == wmf::PaintRegion) FillBoxes(RegionBoxes(*region), BrushOf(dc_.Brush.get()), dc_.Rop2);
      else FillBoxes(RegionBoxes(*region), TRasterBrush{}, kR2Not);
      break;
    }
    case wmf::SelectClipRegion: {
      const TObjectRef region = WmfObject(p, 0);
      // Selecting a region sets the clip. The type test keeps this record from selecting a pen or
      // brush by its number.
      if (region && region->Type == TMfObject::kRegion) Select(region);
      break;
    }
    case wmf::IntersectClipRect:
    case wmf::ExcludeClipRect:
      ClipBox(DeviceBox(i16(3), i16(2), i16(1), i16(0)), p.Type() == wmf::ExcludeClipRect);
      break;
    case wmf::OffsetClipRgn: OffsetClip(i16(1), i16(0)); break;
    case wmf::TextOut: {
      const Integer n = p.I16(0);
      if (n < 0) p.Fail("has a negative string length");
      // Strings are padded to an even length, and the position follows. For 5 characters the
      // padded length is 6, so y is at byte 8 and x at byte 10.
      const size_t padded = (size_t(n) + 1) & ~size_t(1);
      p.Need(2, padded + 4);
      Text(p.I16(4 + padded), p.I16(2 + padded), DecodeAnsiText(p.Data() + 2, size_t(n)), {}, 0, nullptr);
      break;
    }
    case wmf::ExtTextOut: {
      const Integer n = p.I16(4);
      const Cardinal options = p.U16(6);
      if (n < 0) p.Fail("has a negative string length");
      size_t at = 8;
      TBox rect;
      // The rectangle is in the record only when one of these options is set; otherwise the string
      // starts 8 bytes earlier.
      const bool hasRect = options & (kEtoOpaque | kEtoClipped);
      if (hasRect) rect = DeviceBox(i16(4), i16(5), i16(6), i16(7)), at += 8;
      p.Need(at, size_t(n));
      const std::u32string text = DecodeAnsiText(p.Data() + at, size_t(n));
      at += (size_t(n) + 1) & ~size_t(1);
      std::vector<double> dx;
      // The advances are optional, and a record that ends after the string leaves the list empty.
      if (n > 0 && p.Has(at, size_t(n) * 2))
        for (Integer k = 0; k < n; ++k) dx.push_back(p.I16(at + size_t(k) * 2));
      Text(i16(1), i16(0), text, dx, options, hasRect ? &rect : nullptr);
      break;
    }
    case wmf::PatBlt:
      Blit(i16(5), i16(4), i16(3), i16(2), nullptr, 0, 0, 0, 0, p.U32(0));
      break;
    case wmf::BitBlt:
    case wmf::DIBBitBlt: {
      // A record of just 18 bytes has one word more before the destination than one with a bitmap,
      // so the coordinates are read from words 5 to 8 instead of 4 to 7.
      if (p.Size() == 18) {  // no bitmap: a pattern operation
        Blit(i16(8), i16(7), i16(6), i16(5), nullptr, 0, 0, 0, 0, p.U32(0));
      } else if (p.Type() == wmf::DIBBitBlt) {
        const auto im = ReadPackedDib(p, 16, 0);
        // No scaling is stored, so the source size in image pixels is the destination size in
        // logical units.
        if (im) Blit(i16(7), i16(6), i16(5), i16(4), im.get(), p.I16(6), p.I16(4), p.I16(10), p.I16(8), p.U32(0));
      }
      break;
    }
    case wmf::StretchBlt:
    case wmf::DIBStretchBlt: {
      // As with the plain copy, the short form has an extra word before the destination.
      if (p.Size() == 22) {
        Blit(i16(10), i16(9), i16(8), i16(7), nullptr, 0, 0, 0, 0, p.U32(0));
      } else if (p.Type() == wmf::DIBStretchBlt) {
        const auto im = ReadPackedDib(p, 20, 0);
        if (im) Blit(i16(9), i16(8), i16(7), i16(6), im.get(), p.I16(10), p.I16(8), p.I16(6), p.I16(4), p.U32(0));
      }
      break;
    }
    case wmf::StretchDIB: {
      const auto im = ReadPackedDib(p, 22, p.U16(4));
      if (!im) break;
      // The source box is counted in the bitmap's own row order, so DibTop turns it into a row
      // from the top.
      const Integer sh = p.I16(6), sw = p.I16(8), sy = p.I16(10), sx = p.I16(12);
      Blit(i16(10), i16(9), i16(8), i16(7), im.get(), sx, DibTop(*im, sy, sh), sw, sh, p.U32(0));
      break;
    }
    case wmf::SetDIBToDev: {
      const Word scans = p.U16(2), start = p.U16(4);
      const Integer ys = p.I16(6), xs = p.I16(8), h = p.I16(10), w = p.I16(12);
      // The header may describe a taller bitmap than the record holds, so the height is cut to the
      // number of rows given.
      const auto im = ReadDib(p.Slice(18, p.Size() - std::min<size_t>(18, p.Size())), nullptr, p.U16(0), scans);
      if (!im) break;
      Blit(i16(8), i16(7), w, h, im.get(), xs, DibTop(*im, Int64(ys) - start, h), w, h, kSrcCopy);
      break;
    }
    default: break;  // not drawn
  }
}

// ---------------------------------------------------------------------------
// EMF records
// ---------------------------------------------------------------------------
void TPlayer::PlayEmf(const TMetafileParams& p) {
  // Both helpers take the position in 32-bit words, while calls made directly on p use byte
  // offsets.
  auto i32 = [&](size_t word) { return double(p.I32(word * 4)); };
  auto u32 = [&](size_t word) { return p.U32(word * 4); };
  // Offsets in records count from the record's start, 8 bytes before its parameters.
  auto part = [&](Cardinal offset, Cardinal size) {
    // The offset is unsigned, so a smaller one would wrap to a huge value in the subtraction.
    if (offset < 8) p.Fail("points before its own parameters");
    return p.Slice(offset - 8, size);
  };
  // The first four arguments are the word positions of the fields, not their values. A header size
  // of 0 means that the record has no bitmap and gives null, the same result as for a format that
  // is not drawn; callers that must tell them apart look at the size again.
  auto dib = [&](size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits, Cardinal usage,
                 Integer rows = -1) -> std::shared_ptr<TRasterImage> {
    if (u32(cbBmi) == 0) return nullptr;
    const TMetafileParams bits = part(u32(offBits), u32(cbBits));
    return ReadDib(part(u32(offBmi), u32(cbBmi)), &bits, usage, rows);
  };
  const Cardinal type = p.Type();
  switch (type) {
    case emr::SetWindowExtEx: SetExtent(true, i32(0), i32(1)); break;
    case emr::SetWindowOrgEx: dc_.WinOrgX = i32(0), dc_.WinOrgY = i32(1), Changed(); break;
    case emr::SetViewportExtEx: SetExtent(false, i32(0), i32(1)); break;
    case emr::SetViewportOrgEx: dc_.VpOrgX = i32(0), dc_.VpOrgY = i32(1), Changed(); break;
    case emr::ScaleWindowExtEx: ScaleExtent(true, i32(0), i32(1), i32(2), i32(3)); break;
    case emr::ScaleViewportExtEx: ScaleExtent(false, i32(0), i32(1), i32(2), i32(3)); break;
    case emr::SetBrushOrgEx: dc_.BrushOrgX = p.I32(0), dc_.BrushOrgY = p.I32(4); break;
    case emr::SetMapMode: SetMapMode(Integer(u32(0))); break;
    case emr::SetBkMode: dc_.BkMode = Integer(u32(0)); break;
    case emr::SetPolyFillMode: dc_.FillMode = Integer(u32(0)); break;
    case emr::SetRop2: dc_.Rop2 = Integer(std::clamp<Cardinal>(u32(0), 1, 16)); break;
    case emr::SetTextAlign: dc_.TextAlign = Integer(u32(0)); break;
    case emr::SetTextColor: dc_.TextColor = u32(0); break;
    case emr::SetBkColor: dc_.BkColor = u32(0); break;
    case emr::SetArcDirection: dc_.Clockwise = u32(0) == 2; break;
    case emr::MoveToEx:
      dc_.CurX = i32(0), dc_.CurY = i32(1);
      // A move ends the open figure of a path. The WMF record needs no such step, as paths are
      // only begun by EMF records.
      figureOpen_ = false;
      break;
    case emr::LineTo: LineTo(i32(0), i32(1)); break;
    case emr::SetPixelV: {
      const TRasterPoint d = Dev(i32(0), i32(1));
      raster_.SetPixel(RoundCoord(d.X), RoundCoord(d.Y), Color(u32(2)), Mix());
      break;
    }
    case emr::ExtFloodFill: {
      const TRasterPoint d = Dev(i32(0), i32(1));
      raster_.FloodFill(RoundCoord(d.X), RoundCoord(d.Y), Color(u32(2)), u32(3) == 1,
                        BrushOf(dc_.Brush.get()), Mix());
      break;
    }
    case emr::SaveDC: SaveDC(); break;
    case emr::RestoreDC: RestoreDC(p.I32(0)); break;
    case emr::SetWorldTransform:
    case emr::ModifyWorldTransform: {
      const TAffine x{p.F32(0), p.F32(4), p.F32(8), p.F32(12), p.F32(16), p.F32(20)};
      // Setting the transform is handled as mode 4, which replaces the current one.
      const Cardinal mode = type == emr::SetWorldTransform ? 4 : u32(6);
      // One NaN or infinity would spoil all points mapped from here on, so the record is ignored.
      if (!(std::isfinite(x.A) && std::isfinite(x.B) && std::isfinite(x.C) && std::isfinite(x.D) &&
            std::isfinite(x.E) && std::isfinite(x.F)))
        break;
      // Modes 2 and 3 differ in which map comes first. With a world transform that doubles and a
      // new one that adds 5, x = 1 gives (1 + 5) * 2 = 12 in mode 2 and 1 * 2 + 5 = 7 in mode 3.
      // Mode 1 goes back to the identity.
      if (mode == 1) dc_.World = TAffine{};
      else if (mode == 2) dc_.World = Then(x, dc_.World);
      else if (mode == 3) dc_.World = Then(dc_.World, x);
      else if (mode == 4) dc_.World = x;
      Changed();
      break;
    }
    case emr::SelectObject:
    case emr::SelectPalette: Select(EmfObject(p, u32(0))); break;
    case emr::DeleteObject: DeleteObject(p, u32(0)); break;
    case emr::CreatePen:
      // A width of 0 makes the pen one pixel wide at any scale.
      SetEmfObject(p, u32(0), MakePen(Integer(u32(1)), i32(2), u32(4), i32(2) == 0));
      break;
    case emr::ExtCreatePen: {
      const Cardinal style = u32(5);
      // Without a type bit in 0xF0000 the pen is cosmetic and one pixel wide, whatever the
      // mapping. Otherwise its width is in logical units, and the flag set below lets it keep its
      // dashes when wide.
      TObjectRef pen = MakePen(Integer(style), double(u32(6)), u32(8), (style & 0xF0000) == 0 || u32(6) == 0);
      if (u32(7) == 1) pen->NullPen = true;  // a hollow brush draws nothing
      pen->Geometric = (style & 0xF0000) != 0;
      SetEmfObject(p, u32(0), pen);
      break;
    }
    case emr::CreateBrushIndirect: SetEmfObject(p, u32(0), MakeBrush(u32(1), u32(2), u32(3))); break;
    case emr::CreateDIBPatternBrushPt:
    case emr::CreateMonoBrush: {
      auto o = MakeBrush(0, 0, 0);
      const auto im = dib(2, 3, 4, 5, u32(1));
      if (im) {
        im->Mono = type == emr::CreateMonoBrush && im->Bpp == 1;
        o->Image = im;
        o->BrushStyle = TRasterBrush::Pattern;
      }
      // The brush is stored even when the bitmap could not be used; it is solid black then, and
      // later records can still refer to its number.
      SetEmfObject(p, u32(0), o);
      break;
    }
    case emr::ExtCreateFontIndirectW: {
      p.Need(4, 28);
      // Counts the 16-bit units that are really there after byte 32, at most 32. The inner minimum
      // keeps the subtraction from wrapping.
      const size_t nameUnits = std::min<size_t>((p.Size() - std::min<size_t>(p.Size(), 32)) / 2, 32);
      SetEmfObject(p, u32(0),
                   MakeFont(p.I32(4), p.I32(8), p.I32(12), p.I32(20), p.U8(24), p.U8(25), p.U8(26),
                            DecodeUtf16Text(p.Data() + 32, nameUnits)));
      break;
    }
    case emr::CreatePalette: SetEmfObject(p, u32(0), MakePalette(p, 8, p.U16(6))); break;
    case emr::SetPaletteEntries: {
      const TObjectRef pal = EmfObject(p, u32(0));
      // An empty slot or another kind of object becomes null, which SetEntries ignores.
      SetEntries(pal && pal->Type == TMfObject::kPalette ? pal.get() : nullptr, p, 12, u32(1), u32(2));
      break;
    }
    case emr::ResizePalette: {
      const TObjectRef pal = EmfObject(p, u32(0));
      Resize(pal && pal->Type == TMfObject::kPalette ? pal.get() : nullptr, u32(1));
      break;
    }
    case emr::Rectangle: Rectangle(i32(0), i32(1), i32(2), i32(3)); break;
    case emr::Ellipse: Ellipse(i32(0), i32(1), i32(2), i32(3)); break;
    case emr::RoundRect: RoundRect(i32(0), i32(1), i32(2), i32(3), i32(4), i32(5)); break;
    case emr::Arc:
    case emr::Chord:
    case emr::Pie:
    case emr::ArcTo:
      ArcShape(type == emr::Arc ? kArc : type == emr::Chord ? kChord : type == emr::Pie ? kPie : kArcTo,
               i32(0), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7));
      break;
    case emr::AngleArc: AngleArc(i32(0), i32(1), u32(2), p.F32(12), p.F32(16)); break;
    case emr::Polygon:
    case emr::Polyline:
    case emr::Polygon16:
    case emr::Polyline16: {
      const bool wide = type == emr::Polygon || type == emr::Polyline;
      // The point records begin with 16 bytes of bounds, which are not needed here; the count is
      // at byte 16 and the points start at byte 20.
      Polygons({Points(p, 20, u32(4), wide)}, type == emr::Polygon || type == emr::Polygon16);
      break;
    }
    case emr::PolylineTo:
    case emr::PolylineTo16:
      PolylineTo(Points(p, 20, u32(4), type == emr::PolylineTo));
      if (u32(4) > 0) {
        const bool wide = type == emr::PolylineTo;
        // Points returns surface positions, so the last logical point is read again from the
        // record. With 3 wide points it is at 20 + 2 * 8 = 36. The position is moved after
        // drawing, since PolylineTo starts from the old one.
        const size_t last = 20 + size_t(u32(4) - 1) * (wide ? 8 : 4);
        dc_.CurX = wide ? p.I32(last) : p.I16(last);
        dc_.CurY = wide ? p.I32(last + 4) : p.I16(last + 2);
      }
      break;
    case emr::PolyBezier:
    case emr::PolyBezier16: {
      TFigures f;
      f.Add(Bezier(Points(p, 20, u32(4), type == emr::PolyBezier), true), false);
      Draw(std::move(f), false, true);
      break;
    }
    case emr::PolyBezierTo:
    case emr::PolyBezierTo16: {
      const bool wide = type == emr::PolyBezierTo;
      TRasterFigure pts = Points(p, 20, u32(4), wide);
      if (pts.empty()) break;
      // The current position serves as the start of the first piece. Bezier leaves it out of its
      // result again, because PolylineTo puts it in front itself.
      pts.insert(pts.begin(), Dev(dc_.CurX, dc_.CurY));
      const size_t last = 20 + size_t(u32(4) - 1) * (wide ? 8 : 4);
      PolylineTo(Bezier(pts, false));
      dc_.CurX = wide ? p.I32(last) : p.I16(last);
      dc_.CurY = wide ? p.I32(last + 4) : p.I16(last + 2);
      break;
    }
    case emr::PolyPolygon:
    case emr::PolyPolyline:
    case emr::PolyPolygon16:
    case emr::PolyPolyline16: {
      const bool wide = type == emr::PolyPolygon || type == emr::PolyPolyline;
      const Cardinal polys = u32(4), total = u32(5);
      // The list of counts has to fit into the record before the position of the points behind it
      // is worked out.
      if (!p.Has(24, size_t(polys) * 4)) p.Fail(Format("holds %d polygons, more than its size", polys));
      size_t at = 24 + size_t(polys) * 4;
      Int64 used = 0;
      std::vector<TRasterFigure> figures;
      for (Cardinal k = 0; k < polys; ++k) {
        const Cardinal n = p.U32(24 + size_t(k) * 4);
        // Summed in 64 bits so that large counts cannot wrap and slip under the total.
        used += n;
        if (used > total) p.Fail("counts more points than it holds");
        figures.push_back(Points(p, at, n, wide));
        at += size_t(n) * (wide ? 8 : 4);
      }
      Polygons(std::move(figures), type == emr::PolyPolygon || type == emr::PolyPolygon16);
      break;
    }
    case emr::BeginPath:
      // Starting a path discards one that was recorded before and not used.
      inPath_ = true, figureOpen_ = false;
      path_ = {};
      break;
    // The figures are kept for a later fill, stroke or clip record, while new shapes go to the
    // raster again.
    case emr::EndPath: inPath_ = false, figureOpen_ = false; break;
    case emr::AbortPath:
      inPath_ = figureOpen_ = false;
      path_ = {};
      break;
    case emr::CloseFigure:
      // Closes the last figure, if there is one; the next line starts another.
      if (inPath_ && !path_.Closed.empty()) path_.Closed.back() = true;
      figureOpen_ = false;
      break;
    case emr::FillPath:
    case emr::StrokePath:
    case emr::StrokeAndFillPath: {
      // The path is taken out and recording switched off before drawing, or Draw would put the
      // figures back into path_ instead of painting them.
      TFigures f = std::move(path_);
      path_ = {};
      inPath_ = false;
      const bool fill = type != emr::StrokePath;
      // Filling closes open figures, so with the combined record the outline gets its closing
      // lines as well.
      if (fill) std::fill(f.Closed.begin(), f.Closed.end(), true);
      Draw(std::move(f), fill, type != emr::FillPath);
      break;
    }
    case emr::SelectClipPath: {
      // The fill mode decides which parts of overlapping figures are inside. The path is used up
      // by this.
      const std::vector<Byte> mask = raster_.MaskOf(path_.Figures, dc_.FillMode == kWinding);
      CombineClip(&mask, Integer(u32(0)));
      path_ = {};
      break;
    }
    case emr::ExtSelectClipRgn: {
      const Cardinal size = u32(0), mode = u32(1);
      if (size == 0) {
        // Without region data, copy mode removes the clip and the other modes change nothing.
        if (mode == kRgnCopy) CombineClip(nullptr, kRgnCopy);
        break;
      }
      // Region data here is in reference device pixels.
      std::vector<TBox> boxes;
      for (const auto& r : RgnData(p, 8, size)) {
        // World transform and page mapping are left out for this reason. The corners are put in
        // order because the destination may be mirrored.
        const TRasterPoint a = toSurface_.Apply(r.Left, r.Top), b = toSurface_.Apply(r.Right, r.Bottom);
        boxes.push_back({RoundCoord(std::min(a.X, b.X)), RoundCoord(std::min(a.Y, b.Y)),
                         RoundCoord(std::max(a.X, b.X)), RoundCoord(std::max(a.Y, b.Y))});
      }
      const std::vector<Byte> mask = raster_.MaskOf(BoxFigures(boxes), false);
      CombineClip(&mask, Integer(mode));
      break;
    }
    case emr::IntersectClipRect:
    case emr::ExcludeClipRect:
      ClipBox(DeviceBox(i32(0), i32(1), i32(2), i32(3)), type == emr::ExcludeClipRect);
      break;
    case emr::OffsetClipRgn: OffsetClip(i32(0), i32(1)); break;
    case emr::FillRgn:
    case emr::FrameRgn:
    case emr::InvertRgn:
    case emr::PaintRgn: {
      const Cardinal size = u32(4);
      const bool withBrush = type == emr::FillRgn || type == emr::FrameRgn;
      // Bounds and the data size take 20 bytes. A brush number adds 4, and the frame's width and
      // height another 8, so the region data starts at 20, 24 or 32.
      const size_t at = type == emr::FrameRgn ? 32 : withBrush ? 24 : 20;
      const std::vector<TBox> boxes = DeviceRects(RgnData(p, at, size));
      if (type == emr::InvertRgn) {
        FillBoxes(boxes, TRasterBrush{}, kR2Not);
      } else if (type == emr::PaintRgn) {
        FillBoxes(boxes, BrushOf(dc_.Brush.get()), dc_.Rop2);
      } else {
        const TObjectRef brush = EmfObject(p, u32(5));
        if (type == emr::FillRgn) {
          FillBoxes(boxes, BrushOf(brush.get()), dc_.Rop2);
        } else {
          const TRasterPoint o = Dev(0, 0), d = Dev(i32(6), i32(7));
          FrameBoxes(boxes, BrushOf(brush.get()), RoundCoord(std::abs(d.X - o.X)), RoundCoord(std::abs(d.Y - o.Y)));
        }
      }
      break;
    }
    case emr::BitBlt:
    case emr::StretchBlt: {
      const bool stretch = type == emr::StretchBlt;
      const auto im = dib(19, 20, 21, 22, u32(18));
      // Only the stretching record has a source size of its own; the plain one uses the
      // destination size.
      const Integer sw = stretch ? p.I32(92) : p.I32(24), sh = stretch ? p.I32(96) : p.I32(28);
      // Without this test a bitmap in a format that is not drawn would look like an operation
      // without a source, and the brush would be painted over the area.
      if (u32(20) != 0 && !im) break;  // a bitmap that is not drawn
      Blit(i32(4), i32(5), i32(6), i32(7), im.get(), p.I32(36), p.I32(40), sw, sh, u32(8));
      break;
    }
    case emr::StretchDIBits: {
      const auto im = dib(10, 11, 12, 13, u32(14));
      if (!im) break;
      const Integer sh = p.I32(36);
      Blit(i32(4), i32(5), i32(16), i32(17), im.get(), p.I32(24), DibTop(*im, p.I32(28), sh), p.I32(32),
           sh, u32(15));
      break;
    }
    case emr::SetDIBitsToDevice: {
      const Cardinal start = u32(15), scans = u32(16);
      // The count is limited before the conversion, because a value above 0x7FFFFFFF would become
      // negative and switch the row limit off.
      const auto im = dib(10, 11, 12, 13, u32(14), Integer(std::min<Cardinal>(scans, 0x7FFFFFFF)));
      if (!im) break;
      const Integer w = p.I32(32), h = p.I32(36);
      // The source position is relative to the first row present, as in the WMF record of this
      // kind.
      Blit(i32(4), i32(5), w, h, im.get(), p.I32(24), DibTop(*im, Int64(p.I32(28)) - start, h), w, h, kSrcCopy);
      break;
    }
    case emr::ExtTextOutA:
    case emr::ExtTextOutW: {
      const bool wide = type == emr::ExtTextOutW;
      const Cardinal n = u32(9), offString = u32(10), options = u32(11), offDx = u32(16);
      const TMetafileParams chars = part(offString, size_t(n) * (wide ? 2 : 1));
      const std::u32string text = wide ? DecodeUtf16Text(chars.Data(), n) : DecodeAnsiText(chars.Data(), n);
      std::vector<double> dx;
      // An offset too small to be real means that the record has no advances, and is not an error.
      if (offDx >= 8 && n > 0) {
        // With this option each character has a pair of advances; only the horizontal one is used,
        // so the step skips the other.
        const size_t step = (options & kEtoPdy) ? 8 : 4;
        const TMetafileParams d = part(offDx, size_t(n) * step);
        for (Cardinal k = 0; k < n; ++k) dx.push_back(d.I32(size_t(k) * step));
      }
      const TBox rect = DeviceBox(i32(12), i32(13), i32(14), i32(15));
      // The rectangle is in the record in any case, but counts only when an option asks for
      // filling or clipping.
      Text(i32(7), i32(8), text, dx, options, (options & (kEtoOpaque | kEtoClipped)) ? &rect : nullptr);
      break;
    }
    default: break;  // not drawn
  }
}

void TPlayer::Play() {
  // The raster starts with the clip of the fresh state, whatever it had before.
  ApplyClip();
  for (size_t i = 0; i < m_.Records.size(); ++i) {
    const TMetafileParams p = m_.Params(i);
    if (m_.Kind == TMetafileKind::Wmf) PlayWmf(p);
    else PlayEmf(p);
  }
  // Leaves the raster without the picture's last clip for the next user.
  raster_.SetClip({});
}

}  // namespace

void PlayMetafile(const TMetafileContent& metafile, TMetafileRaster& raster, double left, double top,
                  double width, double height) {
  // An empty raster or a size of 0 has nothing to show. Negative sizes are let through and mirror
  // the picture.
  if (raster.Width() <= 0 || raster.Height() <= 0 || width == 0 || height == 0) return;
  TPlayer player(metafile, raster, left, top, width, height);
  player.Play();
}
