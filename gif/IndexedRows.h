// Rows of palette indices written as 32-bit colours (blue, green, red and a
// 0 byte) through a table of 256 colours, on the processor's widest path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

// A table of 256 colours, each red << 16 | green << 8 | blue, and the same
// colours as three planes of bytes, which the wide path looks up 64
// indices at a time.
struct TIndexColors {
  std::uint32_t colors[256];
  alignas(64) Byte blue[256];
  alignas(64) Byte green[256];
  alignas(64) Byte red[256];

  // Fills the planes from `colors`.
  void MakePlanes();
};

// Writes the `count` indices of `in` to `out` as their colours; pixels of
// the index `skip` (-1: none) keep what `out` holds.
void WriteIndexedRow(const Byte* in, std::uint32_t* out, std::size_t count, const TIndexColors& table,
                     Integer skip);

// The same, one pixel after another, on every processor: what the wide
// path must equal.
void WriteIndexedRowPlain(const Byte* in, std::uint32_t* out, std::size_t count, const TIndexColors& table,
                          Integer skip);

// True when WriteIndexedRow takes the wide path on this processor.
bool IndexedRowsAreWide();
