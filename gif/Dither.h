// Dithering engines: map a picture's pixels to palette indices row by row in
// serpentine order (first row left to right, the next right to left, ...),
// plain nearest colour or with error diffusion by one of six kernels.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "gif/ColorLookup.h"

enum TDitherKind : Byte {
  dtNearest = 0,
  dtFloydSteinberg = 1,
  dtStucki = 2,
  dtSierra = 3,
  dtJarvisJudiceNinke = 4,
  dtStevensonArce = 5,
  dtBurkes = 6,
};

// Nearest colour, no error diffusion. Protocol: for each row from the top,
// map the pixels at CurrentColumn while 0 <= CurrentColumn < RowWidth (one
// MapPixel per pixel, or one MapRow per row), then call AdvanceRow.
class TDitherEngine {
public:
  // The lookup is not owned and must outlive the engine.
  TDitherEngine(Integer rowWidth, TColorLookup& lookup);
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Maps the pixel at CurrentColumn and moves to the next column.
  virtual Byte MapPixel(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                        Byte& outBlue);
  // Maps the rest of the row from CurrentColumn: source holds 3 bytes per
  // pixel (blue, green, red), target receives one index per pixel, both
  // addressed by column. The same results as MapPixel per pixel.
  virtual void MapRow(const Byte* source, Byte* target);
  // Ends the row; the next one runs the other way.
  virtual void AdvanceRow();
  // Skips the pixel at CurrentColumn: it takes no error and spreads none.
  void AdvanceColumn() { currentColumn_ += scanDirection_; }

  Integer ScanDirection() const { return scanDirection_; }
  Integer CurrentColumn() const { return currentColumn_; }
  Integer RowWidth() const { return rowWidth_; }

  // Per-pixel step with the lookup as its concrete class (see VisitLookup).
  template <class L>
  Byte Step(L& lookup, Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
            Byte& outBlue) {
    const Byte index = lookup.MatchColor(red, green, blue, outRed, outGreen, outBlue);
    AdvanceColumn();
    return index;
  }

protected:
  // The row loop of MapRow for an engine class with a Step template.
  template <class Engine>
  static void MapRowOf(Engine& engine, const Byte* source, Byte* target);

  Integer scanDirection_ = 1;
  Integer currentColumn_ = 0;
  Integer rowWidth_;
  TColorLookup& matcher_;
};

// One share of an error-diffusion kernel: rows below the pixel, columns ahead
// in the direction of the row being scanned (so mirrored on rows that run
// right to left), and the weight before division.
struct TDitherShare {
  Integer Row;
  Integer Ahead;
  Integer Weight;
};

struct TDitherKernel {
  Integer Divisor;
  Integer Count;
  std::array<TDitherShare, 12> Shares;

  constexpr Integer Rows() const {
    Integer rows = 1;
    for (Integer i = 0; i < Count; ++i) rows = std::max(rows, Shares[i].Row + 1);
    return rows;
  }
  constexpr Integer Margin() const {
    Integer margin = 0;
    for (Integer i = 0; i < Count; ++i)
      margin = std::max(margin, Shares[i].Ahead < 0 ? -Shares[i].Ahead : Shares[i].Ahead);
    return margin;
  }
};

// The published kernels; the weights of each add up to its divisor.
inline constexpr TDitherKernel FloydSteinbergKernel{16, 4, {{{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}}};
inline constexpr TDitherKernel StuckiKernel{
    42, 12, {{{0, 1, 8}, {0, 2, 4},
              {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
              {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}}};
inline constexpr TDitherKernel SierraKernel{
    32, 10, {{{0, 1, 5}, {0, 2, 3},
              {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
              {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}}};
inline constexpr TDitherKernel JarvisJudiceNinkeKernel{
    48, 12, {{{0, 1, 7}, {0, 2, 5},
              {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
              {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}}};
inline constexpr TDitherKernel StevensonArceKernel{
    200, 12, {{{0, 2, 32},
               {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
               {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
               {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}}};
inline constexpr TDitherKernel BurkesKernel{
    32, 7, {{{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}}};

// Error diffusion by a kernel, per channel on integers: a pixel's corrected
// value is pixel + (S + D div 2) div D (truncating toward zero), clamped to
// 0..255, where S is the weighted sum of the errors that earlier pixels sent
// it; its error (corrected minus obtained component) goes to the kernel's
// positions. Shares outside the row fall into margin cells and are lost.
template <const TDitherKernel& K>
class TKernelDitherer : public TDitherEngine {
public:
  TKernelDitherer(Integer rowWidth, TColorLookup& lookup);

  Byte MapPixel(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                Byte& outBlue) override;
  void MapRow(const Byte* source, Byte* target) override;
  void AdvanceRow() override;

  template <class L>
  Byte Step(L& lookup, Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
            Byte& outBlue);

private:
  static constexpr Integer Rows = K.Rows();
  static constexpr Integer Margin = K.Margin();

  // The error sums of the current row and the rows below it, three cells
  // (red, green, blue) per column and margin column.
  std::vector<Integer> cells_;
  std::array<Integer*, Rows> rows_;
};

class TFloydSteinbergDitherer final : public TKernelDitherer<FloydSteinbergKernel> {
public:
  using TKernelDitherer::TKernelDitherer;
};
class TStuckiDitherer final : public TKernelDitherer<StuckiKernel> {
public:
  using TKernelDitherer::TKernelDitherer;
};
class TSierraDitherer final : public TKernelDitherer<SierraKernel> {
public:
  using TKernelDitherer::TKernelDitherer;
};
class TJaJuNiDitherer final : public TKernelDitherer<JarvisJudiceNinkeKernel> {
public:
  using TKernelDitherer::TKernelDitherer;
};
class TSteveArcheDitherer final : public TKernelDitherer<StevensonArceKernel> {
public:
  using TKernelDitherer::TKernelDitherer;
};
class TBurkesDitherer final : public TKernelDitherer<BurkesKernel> {
public:
  using TKernelDitherer::TKernelDitherer;
};

// The engine of a dithering kind; GIFException "Invalid reduction method"
// for a kind above dtBurkes.
std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherKind kind, Integer rowWidth,
                                                  TColorLookup& lookup);
