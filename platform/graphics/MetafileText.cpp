/*
 * Draws text runs with FreeType glyphs and turns record text into Unicode. DrawMetafileText takes
 * a face from a process-wide cache, derives the size and measures the run. It then places the
 * baseline by the alignment and paints background, glyphs and lines in that order. Positions are
 * computed as distances along and down from the baseline, which makes the bands follow the
 * escapement. The cache's lock is held for the whole call, because size, transform and glyph slot
 * are state of the shared face.
 */
#include "platform/graphics/MetafileText.h"

#include "platform/gdi/FontMatch.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace {

// One FreeType library and the faces opened so far, shared by all playback.
class TFaceCache {
public:
  // faces_ holds each open face once, while byFont_ may point to the same face several times, so
  // only faces_ is released. The faces go before the library they belong to.
  ~TFaceCache() {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
  }
  std::mutex Lock;

  // The face closest to the font; nullptr when none can be opened.
  FT_Face Find(const TMetafileFont& font) {
    // The caller must hold Lock, both here and for as long as it uses the face returned.
    if (!library_ && FT_Init_FreeType(&library_) != 0) return nullptr;
    // The separator keeps a name that ends in digits apart from the weight. Height is left out of
    // the key, since the size is set anew for each run.
    const std::string key = font.Face + '\x01' + std::to_string(font.Weight) + (font.Italic ? "i" : "");
    if (auto it = byFont_.find(key); it != byFont_.end()) return it->second;
    FT_Face face = Open(font);
    if (byFont_.size() >= 1024) byFont_.clear();  // faces stay open in faces_
    // A nullptr is stored as well, so a font that cannot be opened is not searched for again until
    // the map is cleared.
    byFont_[key] = face;
    return face;
  }

private:
  FT_Face Open(const TMetafileFont& font) {
    std::string file;
    int index = 0;
    if (!MatchFontFile(font.Face, FcWeightFromOpenType(std::clamp(font.Weight, 1, 1000)), font.Italic,
                       file, index))
      return nullptr;
    FT_Face face = nullptr;
    // Different descriptions can match the same file and index; this second key lets them share
    // one face.
    const std::string key = file + '#' + std::to_string(index);
    if (auto it = faces_.find(key); it != faces_.end()) {
      face = it->second;
    } else if (FT_New_Face(library_, file.c_str(), index, &face) == 0) {
      faces_[key] = face;
    } else {
      face = nullptr;
    }
    return face;
  }

  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;   // by file and index
  std::map<std::string, FT_Face> byFont_;  // by font description
};

TFaceCache& Faces() {
  static TFaceCache cache;
  return cache;
}

// Windows-1252 characters of the bytes 0x80 .. 0x9F.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

}  // namespace

// Bytes outside 0x80 .. 0x9F equal their code points. Within the range 0x80 becomes 0x20AC, while
// a byte without a character, such as 0x81, keeps its value.
std::u32string DecodeAnsiText(const Byte* bytes, size_t count) {
  std::u32string s;
  s.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Byte b = bytes[i];
    s.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t(b));
  }
  return s;
}

// Reads 2 * units bytes, low byte first. The pair D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200
// = 0x1F600. A surrogate without its partner is kept as it is.
std::u32string DecodeUtf16Text(const Byte* bytes, size_t units) {
  std::u32string s;
  s.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    char32_t u = char32_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      const char32_t v = char32_t(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
      if (v >= 0xDC00 && v < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        ++i;
      }
    }
    s.push_back(u);
  }
  return s;
}

// The lead byte tells the length and each further byte carries 6 bits: 0x20AC becomes E2 82 AC.
std::string EncodeUtf8(const std::u32string& text) {
  std::string s;
  for (char32_t c : text) {
    if (c < 0x80) {
      s += char(c);
    } else if (c < 0x800) {
      s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
    } else {
      s += char(0xF0 | (c >> 18)), s += char(0x80 | ((c >> 12) & 0x3F));
      s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// Returns the run's length in pixels along the baseline, or 0 when the text is empty or no face
// can be opened or sized.
double DrawMetafileText(TMetafileRaster& raster, const TMetafileFont& font,
                        const TMetafileTextRun& run, const TRasterMix& mix) {
  if (run.Text.empty()) return 0;
  TFaceCache& cache = Faces();
  std::lock_guard guard(cache.Lock);
  FT_Face face = cache.Find(font);
  if (!face) return 0;

  // The cell is the font's Windows ascent and descent where it has them.
  double cellAscent = face->ascender, cellDescent = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
    cellAscent = os2->usWinAscent;
    cellDescent = os2->usWinDescent;
  }
  // Size: an em height, or a cell height to fit.
  double em = std::abs(font.Height);
  // A positive height is that of the whole cell, a negative one that of the em. With 1000 units
  // per em, ascent 900 and descent 300, a height of 24 gives an em of 24 * 1000 / 1200 = 20, hence
  // an ascent of 18 and a descent of 6.
  if (font.Height > 0 && face->units_per_EM > 0 && cellAscent + cellDescent > 0)
    em = font.Height * face->units_per_EM / (cellAscent + cellDescent);
  // NaN has to be caught before the clamp, which would let it through to lround.
  if (std::isnan(em) || em == 0) em = 13;
  em = std::clamp(em, 1.0, 4096.0);
  // At 72 dpi a point is a pixel, so the em in 1/64 points is also the em in 1/64 pixels.
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) return 0;
  const double unit = face->units_per_EM > 0 ? em / face->units_per_EM : 0;
  const double ascent = cellAscent * unit, descent = cellDescent * unit;

  // Advances first: alignment needs the whole run's length.
  FT_Set_Transform(face, nullptr, nullptr);
  std::vector<double> advances(run.Text.size());
  double total = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    // Advances given with the run take precedence, and a list shorter than the text is completed
    // from the font. A character that fails to load counts as 0 wide.
    if (i < run.Advances.size()) {
      advances[i] = run.Advances[i];
    } else if (FT_Load_Char(face, run.Text[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
      advances[i] = face->glyph->advance.x / 64.0;
    }
    total += advances[i];
  }

  const double angle = font.Escapement * std::numbers::pi / 180;
  // y grows downwards, hence the minus sign. At 90 degrees the baseline runs straight up (0, -1),
  // and down from it points right (1, 0).
  const double dx = std::cos(angle), dy = -std::sin(angle);  // along the baseline
  const double nx = -dy, ny = dx;                             // down from the baseline
  double along = 0, down = 0;
  // The right and bottom tests accept any shared bit, so the full matches for centre and baseline
  // must come first. With a length of 100 and an ascent of 18, level text aligned right and top at
  // (200, 50) gets its baseline start at (100, 68).
  if ((run.Align & kTextAlignCenter) == kTextAlignCenter) along = -total / 2;
  else if (run.Align & kTextAlignRight) along = -total;
  if ((run.Align & kTextAlignBaseline) == kTextAlignBaseline) down = 0;
  else if (run.Align & kTextAlignBottom) down = -descent;
  else down = ascent;
  const TRasterPoint base{run.Origin.X + along * dx + down * nx, run.Origin.Y + along * dy + down * ny};
  auto at = [&](double a, double d) {
    return TRasterPoint{base.X + a * dx + d * nx, base.Y + a * dy + d * ny};
  };

  TRasterMix copy = mix;
  copy.Rop2 = 13;  // text is painted, not mixed
  auto band = [&](double from, double to, TRasterColor color) {
    TRasterBrush brush;
    brush.Color = color;
    raster.FillFigures({{at(0, from), at(total, from), at(total, to), at(0, to)}}, false, brush, copy);
  };
  // Painted before the glyphs, which it would otherwise cover.
  if (run.Opaque) band(-ascent, descent, mix.BkColor);

  FT_Matrix matrix{FT_Fixed(std::lround(dx * 65536)), FT_Fixed(std::lround(-dy * 65536)),
                   FT_Fixed(std::lround(-dy * 65536)), FT_Fixed(std::lround(dx * 65536))};
  FT_Set_Transform(face, &matrix, nullptr);
  TRasterBrush ink;
  ink.Color = run.Color;
  double pen = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    const TRasterPoint o = at(pen, 0);
    // The pen moves on before anything can skip the glyph, so a blank or failed one still takes up
    // its space.
    pen += advances[i];
    if (FT_Load_Char(face, run.Text[i], FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
      continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) continue;
    const Integer left = Integer(std::lround(RasterClamp(o.X))) + g->bitmap_left;
    // bitmap_top counts upwards from the baseline, so it is subtracted.
    const Integer top = Integer(std::lround(RasterClamp(o.Y))) - g->bitmap_top;
    // Only the part on the surface is looked at and painted.
    const Integer x0 = std::max(0, left), y0 = std::max(0, top);
    // The right and bottom edges are added up in 64 bits, so a glyph far outside the surface
    // cannot overflow them.
    const Integer x1 = std::min<Int64>(raster.Width(), Int64(left) + bm.width);
    const Integer y1 = std::min<Int64>(raster.Height(), Int64(top) + bm.rows);
    if (x1 <= x0 || y1 <= y0) continue;
    TRasterCoverage on(x0, y0, x1 - x0, y1 - y0);
    for (Integer y = y0; y < y1; ++y) {
      const unsigned char* row = bm.buffer + Int64(y - top) * bm.pitch;
      for (Integer x = x0; x < x1; ++x) {
        const Integer col = x - left;
        // The leftmost pixel is the highest bit: column 10 is in byte 1 under the mask 0x80 >> 2 =
        // 0x20.
        if (row[col >> 3] & (0x80 >> (col & 7))) on.Mark(x, y, 1);
      }
    }
    raster.PaintCoverage(on, ink, copy);
  }
  // The face stays in the cache after this call, so the transform is taken off again.
  FT_Set_Transform(face, nullptr, nullptr);

  // With an em of 28 the lines are 2 pixels thick, and the underline runs from 2.8 to 4.8 below
  // the baseline. The strike-out line has its lower edge a third of the ascent above the baseline.
  const double thickness = std::max(1.0, em / 14);
  if (font.Underline) band(em / 10, em / 10 + thickness, run.Color);
  if (font.StrikeOut) band(-ascent / 3 - thickness, -ascent / 3, run.Color);
  return total;
}
