// Text output of metafile playback: FreeType glyphs of the installed face
// that fontconfig finds closest to the record's font, aliased so that only
// the text colour is painted.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/MetafileRaster.h"

struct TMetafileFont {
  std::string Face;
  double Height = 0;  // pixels: below 0 the em height, above 0 the cell height, 0 default
  Integer Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  double Escapement = 0;  // degrees, counter-clockwise on the surface
};

// Text alignment flags of the device context.
inline constexpr Integer kTextAlignRight = 2;
inline constexpr Integer kTextAlignCenter = 6;
inline constexpr Integer kTextAlignBottom = 8;
inline constexpr Integer kTextAlignBaseline = 24;

struct TMetafileTextRun {
  std::u32string Text;
  std::vector<double> Advances;  // per character, in pixels; empty: the font's own
  TRasterPoint Origin;           // the reference point
  Integer Align = 0;             // TA_ flags (horizontal and vertical)
  TRasterColor Color = 0;
  bool Opaque = false;  // fill the text's box in the mix's background colour first
};

// Draws a run and answers its advance along the baseline, in pixels.
double DrawMetafileText(TMetafileRaster& raster, const TMetafileFont& font,
                        const TMetafileTextRun& run, const TRasterMix& mix);

// Windows-1252 bytes and UTF-16 code units as characters.
std::u32string DecodeAnsiText(const Byte* bytes, size_t count);
std::u32string DecodeUtf16Text(const Byte* bytes, size_t units);
std::string EncodeUtf8(const std::u32string& text);
