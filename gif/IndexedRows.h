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

// A block of `rows` rows of `count` indices each, `inStep` bytes apart,
// onto rows of 32-bit pixels `outStep` bytes apart (negative: upwards).
struct TIndexedBlock {
  const Byte* in = nullptr;
  std::size_t inStep = 0;
  Byte* out = nullptr;
  std::ptrdiff_t outStep = 0;
  std::size_t count = 0;
  std::size_t rows = 0;
};

// Writes the block's indices as their colours; pixels of the index `skip`
// (-1: none) keep what the rows hold.
void WriteIndexedRows(const TIndexedBlock& block, const TIndexColors& table, Integer skip);

// The same, one pixel after another, on every processor: what the wide
// path must equal.
void WriteIndexedRowsPlain(const TIndexedBlock& block, const TIndexColors& table, Integer skip);

// True when WriteIndexedRows takes the wide path on this processor.
bool IndexedRowsAreWide();
