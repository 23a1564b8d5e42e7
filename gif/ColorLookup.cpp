/*
 * Builds and lazily completes a table from 5-5-5 colour cells to palette indices. The constructors
 * cut their input to 256 entries and pass it to Build, which marks the cells empty with -1 and
 * enters the palette's own colours. MatchColor turns to Search when a cell still holds -1, and
 * Search stores its answer there.
 */
#include "gif/ColorLookup.h"

#include <algorithm>
#include <cstdlib>

TFastColorLookup::TFastColorLookup(HPALETTE palette) : TColorLookup(TLookupKind::lkFast, 0) {
  std::array<PALETTEENTRY, 256> read{};
  const UINT count = palette ? GetPaletteEntries(palette, 0, 256, read.data()) : 0;
  Build(std::span<const PALETTEENTRY>(read.data(), count));
}

TFastColorLookup::TFastColorLookup(std::span<const PALETTEENTRY> entries)
    : TColorLookup(TLookupKind::lkFast, 0) {
  Build(entries.first(std::min<size_t>(entries.size(), 256)));
}

void TFastColorLookup::Build(std::span<const PALETTEENTRY> entries) {
  colorCount_ = static_cast<Integer>(entries.size());
  std::copy(entries.begin(), entries.end(), entries_.begin());
  inverse_.fill(-1);
  // Among palette colours that share a cell, the lowest index owns it.
  for (Integer i = colorCount_ - 1; i >= 0; --i) {
    const PALETTEENTRY& e = entries_[static_cast<size_t>(i)];
    inverse_[static_cast<size_t>(Key(e.peRed, e.peGreen, e.peBlue))] = static_cast<std::int16_t>(i);
  }
}

Integer TFastColorLookup::Search(Byte red, Byte green, Byte blue) {
  // The start value exceeds the largest distance, 3 * 255 = 765, so entry 0 replaces it; an empty
  // palette yields index 0.
  Integer best = 0x30000, bestIndex = 0;
  for (Integer c = 0; c < colorCount_; ++c) {
    const PALETTEENTRY& e = entries_[static_cast<size_t>(c)];
    const Integer d = std::abs(e.peRed - red) + std::abs(e.peGreen - green) + std::abs(e.peBlue - blue);
    if (d < best) {
      best = d;
      bestIndex = c;
    }
  }
  inverse_[static_cast<size_t>(Key(red, green, blue))] = static_cast<std::int16_t>(bestIndex);
  return bestIndex;
}
