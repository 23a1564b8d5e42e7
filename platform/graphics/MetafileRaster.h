// The drawing surface of metafile playback: 32-bit pixels (blue in bits 0-7,
// green 8-15, red 16-23) that shapes, bitmaps and text are painted into with
// the device context's mix modes, brushes and clipping. Coordinates are
// pixels of the surface; a pixel is covered when its centre is inside.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"

using TRasterColor = std::uint32_t;  // blue 0-7, green 8-15, red 16-23

struct TRasterPoint {
  double X = 0, Y = 0;
};
using TRasterFigure = std::vector<TRasterPoint>;

// A bitmap met in a record: its pixels are read where the record holds them
// (rows padded to 32 bits), so the record's bytes must outlive the image.
struct TRasterImage {
  Integer Width = 0, Height = 0;
  Integer Bpp = 24;         // 1, 4, 8, 16, 24 or 32
  bool BottomUp = true;     // the first stored row is the bottom one
  Int64 Stride = 0;
  const Byte* Bits = nullptr;
  std::vector<TRasterColor> Table;  // colours of 1, 4 and 8 bits (missing entries: black)
  // 16 and 32 bits: the channels' masks (red, green, blue).
  Cardinal Masks[3] = {0x7C00, 0x03E0, 0x001F};
  // A monochrome brush or source paints its 0 bits in the text colour and
  // its 1 bits in the background colour: At answers 0 or 1 then.
  bool Mono = false;
  // Whatever owns the pixels when they are not the record's bytes.
  std::shared_ptr<void> Owner;

  // The colour of pixel (x, y), rows counted from the top.
  TRasterColor At(Integer x, Integer y) const;
};

struct TRasterBrush {
  enum Kind { Null, Solid, Hatched, Pattern };
  Kind Style = Solid;
  TRasterColor Color = 0;
  Integer Hatch = 0;  // HS_HORIZONTAL .. HS_DIAGCROSS
  std::shared_ptr<const TRasterImage> Image;
};

struct TRasterPen {
  bool Null = false;
  Integer Style = 0;  // PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT
  double Width = 1;   // in pixels; up to 1 draws a one-pixel line
  TRasterColor Color = 0;
};

// How painting combines with the surface: the device context's settings.
struct TRasterMix {
  Integer Rop2 = 13;  // R2_COPYPEN
  TRasterColor TextColor = 0;
  TRasterColor BkColor = 0xFFFFFF;
  bool Opaque = true;  // background mode: hatch gaps and pen gaps in BkColor
  Integer BrushOrgX = 0, BrushOrgY = 0;
};

// Pixels covered by one shape, within a box of the surface. Value 1 is the
// shape, value 2 a styled pen's gap (painted only with an opaque background).
class TRasterCoverage {
public:
  TRasterCoverage(Integer x0, Integer y0, Integer width, Integer height);
  Integer X0() const { return x0_; }
  Integer Y0() const { return y0_; }
  Integer Width() const { return w_; }
  Integer Height() const { return h_; }
  bool Empty() const { return w_ <= 0 || h_ <= 0; }
  Byte At(Integer x, Integer y) const { return m_[size_t(y - y0_) * size_t(w_) + size_t(x - x0_)]; }
  void Mark(Integer x, Integer y, Byte value) {
    if (x >= x0_ && y >= y0_ && x < x0_ + w_ && y < y0_ + h_)
      m_[size_t(y - y0_) * size_t(w_) + size_t(x - x0_)] = value;
  }
  // Marks pixels x0 .. x1 - 1 of row y (cut to the box).
  void MarkSpan(Integer y, Integer x0, Integer x1, Byte value);

private:
  Integer x0_, y0_, w_, h_;
  std::vector<Byte> m_;
};

class TMetafileRaster {
public:
  // A surface over caller-owned pixels; stride in pixels.
  TMetafileRaster(TRasterColor* pixels, Integer width, Integer height, Int64 stride);

  Integer Width() const { return width_; }
  Integer Height() const { return height_; }

  // Clipping: a box of pixels (right and bottom excluded) and within it,
  // when there is one, a mask of Width x Height bytes (non-zero paints).
  using TClipMask = std::shared_ptr<const std::vector<Byte>>;
  struct TClip {
    Integer X0 = -0x7FFFFFFF, Y0 = -0x7FFFFFFF, X1 = 0x7FFFFFFF, Y1 = 0x7FFFFFFF;
    TClipMask Mask;
  };
  void SetClip(TClip clip) { clip_ = std::move(clip); }
  const TClip& Clip() const { return clip_; }
  // The clip as a mask of Width x Height bytes.
  std::vector<Byte> ClipMask() const;
  // A mask of the pixels inside the figures.
  std::vector<Byte> MaskOf(const std::vector<TRasterFigure>& figures, bool winding) const;

  // The coverage box of figures, cut to the surface (plus a margin).
  TRasterCoverage CoverageFor(const std::vector<TRasterFigure>& figures, double margin) const;
  static void FillInto(TRasterCoverage& c, const std::vector<TRasterFigure>& figures, bool winding);
  // A one-pixel line from a to b, b excluded, styled by the pen.
  struct TDashState {
    Integer Index = 0;
    Integer Left = -1;  // pixels left in the current dash; -1 before the first
  };
  static void LineInto(TRasterCoverage& c, TRasterPoint a, TRasterPoint b, Integer style,
                       TDashState& dash);

  void FillFigures(const std::vector<TRasterFigure>& figures, bool winding, const TRasterBrush& brush,
                   const TRasterMix& mix);
  // Strokes figures given in pixel positions (pixel k at coordinate k, where
  // figures to fill have pixel k between k and k + 1); closed[i] closes
  // figure i. A one-pixel pen leaves out the last point of an open figure,
  // as line drawing does.
  void StrokeFigures(const std::vector<TRasterFigure>& figures, const std::vector<bool>& closed,
                     const TRasterPen& pen, const TRasterMix& mix);
  // Paints covered pixels: value 1 in the brush, value 2 in the background colour.
  void PaintCoverage(const TRasterCoverage& c, const TRasterBrush& brush, const TRasterMix& mix);

  // A block transfer with a raster operation (the ternary codes of BitBlt)
  // into the destination box (x, y, width, height; negative sizes mirror)
  // from the source box of the image (none for pattern-only operations),
  // stretched by nearest neighbour.
  void Blit(Integer x, Integer y, Integer width, Integer height, const TRasterImage* source,
            Integer sx, Integer sy, Integer swidth, Integer sheight, Cardinal rop,
            const TRasterBrush& brush, const TRasterMix& mix);

  TRasterColor GetPixel(Integer x, Integer y) const;
  bool InSurface(Integer x, Integer y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void SetPixel(Integer x, Integer y, TRasterColor color, const TRasterMix& mix);
  // Fills the 4-connected region at (x, y): surface mode fills the pixels of
  // the colour, border mode those up to the colour.
  void FloodFill(Integer x, Integer y, TRasterColor color, bool surface, const TRasterBrush& brush,
                 const TRasterMix& mix);

private:
  bool Clipped(Integer x, Integer y) const {
    return x < clip_.X0 || y < clip_.Y0 || x >= clip_.X1 || y >= clip_.Y1 ||
           (clip_.Mask && !(*clip_.Mask)[size_t(y) * size_t(width_) + size_t(x)]);
  }
  // The brush's colour at a pixel; false where it paints nothing.
  static bool BrushColor(const TRasterBrush& brush, const TRasterMix& mix, Integer x, Integer y,
                         TRasterColor& out);
  TRasterColor& Pixel(Integer x, Integer y) { return pixels_[y * stride_ + x]; }

  TRasterColor* pixels_;
  Integer width_, height_;
  Int64 stride_;
  TClip clip_;
};

// A binary raster operation (R2_BLACK 1 .. R2_WHITE 16) on colour values.
TRasterColor Rop2Apply(Integer rop2, TRasterColor pen, TRasterColor dest);
// A ternary raster operation's code byte applied to pattern, source, destination.
TRasterColor Rop3Apply(Byte code, TRasterColor pattern, TRasterColor source, TRasterColor dest);
// Clamps a coordinate so that it converts to an integer safely.
double RasterClamp(double v);
