#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

#include "gif/IndexedRows.h"

namespace {

// A table of 256 different colours with the 0 top byte the writers keep.
TIndexColors RandomTable(std::mt19937& random) {
  TIndexColors table{};
  for (std::uint32_t& c : table.colors) c = random() & 0xFFFFFF;
  table.MakePlanes();
  return table;
}

}  // namespace

// Every length around the plain loop's groups of 8 indices and the wide
// path's of 32 and 64, every kind of transparent index, blocks of one, three
// and nine rows, with their indices apart or one row after another (which
// short rows take together), that start off any alignment and go down or
// up: each pixel gets its colour or, for the transparent index, keeps what
// was there, and nothing beside the rows is touched, on whichever path the
// processor takes and on the plain one. The indices lie in a buffer of
// exactly the block's extent, so that a read beyond it shows under the
// address sanitizer.
TEST(IndexedRows, EachIndexGetsItsColourAndTheTransparentOneKeepsThePixel) {
  std::mt19937 random(7);
  const TIndexColors table = RandomTable(random);
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 10, 15, 16, 17, 24, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 1000};
  const Integer skips[] = {-1, 0, 128, 255};
  constexpr std::uint32_t kBefore = 0xA5A5A5A5;
  for (const bool chosen : {true, false}) {
    for (const std::size_t kRows : {1, 3, 9})
    for (const std::size_t gap : {0, 5})
    for (std::size_t length : lengths) {
      for (Integer skip : skips) {
        for (std::size_t shift : {0, 1, 3}) {
          for (const bool upwards : {false, true}) {
            const std::size_t inStep = length + gap, outStep = length + shift + 16;  // in bytes, in pixels
            std::vector<Byte> in((kRows - 1) * inStep + length + shift);
            for (Byte& b : in) b = Byte(random());
            // Runs of the transparent index and single ones among the rest.
            if (skip >= 0)
              for (std::size_t i = 0; i < in.size(); ++i)
                if (random() % 3 == 0 || (i / 64) % 4 == 2) in[i] = Byte(skip);
            std::vector<std::uint32_t> out(kRows * outStep, kBefore);
            TIndexedBlock block;
            block.in = in.data() + shift;
            block.inStep = inStep;
            const std::size_t firstRow = upwards ? kRows - 1 : 0;
            block.out = reinterpret_cast<Byte*>(out.data() + firstRow * outStep + shift);
            block.outStep = (upwards ? -1 : 1) * std::ptrdiff_t(outStep * 4);
            block.count = length;
            block.rows = kRows;
            if (chosen)
              WriteIndexedRows(block, table, skip);
            else
              WriteIndexedRowsPlain(block, table, skip);
            for (std::size_t i = 0; i < out.size(); ++i) {
              const std::size_t row = i / outStep, x = i % outStep;
              const std::size_t blockRow = upwards ? kRows - 1 - row : row;
              std::uint32_t want = kBefore;
              if (x >= shift && x < shift + length) {
                const Byte index = block.in[blockRow * inStep + (x - shift)];
                if (Integer(index) != skip) want = table.colors[index];
              }
              ASSERT_EQ(out[i], want) << (chosen ? "chosen" : "plain") << " path, length " << length << ", skip "
                                      << skip << ", shift " << shift << (upwards ? ", upwards" : "") << ", rows "
                                      << kRows << ", gap " << gap << ", row " << row << ", pixel " << x;
            }
          }
        }
      }
    }
  }
  if (!IndexedRowsAreWide()) std::cout << "this processor has no wide path: both runs were the plain one\n";
}
