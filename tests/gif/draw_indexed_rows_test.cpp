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

// Every length around the 64-index groups, every kind of transparent
// index, rows that start off any alignment: each pixel gets its colour or,
// for the transparent index, keeps what was there, and nothing beyond the
// row is touched, on whichever path the processor takes and on the plain
// one.
TEST(IndexedRows, EachIndexGetsItsColourAndTheTransparentOneKeepsThePixel) {
  std::mt19937 random(7);
  const TIndexColors table = RandomTable(random);
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 1000};
  const Integer skips[] = {-1, 0, 128, 255};
  constexpr std::uint32_t kBefore = 0xA5A5A5A5;
  for (const bool wide : {true, false}) {
    for (std::size_t length : lengths) {
      for (Integer skip : skips) {
        for (std::size_t shift : {0, 1, 3}) {
          std::vector<Byte> in(length + shift + 64);
          for (Byte& b : in) b = Byte(random());
          // Runs of the transparent index and single ones among the rest.
          if (skip >= 0)
            for (std::size_t i = 0; i < in.size(); ++i)
              if (random() % 3 == 0 || (i / 64) % 4 == 2) in[i] = Byte(skip);
          std::vector<std::uint32_t> out(length + shift + 16, kBefore);
          const Byte* from = in.data() + shift;
          std::uint32_t* to = out.data() + shift;
          if (wide)
            WriteIndexedRow(from, to, length, table, skip);
          else
            WriteIndexedRowPlain(from, to, length, table, skip);
          for (std::size_t i = 0; i < out.size(); ++i) {
            const bool inRow = i >= shift && i < shift + length;
            const std::uint32_t want =
                inRow && Integer(from[i - shift]) != skip ? table.colors[from[i - shift]] : kBefore;
            ASSERT_EQ(out[i], want) << (wide ? "chosen" : "plain") << " path, length " << length << ", skip "
                                    << skip << ", shift " << shift << ", pixel " << i;
          }
        }
      }
    }
  }
  if (!IndexedRowsAreWide()) std::cout << "this processor has no wide path: both runs were the plain one\n";
}
