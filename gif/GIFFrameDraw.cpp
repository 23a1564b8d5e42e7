// Frame drawing: one frame on a canvas, placed in proportion to the logical
// screen or tiled, opaque or transparent through its mask.
#include "gif/GIFDIB.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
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

}  // namespace

TRect TGIFSubImage::ScaledBounds(const TRect& target) {
  const Integer w = target.Width(), h = target.Height();
  const Integer sw = Image()->GetWidth(), sh = Image()->GetHeight();
  return TRect{target.Left + MulDiv(Left(), w, sw), target.Top + MulDiv(Top(), h, sh),
               target.Left + MulDiv(Left() + Width(), w, sw), target.Top + MulDiv(Top() + Height(), h, sh)};
}

void TGIFSubImage::PaintOn(TCanvas& canvas, const TRect& target, bool transparent, bool tile) {
  PaintStretched(canvas, tile ? target : ScaledBounds(target), transparent, tile);
}

void TGIFSubImage::PaintStretched(TCanvas& canvas, const TRect& rect, bool transparent, bool tile) {
  // The mask comes first: making it renders the bitmap again.
  const bool masked = transparent && TransparencyOn && MaskReady();
  TBitmap* bitmap = RenderedBitmap();
  if (bitmap == nullptr || bitmap->Empty()) return;
  const Integer width = Width(), height = Height();
  // Tiles at the frame's place, a logical screen apart, while they start
  // inside the rectangle. A screen of width or height 0 gives one column or
  // row of tiles.
  auto eachTile = [&](auto&& draw) {
    const Int64 stepX = Image()->GetWidth(), stepY = Image()->GetHeight();
    for (Int64 left = Int64(rect.Left) + Left(); left < rect.Right; left += stepX) {
      for (Int64 top = Int64(rect.Top) + Top(); top < rect.Bottom; top += stepY) {
        draw(Bounds(Integer(left), Integer(top), width, height));
        if (stepY <= 0) break;
      }
      if (stepX <= 0) break;
    }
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
