// TBitmap and its canvas.
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/Clipboard.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/MemoryDC.h"

namespace {
Integer DepthOf(TPixelFormat format) {
  // Indexed by the enumerator's value, so the entries must stay in the order of TPixelFormat. The
  // 15-bit format also takes 16 bits of storage.
  static constexpr Integer kDepths[] = {32, 1, 4, 8, 16, 16, 24, 32, 0};
  return kDepths[format];
}

bool Indexed(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

[[noreturn]] void InvalidPixelFormat() { throw EInvalidGraphic("Invalid pixel format"); }

// The colour table of an indexed bitmap (its own, from GetDIBits at its own
// depth); answers the entry count.
Integer TableOf(HBITMAP bitmap, RGBQUAD* table) {
  BITMAP bm{};
  GetObject(bitmap, sizeof(bm), &bm);
  MAXBITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bm.bmBitsPixel;
  // With no lines and no pixel buffer asked for, only the header and the colour table are filled
  // in.
  GetDIBits(nullptr, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  // A biClrUsed of 0 means a full table, 16 entries at 4 bits. Call this only for depths up to 8:
  // both info and the callers' tables hold 256 entries.
  const Integer count = info.bmiHeader.biClrUsed ? Integer(info.bmiHeader.biClrUsed) : 1 << bm.bmBitsPixel;
  std::memcpy(table, info.bmiColors, sizeof(RGBQUAD) * size_t(count));
  return count;
}

Integer PaletteToTable(HPALETTE palette, Integer limit, RGBQUAD* table) {
  PALETTEENTRY entries[256];
  // limit must not exceed 256, the size of entries. A smaller palette answers its own count, and
  // the rest of table stays untouched.
  const Integer count = Integer(GetPaletteEntries(palette, 0, UINT(limit), entries));
  for (Integer i = 0; i < count; ++i)
    table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  return count;
}

HPALETTE TableToPalette(const RGBQUAD* table, Integer count) {
  MAXLOGPALETTE lp{};
  // 0x300 is the version number that a LOGPALETTE has to carry. The caller owns the palette made
  // here.
  lp.palVersion = 0x300;
  lp.palNumEntries = WORD(count);
  for (Integer i = 0; i < count; ++i)
    lp.palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  return GDICheck(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp)));
}

HBITMAP CreateDib(Integer width, Integer height, TPixelFormat format, const RGBQUAD* table,
                  Integer count) {
  MAXBITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  // A positive height makes the rows bottom-up; TBitmap::SetPalette counts on this when it copies
  // rows into the new bitmap.
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(DepthOf(format));
  h.biCompression = BI_RGB;
  // Without masks, 16 bits mean 5-5-5, which is right for pf15bit. The 5-6-5 layout has to be
  // spelled out.
  if (format == pf16bit) {
    static constexpr DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};
    h.biCompression = BI_BITFIELDS;
    std::memcpy(info.bmiColors, kMasks565, sizeof(kMasks565));
  }
  // table and count are read only for indexed formats; other callers may pass an unfilled table.
  if (Indexed(format)) {
    h.biClrUsed = DWORD(count);
    std::memcpy(info.bmiColors, table, sizeof(RGBQUAD) * size_t(count));
  }
  return GDICheck(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                   DIB_RGB_COLORS, nullptr, nullptr, 0));
}

void FillWhite(HBITMAP bitmap, Integer width, Integer height) {
  MemoryDC dc(bitmap);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
}

void Copy(HBITMAP from, HBITMAP to, Integer width, Integer height) {
  // BitBlt converts between the two bitmaps' formats. Callers first free the canvas DC that may
  // hold either bitmap selected.
  MemoryDC source(from), target(to);
  BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
}

// A bitmap of another size in the layout of model (its colour table,
// masks and orientation), white unless told otherwise.
HBITMAP CreateLike(HBITMAP model, Integer width, Integer height, bool white = true) {
  DIBSECTION ds{};
  HBITMAP result;
  // GetObject answers the full DIBSECTION size only for a DIB section. For a device bitmap it
  // still fills dsBm, which the next branch reads.
  if (GetObject(model, sizeof(ds), &ds) == Integer(sizeof(DIBSECTION))) {
    MAXBITMAPINFO info{};
    info.bmiHeader = ds.dsBmih;
    info.bmiHeader.biWidth = width;
    // The sign carries the row order: a top-down model resized to height 50 gets -50.
    info.bmiHeader.biHeight = ds.dsBmih.biHeight < 0 ? -height : height;
    // The model's image size belongs to its old dimensions; 0 leaves it to be worked out from the
    // new ones.
    info.bmiHeader.biSizeImage = 0;
    if (ds.dsBmih.biBitCount <= 8) {
      info.bmiHeader.biClrUsed = DWORD(TableOf(model, info.bmiColors));
    } else if (ds.dsBmih.biCompression == BI_BITFIELDS) {
      std::memcpy(info.bmiColors, ds.dsBitfields, sizeof(ds.dsBitfields));
    }
    result = GDICheck(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, nullptr, nullptr, 0));
  } else if (ds.dsBm.bmBitsPixel == 1) {
    // A screen-compatible bitmap would not stay monochrome, so this case is created explicitly.
    result = GDICheck(CreateBitmap(width, height, 1, 1, nullptr));
  } else {
    HDC screen = GetDC(nullptr);
    result = CreateCompatibleBitmap(screen, width, height);
    // The DC is released before the result is checked, so it is given back even when the creation
    // failed.
    ReleaseDC(nullptr, screen);
    GDICheck(result);
  }
  if (white) FillWhite(result, width, height);
  return result;
}

HBITMAP CopyOf(HBITMAP model) {
  BITMAP bm{};
  GetObject(model, sizeof(bm), &bm);
  // The copy covers every pixel.
  HBITMAP copy = CreateLike(model, bm.bmWidth, bm.bmHeight, false);
  Copy(model, copy, bm.bmWidth, bm.bmHeight);
  return copy;
}
}  // namespace

HPALETTE CopyPalette(HPALETTE palette) {
  // No palette copies to no palette, so callers can pass on an unset one without testing it.
  if (!palette) return nullptr;
  // Asking for 0 entries without a buffer answers the palette's size.
  const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
  std::vector<Byte> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * std::max<UINT>(count, 1));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(count);
  PALETTEENTRY* entries = lp->palPalEntry;
  GetPaletteEntries(palette, 0, count, entries);
  return GDICheck(CreatePalette(lp));
}

// ---------------------------------------------------------------------------
// TBitmapCanvas: the canvas of a bitmap; its DC holds the bitmap and its
// palette while it exists.
// ---------------------------------------------------------------------------
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  void FreeContext() {
    // Tested first so that Handle() below fetches an existing DC and does not create one just to
    // delete it.
    if (!HandleAllocated()) return;
    HDC dc = Handle();
    DeselectTools();
    // Putting back the DC's first bitmap and palette releases the TBitmap's own, which cannot be
    // freed while a DC holds them.
    if (oldBitmap_) SelectObject(dc, oldBitmap_);
    if (oldPalette_) SelectPalette(dc, oldPalette_, TRUE);
    oldBitmap_ = nullptr, oldPalette_ = nullptr;
    // The canvas lets go of the DC before it is deleted and can build another through CreateHandle
    // later.
    SetHandle(nullptr);
    DeleteDC(dc);
  }

protected:
  void CreateHandle() override {
    HBITMAP bitmap = bitmap_->Handle();
    HDC dc = GDICheck(CreateCompatibleDC(nullptr));
    // Without a bitmap the DC keeps the one it was created with, and oldBitmap_ stays null so that
    // FreeContext restores nothing.
    if (bitmap) oldBitmap_ = SelectObject(dc, bitmap);
    // Reads the field and not GetPalette(), so opening the canvas does not create a palette as a
    // side effect.
    if (bitmap_->palette_) {
      oldPalette_ = SelectPalette(dc, bitmap_->palette_, TRUE);
      RealizePalette(dc);
    }
    SetHandle(dc);
  }

private:
  TBitmap* bitmap_;
  HGDIOBJ oldBitmap_ = nullptr;
  HPALETTE oldPalette_ = nullptr;
};

// ---------------------------------------------------------------------------
// TBitmap
// ---------------------------------------------------------------------------
TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first, because its DC may still hold the bitmap and palette deleted below.
  canvas_.reset();
  DropMask();
  if (handle_) DeleteObject(handle_);
  if (palette_) DeleteObject(palette_);
}

void TBitmap::FreeContext() {
  // Only the DC is given up; the canvas object stays, so pointers obtained from Canvas() remain
  // valid. The cast holds because Canvas() creates nothing but a TBitmapCanvas.
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
}

void TBitmap::DropMask() {
  if (mask_) DeleteObject(mask_);
  mask_ = nullptr;
}

// Takes ownership of handle, frees the previous bitmap and reads the size from the new one. A null
// handle leaves 0 x 0. The palette, format_ and the change notification are left to the caller.
void TBitmap::Replace(HBITMAP handle) {
  // The old bitmap must be out of the canvas DC before it can be deleted.
  FreeContext();
  DropMask();
  if (handle_ && handle_ != handle) DeleteObject(handle_);
  handle_ = handle;
  BITMAP bm{};
  if (handle_ && GetObject(handle_, sizeof(bm), &bm)) {
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
  } else {
    width_ = height_ = 0;
  }
}

Integer TBitmap::Depth() {
  BITMAP bm{};
  return handle_ && GetObject(handle_, sizeof(bm), &bm) ? bm.bmBitsPixel : 0;
}

bool TBitmap::GetEmpty() { return width_ == 0 || height_ == 0; }

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas thus reaches Changed, which drops a mask made from the earlier pixels.
    canvas_->OnChange = [this](TPersistent*) { Changed(this); };
  }
  return canvas_.get();
}

void TBitmap::Changed(TPersistent* sender) {
  // The mask is derived from the pixels and the transparent colour; MaskHandle builds it again
  // when needed.
  DropMask();
  TGraphic::Changed(sender);
}

HBITMAP TBitmap::Handle() { return handle_; }

void TBitmap::SetHandle(HBITMAP value) {
  if (value == handle_) return;
  Replace(value);
  if (handle_) format_ = PixelFormat();
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  DropMask();
  // The format is read while the bitmap is still here, so that a bitmap created later by Resize
  // gets the same one. The caller becomes the owner of the returned handle.
  if (handle_) format_ = PixelFormat();
  HBITMAP handle = handle_;
  handle_ = nullptr;
  width_ = height_ = 0;
  return handle;
}

TBitmapHandleType TBitmap::HandleType() {
  // With no bitmap yet, the answer tells what Resize would create from format_.
  if (!handle_) return format_ == pfDevice ? bmDDB : bmDIB;
  return DIBSectionBits(handle_) ? bmDIB : bmDDB;
}

void TBitmap::SetHandleType(TBitmapHandleType value) {
  if (value == HandleType()) return;
  // A monochrome bitmap stays at 1 bit as a DIB; other depths, and no bitmap at all, become 32
  // bits.
  SetPixelFormat(value == bmDDB ? pfDevice : (Depth() == 1 ? pf1bit : pf32bit));
}

TPixelFormat TBitmap::PixelFormat() {
  if (!handle_) return format_;
  DIBSECTION ds{};
  if (GetObject(handle_, sizeof(ds), &ds) != Integer(sizeof(DIBSECTION))) return pfDevice;
  const DWORD* m = ds.dsBitfields;
  switch (ds.dsBmih.biBitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16:
      // The depth alone does not tell 5-5-5 from 5-6-5, so the masks decide; an unfamiliar set is
      // pfCustom, which cannot be requested for a new bitmap.
      if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return pf15bit;
      if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return pf16bit;
      return pfCustom;
    case 24: return pf24bit;
    case 32: return m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF ? pf32bit : pfCustom;
    default: return pfCustom;
  }
}

HBITMAP TBitmap::NewHandle(Integer width, Integer height, TPixelFormat format) {
  RGBQUAD table[256];
  Integer count = 0;
  HBITMAP handle = nullptr;
  switch (format) {
    case pfDevice: {
      HDC screen = GetDC(nullptr);
      handle = CreateCompatibleBitmap(screen, width, height);
      ReleaseDC(nullptr, screen);
      GDICheck(handle);
      break;
    }
    case pf1bit:
      table[0] = RGBQUAD{0, 0, 0, 0}, table[1] = RGBQUAD{255, 255, 255, 0};
      count = 2;
      break;
    case pf4bit: {
      // The 16-colour system palette: static colours 0..7 and 12..19.
      HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
      RGBQUAD all[20];
      PaletteToTable(stock, 20, all);
      // Entries 8 to 11 are left out: 0..7 keep their places and 12..19 move to 8..15, which makes
      // 16.
      std::copy(all, all + 8, table);
      std::copy(all + 12, all + 20, table + 8);
      count = 16;
      break;
    }
    case pf8bit:
      // The bitmap's own palette wins, so a conversion to 8 bits takes its colours; the halftone
      // palette is the fallback.
      if (palette_) {
        count = PaletteToTable(palette_, 256, table);
      } else {
        HPALETTE halftone = GDICheck(CreateHalftonePalette(nullptr));
        count = PaletteToTable(halftone, 256, table);
        DeleteObject(halftone);
      }
      break;
    case pfCustom: InvalidPixelFormat();
    default: break;
  }
  // Only pfDevice has its bitmap already; the other formats become DIB sections here.
  if (!handle) handle = CreateDib(width, height, format, table, count);
  FillWhite(handle, width, height);
  return handle;
}

void TBitmap::Resize(Integer width, Integer height) {
  if (width == 0 || height == 0) {
    // A size of zero drops the bitmap but remembers its format for the next non-empty size.
    if (handle_) format_ = PixelFormat();
    Replace(nullptr);
    // Replace has set both to 0, so the requested size is stored afterwards. This lets a bitmap be
    // sized one side at a time: SetHeight(20) on an empty one gives 0 x 20, then SetWidth(30)
    // creates 30 x 20.
    width_ = width, height_ = height;
    return;
  }
  if (!handle_) {
    Replace(NewHandle(width, height, format_));
    return;
  }
  HBITMAP resized = CreateLike(handle_, width, height);
  FreeContext();
  // Copies the common part only: from 100 x 50 to 80 x 60 that is 80 x 50, and the 10 new rows
  // stay white from CreateLike. width_ and height_ are still the old size until Replace.
  Copy(handle_, resized, std::min(width, width_), std::min(height, height_));
  Replace(resized);
}

void TBitmap::SetSize(Integer width, Integer height) {
  if (width < 0 || height < 0)
    throw EInvalidGraphic(Format("Invalid bitmap size (%d x %d)", width, height));
  if (width == width_ && height == height_) return;
  Resize(width, height);
  Changed(this);
}

void TBitmap::SetWidth(Integer value) { SetSize(value, height_); }
void TBitmap::SetHeight(Integer value) { SetSize(width_, value); }

void TBitmap::ConvertTo(TPixelFormat format) {
  if (format == pfCustom) InvalidPixelFormat();
  if (!handle_) {
    // Without a bitmap there is nothing to convert; the format applies when Resize creates one.
    format_ = format;
    return;
  }
  if (format == PixelFormat()) return;
  // The palette of an indexed bitmap outlives the change, so that 8 bits
  // later take its colours again; 8 bits take the bitmap's own colours.
  GetPalette();
  // NewHandle reads palette_ for 8 bits, so it has to run after the GetPalette call above.
  HBITMAP converted = NewHandle(width_, height_, format);
  FreeContext();
  Copy(handle_, converted, width_, height_);
  Replace(converted);
  format_ = format;
  if (Indexed(format) && palette_) {
    // The palette follows the new colour table.
    DeleteObject(palette_);
    // GetPalette builds it again from the new table when next asked. The DC that held the old
    // palette was already freed above.
    palette_ = nullptr;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == pfCustom) InvalidPixelFormat();
  if (value == PixelFormat()) return;
  ConvertTo(value);
  Changed(this);
}

void* TBitmap::ScanLine(Integer row) {
  if (!handle_ || row < 0 || row >= height_)
    throw EInvalidGraphicOperation("Scan line index out of range");
  // A device bitmap has no addressable pixels, so it is turned into a DIB section first. This
  // changes the handle and the pixel format without a call to Changed.
  if (HandleType() == bmDDB) ConvertTo(Depth() == 1 ? pf1bit : pf32bit);
  DIBSECTION ds{};
  GetObject(handle_, sizeof(ds), &ds);
  Byte* bits = static_cast<Byte*>(DIBSectionBits(handle_));
  const Int64 stride = ds.dsBm.bmWidthBytes;
  // Row 0 is the top of the picture. In a bottom-up bitmap of height 10 it is stored last, at 9 *
  // stride. The pointer holds only until the bitmap is replaced.
  return bits + stride * (ds.dsBmih.biHeight < 0 ? row : height_ - 1 - row);
}

HPALETTE TBitmap::GetPalette() {
  // Made on first request from the colour table of an indexed DIB and kept. The bitmap still owns
  // the result, so callers must not delete it.
  if (!palette_ && handle_ && HandleType() == bmDIB && Depth() <= 8) {
    RGBQUAD table[256];
    palette_ = TableToPalette(table, TableOf(handle_, table));
  }
  return palette_;
}

void TBitmap::SetPalette(HPALETTE value) {
  if (value == palette_) return;
  FreeContext();
  if (palette_) DeleteObject(palette_);
  // The bitmap takes ownership of value.
  palette_ = value;
  if (value && handle_ && HandleType() == bmDIB && Depth() <= 8) {
    // The palette's colours become the colour table; the indices stay.
    RGBQUAD table[256];
    const TPixelFormat format = PixelFormat();
    // At most as many entries as the depth can index, 16 at 4 bits. An empty palette leaves the
    // pixels and table as they are.
    const Integer count = PaletteToTable(value, 1 << DepthOf(format), table);
    if (count > 0) {
      HBITMAP recoloured = CreateDib(width_, height_, format, table, count);
      DIBSECTION from{}, to{};
      GetObject(handle_, sizeof(from), &from);
      GetObject(recoloured, sizeof(to), &to);
      const Byte* source = static_cast<const Byte*>(DIBSectionBits(handle_));
      Byte* target = static_cast<Byte*>(DIBSectionBits(recoloured));
      // Width and depth are equal on both sides, so one stride serves both.
      const Int64 stride = to.dsBm.bmWidthBytes;
      // The target is bottom-up, so y = 0 is the bottom picture row; a top-down source of height
      // 10 keeps that one at row 9. Copying raw bytes preserves the indices, where BitBlt would
      // match colours.
      for (Integer y = 0; y < height_; ++y) {
        // Rows are copied by picture row, whatever the source's orientation.
        const Integer sourceRow = from.dsBmih.biHeight < 0 ? height_ - 1 - y : y;
        std::memcpy(target + stride * y, source + stride * sourceRow, size_t(stride));
      }
      Replace(recoloured);
    }
  }
  PaletteModified = true;
  Changed(this);
}

HPALETTE TBitmap::ReleasePalette() {
  // The DC must let go of the palette before it passes to the caller, who owns it from here on.
  FreeContext();
  HPALETTE palette = palette_;
  palette_ = nullptr;
  return palette;
}

TColor TBitmap::TransparentColor() {
  if (transparentColor_ != clDefault) return transparentColor_;
  if (GetEmpty()) return clDefault;
  if (Monochrome()) return clWhite;
  // With no colour set, the bottom left pixel decides.
  return Canvas()->Pixels(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor value) {
  if (value == transparentColor_) return;
  transparentColor_ = value;
  // Colour and mode move together: clDefault stands for tmAuto, any other colour for tmFixed.
  transparentMode_ = value == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == transparentMode_) return;
  // Switching to tmFixed freezes the colour that the automatic rule gives at this moment, so later
  // changes to the corner pixel no longer matter.
  if (value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(TransparentColor());
}

HBITMAP TBitmap::MaskHandle() {
  // The mask is kept until the next change and belongs to the bitmap. An empty bitmap has none and
  // answers null.
  if (mask_ || GetEmpty()) return mask_;
  const COLORREF transparent = static_cast<COLORREF>(ColorToRGB(TransparentColor()));
  HBITMAP mask = GDICheck(CreateBitmap(width_, height_, 1, 1, nullptr));
  HDC source = Canvas()->Handle();
  // Into a monochrome bitmap, the source's background colour becomes 1.
  const COLORREF background = SetBkColor(source, transparent);
  {
    // The inner block ends the mask's selection into this DC before the handle is given out.
    MemoryDC target(mask);
    BitBlt(target, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
  }
  // The source is the canvas's own DC, so its background colour is put back for later drawing.
  SetBkColor(source, background);
  mask_ = mask;
  return mask_;
}

HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP mask = MaskHandle();
  // Forgetting the mask hands it to the caller; the next MaskHandle call makes a new one.
  mask_ = nullptr;
  return mask;
}

void TBitmap::Dormant() { FreeContext(); }

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (GetEmpty()) return;
  HDC target = canvas.Handle();
  if (!Transparent()) {
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), Canvas()->Handle(), 0, 0,
               width_, height_, canvas.CopyMode());
    return;
  }
  // Transparent: where the mask is 1 the target stays. The mask, turned to
  // colour with a black text and white background colour, clears the opaque
  // part of the target (AND); the picture with its transparent part made
  // black is then ORed in.
  HBITMAP mask = MaskHandle();
  // MaskHandle may have opened the canvas DC with the bitmap selected; it is freed before CopyOf
  // selects the same bitmap.
  FreeContext();
  HBITMAP opaque = CopyOf(handle_);
  {
    MemoryDC picture(opaque);
    MemoryDC maskDC(mask);
    const COLORREF text = SetTextColor(picture, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(picture, RGB(255, 255, 255));
    // Mask 1 arrives as white, and D and not white is black; mask 0 arrives as black and leaves
    // the picture's pixel alone.
    BitBlt(picture, 0, 0, width_, height_, maskDC, 0, 0, 0x00220326);  // D and not S
    SetTextColor(picture, text);
    SetBkColor(picture, back);
    const COLORREF targetText = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF targetBack = SetBkColor(target, RGB(255, 255, 255));
    // For target T and picture P, a transparent pixel becomes (T and white) or black = T, and an
    // opaque one (T and black) or P = P.
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), maskDC, 0, 0, width_,
               height_, SRCAND);
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), picture, 0, 0, width_,
               height_, SRCPAINT);
    SetTextColor(target, targetText);
    SetBkColor(target, targetBack);
  }
  // Deleted after the block, once the picture DC no longer holds it.
  DeleteObject(opaque);
}

void TBitmap::LoadFromStream(TStream& stream) {
  // Read before anything is replaced, so an exception while reading leaves the present picture
  // untouched.
  HBITMAP loaded = ReadBmp(stream);
  Replace(loaded);
  if (palette_) DeleteObject(palette_);
  palette_ = nullptr;
  format_ = loaded ? PixelFormat() : pfDevice;
  PaletteModified = true;
  Changed(this);
}

void TBitmap::SaveToStream(TStream& stream) {
  if (handle_) WriteBmp(stream, handle_);
}

void TBitmap::SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) {
  format = CF_BITMAP;
  data = nullptr;
  palette = nullptr;
  if (GetEmpty()) return;
  FreeContext();
  // Goes through HGDIOBJ because LoadFromClipboardFormat casts the untyped pointer back to that
  // type. Bitmap and palette are copies, so the receiver's handles do not depend on this object.
  data = static_cast<HGDIOBJ>(CopyOf(handle_));
  palette = CopyPalette(GetPalette());
}

void TBitmap::LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) {
  HGDIOBJ object = static_cast<HGDIOBJ>(data);
  if (format != CF_BITMAP || !data || GetObjectType(object) != OBJ_BITMAP)
    throw EInvalidGraphic("Unsupported clipboard format");
  // The given handle stays with its owner; only a copy is taken over, and it is made before the
  // old picture is dropped.
  HBITMAP copy = CopyOf(static_cast<HBITMAP>(object));
  Replace(copy);
  format_ = PixelFormat();
  if (palette_) DeleteObject(palette_);
  palette_ = CopyPalette(palette);
  Changed(this);
}

void TBitmap::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    Replace(nullptr);
    if (palette_) DeleteObject(palette_);
    palette_ = nullptr;
    format_ = pfDevice;
    Changed(this);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    HBITMAP copy = nullptr;
    if (bitmap->handle_) {
      // The source's canvas DC is closed so that its bitmap can be selected for copying; its
      // canvas opens a new one when needed.
      bitmap->FreeContext();
      copy = CopyOf(bitmap->handle_);
    }
    HPALETTE palette = CopyPalette(bitmap->palette_);
    Replace(copy);
    // Needed when the source has no bitmap but a size such as 0 x 20, since Replace(nullptr) sets
    // both sides to 0.
    width_ = bitmap->width_, height_ = bitmap->height_;
    if (palette_) DeleteObject(palette_);
    palette_ = palette;
    format_ = bitmap->format_;
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    IgnorePalette = bitmap->IgnorePalette;
    SetTransparent(bitmap->Transparent());
    Changed(this);
    return;
  }
  // Sources of other types are left to the base class.
  TGraphic::Assign(source);
}
