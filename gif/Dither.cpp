/*
 * Maps pixels to palette indices along a serpentine path, with or without error diffusion. MapRow
 * picks the concrete lookup once, then calls Step per pixel; Step matches the colour and moves
 * currentColumn_. The kernel version also corrects the pixel by the error sums gathered in its
 * cell and spreads the new error to cells not yet visited. AdvanceRow must follow each row, since
 * it recycles the error rows and reverses the scan.
 */
#include "gif/Dither.h"

#include "gif/GIFErrors.h"

TDitherEngine::TDitherEngine(Integer rowWidth, TColorLookup& lookup)
    : rowWidth_(std::max<Integer>(rowWidth, 0)), matcher_(lookup) {}

// Step is not virtual, so the engine's own type must be passed in: a kernel engine handed over as
// TDitherEngine would map without diffusion.
template <class Engine>
void TDitherEngine::MapRowOf(Engine& engine, const Byte* source, Byte* target) {
  VisitLookup(engine.matcher_, [&](auto& lookup) {
    Byte red, green, blue;
    // Step changes currentColumn_, so x is read again after each pixel; the two bounds end rows of
    // either direction.
    for (Integer x = engine.currentColumn_; x >= 0 && x < engine.rowWidth_; x = engine.currentColumn_) {
      const Byte* pixel = source + 3 * static_cast<size_t>(x);
      target[x] = engine.Step(lookup, pixel[2], pixel[1], pixel[0], red, green, blue);
    }
  });
}

Byte TDitherEngine::MapPixel(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                             Byte& outBlue) {
  return Step(matcher_, red, green, blue, outRed, outGreen, outBlue);
}

void TDitherEngine::MapRow(const Byte* source, Byte* target) { MapRowOf(*this, source, target); }

void TDitherEngine::AdvanceRow() {
  scanDirection_ = -scanDirection_;
  // With a width of 5 the rows start at columns 0, 4, 0, and so on.
  currentColumn_ = scanDirection_ > 0 ? 0 : rowWidth_ - 1;
}

template <const TDitherKernel& K>
TKernelDitherer<K>::TKernelDitherer(Integer rowWidth, TColorLookup& lookup)
    : TDitherEngine(rowWidth, lookup) {
  // Margins on both sides let shares be written without a bounds test. For Floyd-Steinberg and 100
  // columns a row has 3 * 102 = 306 cells.
  const size_t stride = 3 * (static_cast<size_t>(rowWidth_) + 2 * Margin);
  cells_.assign(stride * Rows, 0);
  for (Integer row = 0; row < Rows; ++row) rows_[static_cast<size_t>(row)] = cells_.data() + stride * row;
}

template <const TDitherKernel& K>
template <class L>
Byte TKernelDitherer<K>::Step(L& lookup, Byte red, Byte green, Byte blue, Byte& outRed,
                              Byte& outGreen, Byte& outBlue) {
  const Integer column = currentColumn_;
  if (column < 0 || column >= rowWidth_)  // outside the row: no cell to take or give error
    return TDitherEngine::Step(lookup, red, green, blue, outRed, outGreen, outBlue);

  const size_t cell = 3 * static_cast<size_t>(column + Margin);
  const Integer* sums = rows_[0] + cell;
  auto correct = [](Byte value, Integer sum) {
    // With divisor 16 a sum of 40 adds 48 / 16 = 3, while -40 adds -32 / 16 = -2.
    return std::clamp<Integer>(value + (sum + K.Divisor / 2) / K.Divisor, 0, 255);
  };
  const Integer r = correct(red, sums[0]), g = correct(green, sums[1]), b = correct(blue, sums[2]);
  const Byte index = lookup.MatchColor(static_cast<Byte>(r), static_cast<Byte>(g),
                                       static_cast<Byte>(b), outRed, outGreen, outBlue);
  const Integer er = r - outRed, eg = g - outGreen, eb = b - outBlue;
  if (er != 0 || eg != 0 || eb != 0) {
    const std::ptrdiff_t step = 3 * scanDirection_;
    for (Integer i = 0; i < K.Count; ++i) {
      const TDitherShare& share = K.Shares[static_cast<size_t>(i)];
      // A red error of 10 under Floyd-Steinberg adds 70 to the next pixel and 30, 50 and 10 below.
      // The sums stay undivided until the receiving pixel is corrected, so no fraction is lost
      // here.
      Integer* target = rows_[static_cast<size_t>(share.Row)] + cell + share.Ahead * step;
      target[0] += er * share.Weight;
      target[1] += eg * share.Weight;
      target[2] += eb * share.Weight;
    }
  }
  AdvanceColumn();
  return index;
}

template <const TDitherKernel& K>
Byte TKernelDitherer<K>::MapPixel(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                                  Byte& outBlue) {
  return Step(matcher_, red, green, blue, outRed, outGreen, outBlue);
}

template <const TDitherKernel& K>
void TKernelDitherer<K>::MapRow(const Byte* source, Byte* target) {
  MapRowOf(*this, source, target);
}

template <const TDitherKernel& K>
void TKernelDitherer<K>::AdvanceRow() {
  // The row just finished is cleared and becomes the last row below.
  std::fill(rows_[0], rows_[0] + cells_.size() / Rows, 0);
  // Rotating the pointers leaves the sums in place: the former rows_[1] becomes the current row.
  // The clearing has to come first, while rows_[0] still points to the finished row.
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  TDitherEngine::AdvanceRow();
}

// The template members are defined in this source file, so a new kernel needs its instantiation
// here as well as a case in CreateDitherEngine.
template class TKernelDitherer<FloydSteinbergKernel>;
template class TKernelDitherer<StuckiKernel>;
template class TKernelDitherer<SierraKernel>;
template class TKernelDitherer<JarvisJudiceNinkeKernel>;
template class TKernelDitherer<StevensonArceKernel>;
template class TKernelDitherer<BurkesKernel>;

std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherKind kind, Integer rowWidth,
                                                  TColorLookup& lookup) {
  switch (kind) {
    case dtNearest: return std::make_unique<TDitherEngine>(rowWidth, lookup);
    case dtFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(rowWidth, lookup);
    case dtStucki: return std::make_unique<TStuckiDitherer>(rowWidth, lookup);
    case dtSierra: return std::make_unique<TSierraDitherer>(rowWidth, lookup);
    case dtJarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(rowWidth, lookup);
    case dtStevensonArce: return std::make_unique<TSteveArcheDitherer>(rowWidth, lookup);
    case dtBurkes: return std::make_unique<TBurkesDitherer>(rowWidth, lookup);
  }
  // Reached by a kind value outside the enumerators, which a cast can produce.
  RaiseGIFError(gifmsg::InvalidReductionMethod);
}
