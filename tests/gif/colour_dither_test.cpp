#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gif/Dither.h"
#include "gif/GIFErrors.h"

namespace {

// Answers every query with the asked colour (no error) except where a red
// value is remapped; remembers the red component it was asked last.
class EchoLookup final : public TColorLookup {
public:
  EchoLookup() : TColorLookup(256) { std::iota(out.begin(), out.end(), 0); }
  Byte MatchColor(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                  Byte& outBlue) override {
    askedRed = red;
    outRed = static_cast<Byte>(out[red]);
    outGreen = green;
    outBlue = blue;
    return red;
  }
  std::array<int, 256> out;
  int askedRed = -1;
};

using Grid = std::vector<std::vector<int>>;

// Runs the engine over a grid of grey values (red only) by MapPixel and
// answers what the lookup was asked at each pixel.
Grid AskedRed(TDitherEngine& engine, EchoLookup& lookup, const Grid& red) {
  Grid asked(red.size(), std::vector<int>(red.empty() ? 0 : red[0].size(), -1));
  for (size_t y = 0; y < red.size(); ++y) {
    while (engine.CurrentColumn() >= 0 && engine.CurrentColumn() < engine.RowWidth()) {
      const size_t x = static_cast<size_t>(engine.CurrentColumn());
      Byte r, g, b;
      engine.MapPixel(static_cast<Byte>(red[y][x]), 0, 0, r, g, b);
      asked[y][x] = lookup.askedRed;
    }
    engine.AdvanceRow();
  }
  return asked;
}

struct KernelCase {
  TDitherKind kind;
  int divisor;
  // (rows below, columns ahead, weight), as published.
  std::vector<std::array<int, 3>> shares;
};

const std::vector<KernelCase>& Kernels() {
  static const std::vector<KernelCase> kernels = {
      {dtFloydSteinberg, 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
      {dtStucki, 42, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4},
                      {1, 2, 2}, {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}},
      {dtSierra, 32, {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4},
                      {1, 2, 2}, {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}},
      {dtJarvisJudiceNinke, 48, {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7},
                                 {1, 1, 5}, {1, 2, 3}, {2, -2, 1}, {2, -1, 3}, {2, 0, 5},
                                 {2, 1, 3}, {2, 2, 1}}},
      {dtStevensonArce, 200, {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                              {2, -2, 12}, {2, 0, 26}, {2, 2, 12}, {3, -3, 5}, {3, -1, 12},
                              {3, 1, 12}, {3, 3, 5}}},
      {dtBurkes, 32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
  };
  return kernels;
}

}  // namespace

// One pixel with an error of divisor x k sends exactly weight x k to each
// kernel position; on a right-to-left row the kernel is mirrored. In a
// one-pixel-wide picture only the shares straight below arrive.
TEST(Dithering, EveryKernelSpreadsItsSharesMirroredOnRightToLeftRows) {
  for (const KernelCase& kernel : Kernels()) {
    const int k = 255 / kernel.divisor, error = k * kernel.divisor;
    for (int width : {1, 9}) {
      for (int sourceRow : {0, 1}) {  // row 0 runs left to right, row 1 right to left
        const int column = width / 2, direction = sourceRow == 0 ? 1 : -1;
        EchoLookup lookup;
        lookup.out[static_cast<size_t>(error)] = 0;
        Grid red(6, std::vector<int>(static_cast<size_t>(width), 0));
        red[static_cast<size_t>(sourceRow)][static_cast<size_t>(column)] = error;
        auto engine = CreateDitherEngine(kernel.kind, width, lookup);
        const Grid asked = AskedRed(*engine, lookup, red);

        Grid want = red;
        for (const auto& [row, ahead, weight] : kernel.shares) {
          const int x = column + ahead * direction;
          if (x >= 0 && x < width) want[static_cast<size_t>(sourceRow + row)][static_cast<size_t>(x)] = weight * k;
        }
        EXPECT_EQ(asked, want) << "kind " << int(kernel.kind) << " width " << width << " row "
                               << sourceRow;
      }
    }
  }
}

TEST(Dithering, FloydSteinbergGreyToTheWebSafeCube) {
  // Uniform (30, 30, 30) eight wide; index 43 is the grey (51, 51, 51).
  const std::vector<int> want[] = {{0, 0, 43, 0, 0, 43, 0, 0}, {43, 43, 0, 43, 43, 0, 43, 0}};
  const std::vector<Byte> row(8 * 3, 30);
  for (bool byRow : {false, true}) {
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer engine(8, lookup);
    for (const auto& wantRow : want) {
      std::vector<Byte> indices(8, 255);
      if (byRow) {
        engine.MapRow(row.data(), indices.data());
      } else {
        while (engine.CurrentColumn() >= 0 && engine.CurrentColumn() < 8) {
          const Integer x = engine.CurrentColumn();
          Byte r, g, b;
          indices[static_cast<size_t>(x)] = engine.MapPixel(30, 30, 30, r, g, b);
        }
      }
      EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), wantRow) << byRow;
      engine.AdvanceRow();
    }
  }
}

TEST(Dithering, CorrectionRoundsTowardZeroAndClampsBeforeMeasuringTheError) {
  // Floyd-Steinberg, the 7/16 share to the right: a pixel of 100 after a
  // pixel whose error is e is asked as 100 + (7e + 8) div 16.
  const std::pair<int, int> cases[] = {{-1, 100}, {-3, 100}, {-5, 99}, {3, 101}, {-24, 90}};
  for (auto [error, wantAsked] : cases) {
    EchoLookup lookup;
    lookup.out[50] = 50 - error;
    TFloydSteinbergDitherer engine(2, lookup);
    EXPECT_EQ(AskedRed(engine, lookup, {{50, 100}})[0][1], wantAsked) << error;
  }

  // 250 -> 204 leaves +46; the white after it is clamped to 255 and has no
  // error, so the 45 after that stays at level 0.
  TNetscapeColorLookup cube;
  TFloydSteinbergDitherer engine(3, cube);
  const std::vector<Byte> row = {250, 250, 250, 255, 255, 255, 45, 45, 45};
  std::vector<Byte> indices(3);
  engine.MapRow(row.data(), indices.data());
  EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), (std::vector<int>{172, 215, 0}));
}

TEST(Dithering, SkippedPixelTakesNoErrorAndKeepsColumnsInStep) {
  EchoLookup lookup;
  lookup.out[160] = 0;  // error 160 = 16 x 10
  TFloydSteinbergDitherer engine(4, lookup);
  Byte r, g, b;
  engine.MapPixel(160, 0, 0, r, g, b);
  engine.AdvanceColumn();  // column 1 is skipped; its 7/16 share is dropped
  engine.MapPixel(0, 0, 0, r, g, b);
  EXPECT_EQ(lookup.askedRed, 0);
  engine.MapPixel(0, 0, 0, r, g, b);
  engine.AdvanceRow();
  // The next row runs right to left and meets the shares at their columns.
  EXPECT_EQ(AskedRed(engine, lookup, {{0, 0, 0, 0}})[0], (std::vector<int>{50, 10, 0, 0}));
}

TEST(Dithering, ZeroWidthEngineMapsNothing) {
  TNetscapeColorLookup lookup;
  for (Byte kind = dtNearest; kind <= dtBurkes; ++kind) {
    auto engine = CreateDitherEngine(TDitherKind(kind), 0, lookup);
    for (int row = 0; row < 3; ++row) {
      engine->MapRow(nullptr, nullptr);
      engine->AdvanceRow();
    }
    EXPECT_FALSE(engine->CurrentColumn() >= 0 && engine->CurrentColumn() < engine->RowWidth());
  }
  EXPECT_THROW(CreateDitherEngine(TDitherKind(7), 4, lookup), GIFException);
}

// MapRow chooses its code per row by the lookup's class; it must give what
// MapPixel gives pixel by pixel through the virtual lookup.
TEST(Dithering, RowMappingEqualsPixelMapping) {
  const Integer width = 37, height = 9;
  std::vector<Byte> picture(static_cast<size_t>(width * height * 3));
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<Byte>((i * 97 + i / 7 * 13) % 256);
  std::vector<PALETTEENTRY> palette;
  for (int i = 0; i < 27; ++i)
    palette.push_back(PALETTEENTRY{Byte(i / 9 * 120), Byte(i / 3 % 3 * 120), Byte(i % 3 * 120), 0});

  for (Byte kind = dtNearest; kind <= dtBurkes; ++kind) {
    std::vector<Byte> byRow(static_cast<size_t>(width * height)), byPixel(byRow.size());
    {
      TFastColorLookup lookup(palette);
      auto engine = CreateDitherEngine(TDitherKind(kind), width, lookup);
      for (Integer y = 0; y < height; ++y) {
        engine->MapRow(&picture[static_cast<size_t>(y * width * 3)], &byRow[static_cast<size_t>(y * width)]);
        engine->AdvanceRow();
      }
    }
    {
      TFastColorLookup lookup(palette);
      TColorLookup& virtualLookup = lookup;
      auto engine = CreateDitherEngine(TDitherKind(kind), width, virtualLookup);
      for (Integer y = 0; y < height; ++y) {
        for (Integer x = engine->CurrentColumn(); x >= 0 && x < width; x = engine->CurrentColumn()) {
          const Byte* p = &picture[static_cast<size_t>((y * width + x) * 3)];
          Byte r, g, b;
          byPixel[static_cast<size_t>(y * width + x)] = engine->MapPixel(p[2], p[1], p[0], r, g, b);
        }
        engine->AdvanceRow();
      }
    }
    EXPECT_EQ(byRow, byPixel) << "kind " << int(kind);
  }
}
