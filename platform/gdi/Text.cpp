// Text output with FreeType: faces found through fontconfig, glyphs drawn
// without blending.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/FontMatch.h"
#include "platform/gdi/GdiObjects.h"

namespace {
// Classic Windows names that fontconfig does not know.
// A face at one size, with its metrics in pixels.
struct Face {
  FT_Face face = nullptr;
  Integer ascent = 0, descent = 0, em = 0;
  Integer underline = 1, thickness = 1;  // below the baseline
  Integer average = 0, widest = 0;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Keeps opened faces for the life of the process. Loading a character overwrites the single glyph
// slot of its face, so callers hold the lock until they are done with the face, not just around
// Find.
class Fonts {
public:
  std::mutex lock;
  ~Fonts() {
    // Faces go before the library: FT_Done_FreeType would destroy them too, and ~Face would then
    // release them a second time.
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
  }
  // The face for a font; nullptr when none can be opened. Call with lock held.
  Face* Find(const LOGFONTA& font);

private:
  std::unique_ptr<Face> Open(const LOGFONTA& font);
  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<Face>> faces_;
};

Fonts& TheFonts() {
  static Fonts fonts;
  return fonts;
}

Face* Fonts::Find(const LOGFONTA& font) {
  if (!library_ && FT_Init_FreeType(&library_) != 0) return nullptr;
  // The \x01 keeps a name that ends in a digit apart from the height. Weights count only as bold
  // or not, so 400 and 500 share a face; underline and strikeout are left out because ExtTextOutA
  // draws them itself.
  const std::string key = std::string(font.lfFaceName) + '\x01' + std::to_string(font.lfHeight) +
                          (font.lfWeight >= 600 ? "b" : "") + (font.lfItalic ? "i" : "");
  auto it = faces_.find(key);
  // A failed Open is stored as nullptr as well, so a font that cannot be opened is searched for
  // only once.
  if (it == faces_.end()) it = faces_.emplace(key, Open(font)).first;
  return it->second.get();
}

std::unique_ptr<Face> Fonts::Open(const LOGFONTA& font) {
  std::string file;
  int index = 0;
  if (!MatchFontFile(font.lfFaceName, font.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR,
                     font.lfItalic != 0, file, index))
    return nullptr;
  auto face = std::make_unique<Face>();
  if (FT_New_Face(library_, file.c_str(), index, &face->face) != 0) face->face = nullptr;
  // Bitmap-only faces are refused because the sizes below are computed from font units. Returning
  // here destroys the Face, which closes what was opened.
  if (!face->face || !FT_IS_SCALABLE(face->face)) return nullptr;
  FT_Face f = face->face;
  // The cell is the font's Windows ascent and descent where it has them.
  Int64 cellAscent = f->ascender, cellDescent = -f->descender;
  // A usWinAscent of 0 counts as missing and leaves FreeType's own ascender and descender in
  // place.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
    cellAscent = os2->usWinAscent;
    cellDescent = os2->usWinDescent;
  }
  // Example: height 20 with 2048 units and a cell of 1854 + 434 = 2288 gives em = 20 * 2048 / 2288
  // = 17.9, so ascent 16 and descent 4 add up to 20 again. The minimum of 1 prevents a division by
  // zero.
  const Int64 units = f->units_per_EM, cell = std::max<Int64>(cellAscent + cellDescent, 1);
  const Integer height = font.lfHeight == 0 ? -13 : font.lfHeight;
  // Negative: the character (em) height; positive: the whole cell.
  const double em = height < 0 ? -height : double(height) * double(units) / double(cell);
  // The size is in 1/64 points, and at 72 dpi a point is one pixel: an em of 13 pixels is passed
  // as 832.
  if (FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) return nullptr;
  const double scale = em / double(units);
  face->em = Integer(std::lround(em));
  face->ascent = Integer(std::lround(double(cellAscent) * scale));
  face->descent = Integer(std::lround(double(cellDescent) * scale));
  // FreeType gives the underline position as negative below the baseline; the sign is turned so
  // that it can be added to y. At least 1 pixel keeps the line visible at small sizes.
  face->underline = std::max(1, Integer(std::lround(-double(f->underline_position) * scale)));
  face->thickness = std::max(1, Integer(std::lround(double(f->underline_thickness) * scale)));
  // The average is an estimate, half of the widest advance.
  face->average = std::max(1, Integer(std::lround(double(f->max_advance_width) * scale / 2)));
  face->widest = std::max(1, Integer(std::lround(double(f->max_advance_width) * scale)));
  return face;
}

// Text as code points: UTF-8, or Windows-1252 bytes where it is not valid
// UTF-8.
std::vector<char32_t> CodePoints(const char* text, Integer count) {
  const auto* s = reinterpret_cast<const Byte*>(text);
  std::vector<char32_t> points;
  bool valid = true;
  for (Integer i = 0; i < count && valid;) {
    const Byte b = s[i];
    // The count of continuation bytes that the lead byte announces; -1 for a byte that cannot
    // start a sequence.
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text makes the whole text invalid, before any byte past
    // count is read.
    if (extra < 0 || i + extra > count - 1) {
      valid = false;
      break;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes. C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    points.push_back(c);
    i += extra + 1;
  }
  if (valid) return points;
  static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  points.clear();
  // Only 0x80 to 0x9F need the table; the other byte values equal their code points. Decoding
  // starts again at the first byte, so one bad sequence turns the entire text into single-byte
  // characters.
  for (Integer i = 0; i < count; ++i) points.push_back(s[i] >= 0x80 && s[i] < 0xA0 ? kHigh[s[i] - 0x80] : s[i]);
  return points;
}

// Measuring and drawing share these flags, so the advances added up for alignment belong to the
// same monochrome glyphs that are drawn.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;

// Rounds 1/64 pixels to whole ones: 480 (7.5 pixels) gives (480 + 32) >> 6 = 8. Valid only right
// after a successful FT_Load_Char.
Integer Advance(FT_Face face) { return Integer((face->glyph->advance.x + 32) >> 6); }

// The advances of the characters.
std::vector<Integer> Advances(Face& f, const std::vector<char32_t>& points, const INT* spacing) {
  std::vector<Integer> advances;
  for (size_t i = 0; i < points.size(); ++i) {
    if (spacing) {
      advances.push_back(spacing[i]);
    } else {
      // A character that fails to load takes no room; ExtTextOutA skips it when drawing too.
      advances.push_back(FT_Load_Char(f.face, points[i], kLoadFlags) == 0 ? Advance(f.face) : 0);
    }
  }
  return advances;
}

// Answers a DC only together with a face, so callers need to test just the result. Call with the
// fonts' lock held, since it goes through Find.
GdiDC* TextDC(HDC handle, Face*& face) {
  GdiDC* dc = FindDC(handle);
  face = dc ? TheFonts().Find(dc->font->font) : nullptr;
  if (dc && !face) SetLastError(ERROR_INVALID_PARAMETER);
  return face ? dc : nullptr;
}

// Fills a rectangle with one pixel value, cut to a clip rectangle.
void FillValue(const Surface& s, TRect r, const TRect& clip, std::uint32_t value) {
  // Where the two rectangles do not meet, the cut one has its edges equal or reversed and the
  // loops below do nothing.
  r.Left = std::max(r.Left, clip.Left), r.Top = std::max(r.Top, clip.Top);
  r.Right = std::min(r.Right, clip.Right), r.Bottom = std::min(r.Bottom, clip.Bottom);
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) SetPixelValue(s, x, y, value);
}
}  // namespace

UINT SetTextAlign(HDC handle, UINT align) {
  GdiDC* dc = FindDC(handle);
  return dc ? std::exchange(dc->textAlign, align) : 0;
}

UINT GetTextAlign(HDC handle) {
  GdiDC* dc = FindDC(handle);
  return dc ? dc->textAlign : 0;
}

BOOL GetTextExtentPoint32A(HDC handle, const char* text, Integer count, TSize* size) {
  Fonts& fonts = TheFonts();
  std::lock_guard guard(fonts.lock);
  Face* face = nullptr;
  // A null text is accepted with count 0 and measures as width 0 at the full cell height.
  if (!TextDC(handle, face) || !size || count < 0 || (count > 0 && !text)) return FALSE;
  Integer width = 0;
  for (Integer a : Advances(*face, CodePoints(text, count), nullptr)) width += a;
  *size = TSize{width, face->ascent + face->descent};
  return TRUE;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* metrics) {
  Fonts& fonts = TheFonts();
  std::lock_guard guard(fonts.lock);
  Face* face = nullptr;
  GdiDC* dc = TextDC(handle, face);
  if (!dc || !metrics) return FALSE;
  const LOGFONTA& f = dc->font->font;
  *metrics = TEXTMETRICA{};
  metrics->tmHeight = face->ascent + face->descent;
  metrics->tmAscent = face->ascent;
  metrics->tmDescent = face->descent;
  // The part of the cell beyond the em: a cell of 20 with an em of 18 gives 2.
  metrics->tmInternalLeading = std::max(0, metrics->tmHeight - face->em);
  metrics->tmAveCharWidth = face->average;
  metrics->tmMaxCharWidth = face->widest;
  metrics->tmWeight = f.lfWeight ? f.lfWeight : FW_NORMAL;
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = ' ', metrics->tmLastChar = char(0xFF), metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmItalic = f.lfItalic, metrics->tmUnderlined = f.lfUnderline, metrics->tmStruckOut = f.lfStrikeOut;
  metrics->tmCharSet = f.lfCharSet;
  return TRUE;
}

BOOL ExtTextOutA(HDC handle, Integer x, Integer y, UINT options, const TRect* rect, const char* text,
                 Integer count, const INT* spacing) {
  Fonts& fonts = TheFonts();
  std::lock_guard guard(fonts.lock);
  Face* face = nullptr;
  GdiDC* dc = TextDC(handle, face);
  if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
  const std::vector<char32_t> points = CodePoints(text, count);
  // All advances are needed before the first glyph is drawn, as centred and right-aligned text
  // starts at a point that depends on the total width.
  const std::vector<Integer> advances = Advances(*face, points, spacing);
  Integer width = 0;
  for (Integer a : advances) width += a;
  if (dc->textAlign & TA_UPDATECP) x = dc->position.X, y = dc->position.Y;
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so each serves as a
  // mask and the result is compared as a whole instead of bit by bit.
  const UINT horizontal = dc->textAlign & TA_CENTER, vertical = dc->textAlign & TA_BASELINE;
  Integer left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
  const Integer baseline = vertical == TA_BASELINE ? y : vertical == TA_BOTTOM ? y - face->descent : y + face->ascent;
  // Moves the current position past the text, or leaves it in place for centred text. This comes
  // before the bitmap check, so it also happens on DCs where nothing is painted.
  if (dc->textAlign & TA_UPDATECP)
    dc->position.X = horizontal == TA_RIGHT ? x - width : horizontal == TA_CENTER ? x : x + width;

  GdiBitmap* b = dc->screen || !dc->bitmap || dc->bitmap->stock ? nullptr : dc->bitmap;
  if (!b) return TRUE;
  const Surface s = b->View();
  PixelCodec codec(s);
  const std::uint32_t ink = codec.Value(ColorRefToBgrx(dc->textColor));
  const std::uint32_t paper = codec.Value(ColorRefToBgrx(dc->bkColor));
  // The clip starts as the surface's bounds and only ever shrinks, which keeps the fills and glyph
  // pixels below inside the bitmap.
  TRect clip{0, 0, s.width, s.height};
  if (rect && (options & ETO_OPAQUE)) FillValue(s, *rect, clip, paper);
  if (rect && (options & ETO_CLIPPED)) {
    clip.Left = std::max(clip.Left, rect->Left), clip.Top = std::max(clip.Top, rect->Top);
    clip.Right = std::min(clip.Right, rect->Right), clip.Bottom = std::min(clip.Bottom, rect->Bottom);
  }
  const Integer top = baseline - face->ascent;
  // The background of the whole run is painted before any glyph, so that a glyph reaching into its
  // neighbour's cell is not erased.
  if (dc->bkMode == OPAQUE) FillValue(s, TRect{left, top, left + width, top + face->ascent + face->descent}, clip, paper);
  // The step in the loop header also runs on continue, so after the loop left is the right end of
  // the run, which the line drawing below relies on.
  for (size_t i = 0; i < points.size(); left += advances[i], ++i) {
    if (FT_Load_Char(face->face, points[i], kLoadFlags | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      // bitmap_top counts upwards from the baseline: with baseline 20 and bitmap_top 9, row 0
      // lands on y = 11.
      const Integer py = baseline - g->bitmap_top + Integer(row);
      if (py < clip.Top || py >= clip.Bottom) continue;
      const Byte* bits = bm.buffer + Int64(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        const Integer px = left + g->bitmap_left + Integer(col);
        // Monochrome rows hold 8 pixels per byte, leftmost in the highest bit: column 10 is bit 5
        // of byte 1. Other glyph bitmaps are read as one byte per pixel and cut at half intensity.
        const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col >> 3] >> (7 - (col & 7))) & 1 : bits[col] >= 128;
        if (on && px >= clip.Left && px < clip.Right) SetPixelValue(s, px, py, ink);
      }
    }
  }
  const LOGFONTA& f = dc->font->font;
  const Integer start = left - width;
  if (f.lfUnderline)
    FillValue(s, TRect{start, baseline + face->underline, left, baseline + face->underline + face->thickness}, clip, ink);
  if (f.lfStrikeOut) {
    // A third of the ascent above the baseline: 5 pixels for an ascent of 16.
    const Integer at = baseline - face->ascent / 3;
    FillValue(s, TRect{start, at, left, at + face->thickness}, clip, ink);
  }
  return TRUE;
}

BOOL TextOutA(HDC dc, Integer x, Integer y, const char* text, Integer count) {
  return ExtTextOutA(dc, x, y, 0, nullptr, text, count, nullptr);
}
