// Colour lookups: which entry of a palette stands for a 24-bit colour, and
// what colour that entry really has.
#pragma once

#include <array>
#include <span>

#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"

// The concrete lookup behind a TColorLookup; the row loops of the dithering
// engines choose their code once per row by it instead of calling the
// virtual MatchColor for every pixel. lkOther is any other subclass, which
// they call through MatchColor.
enum class TLookupKind : Byte { lkFast, lkNetscape, lkGrayScale, lkMonochrome, lkOther };

class TColorLookup {
public:
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  // The index chosen for (red, green, blue); the entry's own components go
  // to the out parameters.
  virtual Byte MatchColor(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                          Byte& outBlue) = 0;

  // Number of palette colours the lookup can answer.
  Integer ColorCount() const { return colorCount_; }
  TLookupKind Kind() const { return kind_; }

protected:
  explicit TColorLookup(Integer colorCount) : TColorLookup(TLookupKind::lkOther, colorCount) {}

  Integer colorCount_;

private:
  friend class TFastColorLookup;
  friend class TNetscapeColorLookup;
  friend class TGrayScaleLookup;
  friend class TMonochromeLookup;
  TColorLookup(TLookupKind kind, Integer colorCount) : colorCount_(colorCount), kind_(kind) {}

  TLookupKind kind_;
};

// Any palette of up to 256 colours: nearest colour by the sum of the absolute
// component differences, cached in an inverse table over 5-5-5 colour keys.
// The first query that reaches a cell no palette colour occupies decides the
// answer for the whole cell, so answers depend on the order of the queries.
class TFastColorLookup final : public TColorLookup {
public:
  // Copies up to 256 entries of the palette; none or an unreadable one gives
  // ColorCount 0. The palette is not owned.
  explicit TFastColorLookup(HPALETTE palette);
  explicit TFastColorLookup(std::span<const PALETTEENTRY> entries);

  static Integer Key(Byte red, Byte green, Byte blue) {
    return (red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10);
  }

  Byte MatchColor(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                  Byte& outBlue) override {
    Integer index = inverse_[static_cast<size_t>(Key(red, green, blue))];
    if (index < 0) index = Search(red, green, blue);
    const PALETTEENTRY& e = entries_[static_cast<size_t>(index)];
    outRed = e.peRed;
    outGreen = e.peGreen;
    outBlue = e.peBlue;
    return static_cast<Byte>(index);
  }

private:
  void Build(std::span<const PALETTEENTRY> entries);
  // Nearest entry (lowest index on ties), remembered for the query's cell.
  Integer Search(Byte red, Byte green, Byte blue);

  std::array<PALETTEENTRY, 256> entries_{};
  std::array<std::int16_t, 32768> inverse_;
};

// The 216-colour web-safe cube (index 36r + 6g + b, levels 0, 51, ..., 255),
// by arithmetic: a component goes up a level only within 3 of it.
class TNetscapeColorLookup final : public TColorLookup {
public:
  explicit TNetscapeColorLookup(HPALETTE = nullptr) : TColorLookup(TLookupKind::lkNetscape, 216) {}

  static Byte Level(Byte c) { return static_cast<Byte>((c + 3) / 51); }

  Byte MatchColor(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                  Byte& outBlue) override {
    const Byte r = Level(red), g = Level(green), b = Level(blue);
    outRed = static_cast<Byte>(r * 51);
    outGreen = static_cast<Byte>(g * 51);
    outBlue = static_cast<Byte>(b * 51);
    return static_cast<Byte>(36 * r + 6 * g + b);
  }
};

// The 256 greys (entry i = (i, i, i)), by luminance.
class TGrayScaleLookup final : public TColorLookup {
public:
  explicit TGrayScaleLookup(HPALETTE = nullptr) : TColorLookup(TLookupKind::lkGrayScale, 256) {}

  Byte MatchColor(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                  Byte& outBlue) override {
    const Byte y = static_cast<Byte>((77 * red + 150 * green + 29 * blue) >> 8);
    outRed = outGreen = outBlue = y;
    return y;
  }
};

// Black (0) and white (1), by a luminance threshold.
class TMonochromeLookup final : public TColorLookup {
public:
  explicit TMonochromeLookup(HPALETTE = nullptr) : TColorLookup(TLookupKind::lkMonochrome, 2) {}

  Byte MatchColor(Byte red, Byte green, Byte blue, Byte& outRed, Byte& outGreen,
                  Byte& outBlue) override {
    const bool white = 77 * red + 150 * green + 29 * blue > 32512;
    outRed = outGreen = outBlue = white ? 255 : 0;
    return white ? 1 : 0;
  }
};

// Calls f with the lookup as its concrete class, so that f's per-pixel calls
// of MatchColor are direct.
template <class F>
void VisitLookup(TColorLookup& lookup, F&& f) {
  switch (lookup.Kind()) {
    case TLookupKind::lkFast: f(static_cast<TFastColorLookup&>(lookup)); return;
    case TLookupKind::lkNetscape: f(static_cast<TNetscapeColorLookup&>(lookup)); return;
    case TLookupKind::lkGrayScale: f(static_cast<TGrayScaleLookup&>(lookup)); return;
    case TLookupKind::lkMonochrome: f(static_cast<TMonochromeLookup&>(lookup)); return;
    case TLookupKind::lkOther: f(lookup); return;
  }
}
