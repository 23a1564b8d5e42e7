// Frame drawing: one frame on a canvas, placed in proportion to the logical
// screen or tiled, opaque or transparent through its mask.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "gif/GIFColorMap.h"
#include "gif/GIFDIB.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "gif/IndexedRows.h"
#include "platform/graphics/MemoryDC.h"

namespace {

// Runs the clean-up when the scope ends, however it ends.
template <class F>
class Finally {
public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { f_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

private:
  F f_;
};

// A bitmap deleted when the scope ends.
struct OwnedBitmap {
  HBITMAP handle;
  explicit OwnedBitmap(HBITMAP made) : handle(CheckGDIHandle(made)) {}
  ~OwnedBitmap() { DeleteObject(handle); }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

// The rows of the bitmap selected into a DC, when it is a DIB section of
// 32 bits in the plain layout (blue, green, red, unused byte): the layout
// into which a frame's indices go through a table of 32-bit colours.
using WordRows = SectionRows;

bool WordRowsOf(HDC dc, WordRows& rows) {
  if (!SelectedSectionRows(dc, rows) || rows.top == nullptr) return false;
  const DWORD* masks = rows.masks;
  const bool plain = rows.compression == BI_RGB ||
                     (rows.compression == BI_BITFIELDS && masks[0] == 0xFF0000 && masks[1] == 0xFF00 &&
                      masks[2] == 0xFF);
  return rows.bitCount == 32 && plain && rows.width > 0 && rows.height > 0;
}

// A table of 32-bit colours made from colour entries of `Step` bytes (red,
// green, blue first), black beyond them. The last table made on a thread is
// kept with the entries it was made from, so the frames of one table, and
// frames whose tables are alike, make it once. Entries of a colour table
// come with its ColorsVersion (others with 0): while that stays, they need
// no comparing.
template <size_t Step>
const TIndexColors& ColorsOf(const Byte* entries, Integer count, std::uint64_t version = 0) {
  struct Kept {
    size_t step = 0;
    size_t size = 0;
    std::uint64_t version = 0;
    Byte entries[4 * 256];
    TIndexColors table;
  };
  thread_local Kept kept;
  count = std::clamp<Integer>(count, 0, 256);
  const size_t size = size_t(count) * Step;
  if (kept.step == Step && kept.size == size) {
    if (version != 0 && kept.version == version) return kept.table;
    if (std::memcmp(kept.entries, entries, size) == 0) {
      kept.version = version;
      return kept.table;
    }
  }
  std::uint32_t* colors = kept.table.colors;
  for (Integer i = 0; i < count; ++i) {
    const Byte* e = entries + Step * size_t(i);
    colors[i] = std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
  }
  std::fill(colors + count, colors + 256, 0u);
  kept.table.MakePlanes();
  std::memcpy(kept.entries, entries, size);
  kept.step = Step;
  kept.size = size;
  kept.version = version;
  return kept.table;
}

// The 32-bit colours in which the frame's bitmap would show each index: the
// entries of CurrentPalette, black beyond them. Colours that the palette
// would be made from now are read from their table without making it.
const TIndexColors& ShownColors(TGIFSubImage& frame) {
  if (frame.OwnPalette == nullptr) {
    const TGIFColorMap* table =
        frame.LocalTable->UsedEntries() > 0 ? frame.LocalTable.get() : frame.Image()->PaletteTable();
    if (table != nullptr) return ColorsOf<3>(table->RGBEntries(), table->UsedEntries(), table->ColorsVersion());
  }
  PALETTEENTRY entries[256];
  const HPALETTE palette = frame.CurrentPalette();
  const UINT count = palette != nullptr ? GetPaletteEntries(palette, 0, 256, entries) : 0;
  static_assert(sizeof(PALETTEENTRY) == 4);
  return ColorsOf<4>(reinterpret_cast<const Byte*>(entries), Integer(std::min<UINT>(count, 256)));
}

// Writes the frame's rows at (left, top) of the surface, clipped to it,
// each index through the colour table; pixels of the transparent index
// (-1: none) keep what the surface holds.
void ComposeRows(TGIFSubImage& frame, const WordRows& rows, Int64 left, Int64 top, const TIndexColors& colors,
                 Integer transparent) {
  const Int64 x0 = std::max<Int64>(left, 0), x1 = std::min<Int64>(left + frame.Width(), rows.width);
  const Int64 y0 = std::max<Int64>(top, 0), y1 = std::min<Int64>(top + frame.Height(), rows.height);
  if (x0 >= x1 || y0 >= y1) return;
  TIndexedBlock block;
  block.in = frame.ReadRow(Integer(y0 - top)) + (x0 - left);
  block.inStep = size_t(frame.Width());
  block.out = rows.top + y0 * rows.step + x0 * Int64(sizeof(std::uint32_t));
  block.outStep = rows.step;
  block.count = size_t(x1 - x0);
  block.rows = size_t(y1 - y0);
  WriteIndexedRows(block, colors, transparent);
}

// Calls at(left, top) for each tile of the frame in `rect`: at the frame's
// place, a logical screen apart, while they start inside the rectangle. A
// screen of width or height 0 gives one column or row of tiles.
template <typename At>
void EachTile(TGIFSubImage& frame, const TRect& rect, At&& at) {
  const Int64 stepX = frame.Image()->GetWidth(), stepY = frame.Image()->GetHeight();
  for (Int64 left = Int64(rect.Left) + frame.Left(); left < rect.Right; left += stepX) {
    for (Int64 top = Int64(rect.Top) + frame.Top(); top < rect.Bottom; top += stepY) {
      at(left, top);
      if (stepY <= 0) break;
    }
    if (stepX <= 0) break;
  }
}

}  // namespace

bool TGIFSubImage::DrawsFromIndices() {
  // A cached bitmap may have been drawn on; dithering and a palette change
  // (which the rendering reports) need the rendering itself. Progress is
  // reported by the making of a bitmap, which drawing from the indices
  // does not do: a progress handler hears nothing of it.
  TGIFImage* image = Image();
  return CachedBitmap == nullptr && !IsEmptyFrame() && !image->WantsDither() && !image->PaletteModified;
}

namespace {

// The rows into which PaintStretched of the frame into `rect` writes its
// indices straight, if it does.
bool RowsTakingIndices(TGIFSubImage& frame, TCanvas& canvas, const TRect& rect, bool tile, WordRows& rows) {
  if (!frame.DrawsFromIndices() || canvas.CopyMode() != cmSrcCopy) return false;
  if (!tile && (rect.Width() != frame.Width() || rect.Height() != frame.Height())) return false;
  return WordRowsOf(canvas.Handle(), rows);
}

}  // namespace

bool TGIFSubImage::ComposesOn(TCanvas& canvas, const TRect& target, bool tile) {
  WordRows rows;
  return RowsTakingIndices(*this, canvas, tile ? target : ScaledBounds(target), tile, rows);
}

bool TGIFSubImage::ComposeOn(TCanvas& canvas, const TRect& rect, bool transparent, bool tile) {
  WordRows rows;
  if (!RowsTakingIndices(*this, canvas, rect, tile, rows)) return false;
  const TIndexColors& colors = ShownColors(*this);
  // A frame that reads as transparent without a control extension has no
  // transparent index.
  const Integer skip = transparent && TransparencyOn && ControlExtension != nullptr
                           ? ControlExtension->QueryTransparentIndex()
                           : -1;
  canvas.Changing();
  if (tile) {
    EachTile(*this, rect, [&](Int64 left, Int64 top) { ComposeRows(*this, rows, left, top, colors, skip); });
  } else {
    ComposeRows(*this, rows, rect.Left, rect.Top, colors, skip);
  }
  canvas.Changed();
  return true;
}

TRect TGIFSubImage::ScaledBounds(const TRect& target) {
  const Integer w = target.Width(), h = target.Height();
  const Integer sw = Image()->GetWidth(), sh = Image()->GetHeight();
  // A target of the screen's own size keeps every value as it is.
  auto scale = [](Integer value, Integer size, Integer screen) {
    return size == screen && screen != 0 ? value : MulDiv(value, size, screen);
  };
  return TRect{target.Left + scale(Left(), w, sw), target.Top + scale(Top(), h, sh),
               target.Left + scale(Left() + Width(), w, sw), target.Top + scale(Top() + Height(), h, sh)};
}

void TGIFSubImage::PaintOn(TCanvas& canvas, const TRect& target, bool transparent, bool tile) {
  PaintStretched(canvas, tile ? target : ScaledBounds(target), transparent, tile);
}

void TGIFSubImage::PaintStretched(TCanvas& canvas, const TRect& rect, bool transparent, bool tile) {
  if (ComposeOn(canvas, rect, transparent, tile)) return;
  // The mask comes first: making it renders the bitmap again.
  const bool masked = transparent && TransparencyOn && MaskReady();
  TBitmap* bitmap = RenderedBitmap();
  if (bitmap == nullptr || bitmap->Empty()) return;
  const Integer width = Width(), height = Height();
  auto eachTile = [&](auto&& draw) {
    EachTile(*this, rect, [&](Int64 left, Int64 top) { draw(Bounds(Integer(left), Integer(top), width, height)); });
  };
  if (!masked) {
    if (tile)
      eachTile([&](const TRect& r) { canvas.StretchDraw(r, bitmap); });
    else
      canvas.StretchDraw(rect, bitmap);
    return;
  }
  MemoryDC mask(MaskBitmap);
  HDC source = bitmap->Canvas()->Handle();
  HDC dest = canvas.Handle();
  if (tile)
    eachTile([&](const TRect& r) {
      TransparentBlit(dest, r.Left, r.Top, width, height, source, 0, 0, width, height, mask, 0, 0);
    });
  else
    TransparentBlit(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, width, height, mask, 0,
                    0);
  canvas.Changed();
}

bool TransparentBlit(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
                     Integer sx, Integer sy, Integer swidth, Integer sheight, HDC mask, Integer mx,
                     Integer my) {
  if (swidth == width && sheight == height) {
    // One masked transfer: where the mask is 1 the destination stays
    // (0xAA0029), where it is 0 the source is copied. The mask leaves its DC
    // for the transfer.
    OwnedBitmap placeholder(CreateCompatibleBitmap(source, 1, 1));
    const HGDIOBJ maskBitmap = SelectObject(mask, placeholder.handle);
    if (maskBitmap == nullptr) GDIError();
    MaskBlt(dest, x, y, width, height, source, sx, sy, static_cast<HBITMAP>(maskBitmap), mx, my,
            MAKEROP4(0x00AA0029, SRCCOPY));
    SelectObject(mask, maskBitmap);
    return true;
  }

  // Stretched: the source with black where it is transparent, ORed onto a
  // destination whose opaque part the mask has cleared to black.
  OwnedBitmap picture(CreateCompatibleBitmap(dest, swidth, sheight));
  MemoryDC memory(picture.handle);
  // The source's palette, found by swapping the default one in and out.
  HPALETTE palette = SelectPalette(source, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  SelectPalette(source, palette, FALSE);
  if (palette == nullptr) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  const HPALETTE oldPalette = SelectPalette(memory, palette, TRUE);
  Finally restorePalette([&] { SelectPalette(memory, oldPalette, TRUE); });
  RealizePalette(memory);
  {
    OwnedBitmap inverted(CreateBitmap(swidth, sheight, 1, 1, nullptr));
    MemoryDC invertedDC(inverted.handle);
    BitBlt(invertedDC, 0, 0, swidth, sheight, mask, mx, my, NOTSRCCOPY);
    BitBlt(memory, 0, 0, swidth, sheight, invertedDC, 0, 0, SRCCOPY);
  }
  BitBlt(memory, 0, 0, swidth, sheight, source, sx, sy, SRCAND);
  const COLORREF text = SetTextColor(dest, RGB(0, 0, 0));
  const COLORREF background = SetBkColor(dest, RGB(255, 255, 255));
  Finally restoreColors([&] {
    SetTextColor(dest, text);
    SetBkColor(dest, background);
  });
  StretchBlt(dest, x, y, width, height, mask, mx, my, swidth, sheight, SRCAND);
  StretchBlt(dest, x, y, width, height, memory, 0, 0, swidth, sheight, SRCPAINT);
  return true;
}
