// Logical palettes, the fixed colour tables and nearest-colour matching.
#include <cstring>

#include "platform/gdi/GdiObjects.h"

// Supplies the fixed colour tables, matches colours to their nearest table entry and manages
// logical palettes. Palette entries and COLORREF values are turned into Bgrx before they are
// compared, so the matching code knows one layout only. The halftone and 16-colour tables are
// derived from these twenty colours on first use, and the halftone table in turn fills
// CreateHalftonePalette. Order matters here, because those tables and the stock default palette
// pick entries by position.
const std::array<PALETTEENTRY, 20> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

namespace {
// Red goes to the high byte and the flags are dropped: {192, 220, 192, 0} becomes 0xC0DCC0.
constexpr Bgrx EntryColor(const PALETTEENTRY& e) {
  return (Bgrx(e.peRed) << 16) | (Bgrx(e.peGreen) << 8) | e.peBlue;
}
}  // namespace

// Static colours 0..9 at 0..9 and 10..19 at 246..255, the 6 x 6 x 6 cube at
// 10 + 36r + 6g + b, and 20 greys evenly between black and white at 226..245.
const std::array<Bgrx, 256>& HalftoneColors() {
  static const std::array<Bgrx, 256> table = [] {
    std::array<Bgrx, 256> t{};
    for (int i = 0; i < 10; ++i) {
      t[i] = EntryColor(kStaticColors[i]);
      t[246 + i] = EntryColor(kStaticColors[10 + i]);
    }
    // Steps of 51 split 0..255 into six levels. For r = 1, g = 2, b = 3 the index is 10 + 36 + 12
    // + 3 = 61 and the colour 0x336699. The last cube entry is 225, just before the greys.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          t[10 + 36 * r + 6 * g + b] = (Bgrx(51 * r) << 16) | (Bgrx(51 * g) << 8) | Bgrx(51 * b);
    for (int i = 0; i < 20; ++i) {
      // Adding 10, about half of 21, rounds to nearest: the last grey is 5110 / 21 = 243, where
      // plain division would give 242.
      const Bgrx v = static_cast<Bgrx>((255 * (i + 1) + 10) / 21);
      t[226 + i] = (v << 16) | (v << 8) | v;
    }
    return t;
  }();
  return table;
}

const std::array<Bgrx, 16>& System16Colors() {
  static const std::array<Bgrx, 16> table = [] {
    std::array<Bgrx, 16> t{};
    for (int i = 0; i < 8; ++i) t[i] = EntryColor(kStaticColors[i]);
    // Skips static colours 8 to 11, so entry 8 is the darker grey, number 12 in the list.
    for (int i = 0; i < 8; ++i) t[8 + i] = EntryColor(kStaticColors[12 + i]);
    return t;
  }();
  return table;
}

// ---------------------------------------------------------------------------
// Nearest colour
// ---------------------------------------------------------------------------
ColorMatcher::ColorMatcher(const Bgrx* table, Integer count)
    : table_(table), count_(count < 0 ? 0 : (count > 256 ? 256 : count)) {}

// Uses the squared distance over the three channels, at most 3 * 255 * 255 = 195075, so an int is
// enough. On a tie the lowest index wins, and an empty table gives 0.
Integer NearestColorIndex(const Bgrx* table, Integer count, Bgrx color) {
  const int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  Integer best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (Integer i = 0; i < count; ++i) {
    const Bgrx e = table[i];
    const int dr = r - int((e >> 16) & 0xFF), dg = g - int((e >> 8) & 0xFF), db = b - int(e & 0xFF);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// Remembers results in 4096 slots picked by the top 12 bits of a multiplicative hash; a colliding
// colour overwrites the slot. Results are kept without looking at the table again, so its colours
// must not change during the matcher's life.
Byte ColorMatcher::Match(Bgrx color) {
  color &= 0xFFFFFF;
  const std::uint32_t slot = ((color * 2654435761u) >> 20) & 0xFFF;
  // Keys hold the colour plus 1, so black is stored as 1 and cannot match a key of 0.
  if (keys_[slot] == color + 1) return values_[slot];
  // The constructor limits the count to 256, so the index fits a Byte.
  const Byte index = static_cast<Byte>(NearestColorIndex(table_, count_, color));
  keys_[slot] = color + 1;
  values_[slot] = index;
  return index;
}

// ---------------------------------------------------------------------------
// Palette functions
// ---------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* description) {
  // 0x300 is the version Windows defines for LOGPALETTE.
  if (!description || description->palVersion != 0x300 || description->palNumEntries == 0 ||
      description->palNumEntries > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_unique<GdiPalette>();
  const PALETTEENTRY* entries = description->palPalEntry;
  palette->entries.assign(entries, entries + description->palNumEntries);
  return Register(std::move(palette));
}

HPALETTE CreateHalftonePalette(HDC) {
  auto palette = std::make_unique<GdiPalette>();
  palette->entries.resize(256);
  const auto& colors = HalftoneColors();
  for (int i = 0; i < 256; ++i) {
    const Bgrx c = colors[i];
    palette->entries[i] = PALETTEENTRY{Byte(c >> 16), Byte(c >> 8), Byte(c), 0};
  }
  return Register(std::move(palette));
}

// A null buffer asks for the number of entries. Otherwise the range is clipped: start 250 and
// count 10 on 256 entries copy 6.
UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* entries) {
  GdiPalette* palette = FindPalette(handle);
  if (!palette) return 0;
  const UINT size = static_cast<UINT>(palette->entries.size());
  if (!entries) return size;
  // Must precede the subtraction, which would wrap for a start past the end.
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::memcpy(entries, palette->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

UINT SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries) {
  GdiPalette* palette = FindPalette(handle);
  // Stock palettes are shared by every DC that starts with them, so they cannot be edited.
  if (!palette || !entries || palette->stock) return 0;
  const UINT size = static_cast<UINT>(palette->entries.size());
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::memcpy(palette->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
  GdiPalette* palette = FindPalette(handle);
  if (!palette) return CLR_INVALID;
  // The result is an index into the whole palette and may exceed 255, so this searches directly
  // instead of using ColorMatcher.
  std::vector<Bgrx> colors(palette->entries.size());
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = EntryColor(palette->entries[i]);
  return static_cast<UINT>(
      NearestColorIndex(colors.data(), static_cast<Integer>(colors.size()), ColorRefToBgrx(color)));
}

// ---------------------------------------------------------------------------
// System colours
// ---------------------------------------------------------------------------
COLORREF GetSysColor(Integer index) {
  // The position in this list is the system colour index, so rows must not be reordered.
  static constexpr COLORREF kColors[] = {
      RGB(212, 208, 200),  // scroll bar
      RGB(58, 110, 165),   // desktop
      RGB(10, 36, 106),    // active caption
      RGB(128, 128, 128),  // inactive caption
      RGB(212, 208, 200),  // menu
      RGB(255, 255, 255),  // window
      RGB(0, 0, 0),        // window frame
      RGB(0, 0, 0),        // menu text
      RGB(0, 0, 0),        // window text
      RGB(255, 255, 255),  // caption text
      RGB(212, 208, 200),  // active border
      RGB(212, 208, 200),  // inactive border
      RGB(128, 128, 128),  // application work space
      RGB(10, 36, 106),    // highlight
      RGB(255, 255, 255),  // highlight text
      RGB(212, 208, 200),  // button face
      RGB(128, 128, 128),  // button shadow
      RGB(128, 128, 128),  // grey text
      RGB(0, 0, 0),        // button text
      RGB(212, 208, 200),  // inactive caption text
      RGB(255, 255, 255),  // button highlight
      RGB(64, 64, 64),     // 3-D dark shadow
      RGB(212, 208, 200),  // 3-D light
      RGB(0, 0, 0),        // tooltip text
      RGB(255, 255, 225),  // tooltip background
  };
  // An index out of range gives 0, the same value as black.
  if (index < 0 || index >= static_cast<Integer>(std::size(kColors))) return 0;
  return kColors[index];
}
