// The handle table, the last error and its texts, stock objects, object
// queries and device contexts.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "platform/gdi/GdiObjects.h"

// ---------------------------------------------------------------------------
// Last error
// ---------------------------------------------------------------------------
namespace {
// Keeps registered GDI objects in one locked set of addresses, so a handle is the object's own
// pointer and is looked up there before it is used. Device contexts hold plain pointers to their
// selected objects, and a selection count on each object, changed under the table's lock, makes
// DeleteObject refuse one still in use. Stock objects carry a flag that exempts them from counting
// and destruction. Many failures leave a code in this variable, one per thread, for GetLastError
// to read.
thread_local DWORD lastError = ERROR_SUCCESS;

struct MessageText {
  DWORD code;
  const char* text;
};
// FormatMessageA searches this table row by row, and a code without a row makes it fail. The
// closing CR LF is part of the text and counts in the returned length.
constexpr MessageText kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BUSY, "The requested resource is in use.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open.\r\n"},
    {ERROR_INVALID_PIXEL_FORMAT, "The pixel format is invalid.\r\n"},
};
}  // namespace

DWORD GetLastError() { return lastError; }
// Successful calls here do not reset the code, so it means something only after a call has
// reported failure.
void SetLastError(DWORD code) { lastError = code; }

// Only system messages are served; source, language and arguments are ignored. The result is the
// number of characters written without the terminator, or 0 on failure.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size,
                     void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const MessageText& m : kMessages) {
    if (m.code != messageId) continue;
    // A text that is too long is cut, not refused: with size 10 the 24 characters of the
    // invalid-handle text become 9 plus the terminator. Size 0 was turned away above, so size - 1
    // cannot wrap.
    const size_t length = std::min<size_t>(std::strlen(m.text), size - 1);
    std::memcpy(buffer, m.text, length);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
  }
  buffer[0] = 0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// ---------------------------------------------------------------------------
// Handle table
// ---------------------------------------------------------------------------
namespace {
// Guards the table, the selection counts and each bitmap's selectedIn. The mutex is not recursive,
// so code that holds it must not call RegisterObject, DestroyObject or LookupObject. Being a
// function-local static, it exists as soon as anything registers an object, even during static
// initialisation.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_set<const GdiObject*>& Table() {
  static std::unordered_set<const GdiObject*> table;
  return table;
}

// Counts the objects taken out of the table. A handle found in the table
// at one count is still there while the count stays, so each thread
// remembers a few handles it found, with the count, and answers them again
// without the lock.
std::atomic<std::uint64_t> removals{0};
// The count is global, so destroying any one object outdates the remembered handles of every
// thread, not just the entry of that object.
struct Found {
  const GdiObject* handle = nullptr;
  std::uint64_t removals = 0;
};
thread_local Found found[8];

// Drops the low four address bits, which are usually equal because of allocation alignment, and
// uses the next three. 0x1230 and 0x12B0 both land in slot 3; the later one found simply replaces
// the other.
Found& FoundSlot(const GdiObject* handle) { return found[(reinterpret_cast<std::uintptr_t>(handle) >> 4) & 7]; }
}  // namespace

// Takes ownership out of the unique_ptr. The table stores bare pointers, so from here on
// DestroyObject is what frees the object.
GdiObject* RegisterObject(std::unique_ptr<GdiObject> object) {
  std::lock_guard guard(TableLock());
  GdiObject* raw = object.release();
  Table().insert(raw);
  return raw;
}

// The handle is compared by address and not dereferenced, so a pointer that is not in the table is
// rejected without being read.
GdiObject* LookupObject(const GdiObject* handle) {
  if (handle) {
    Found& slot = FoundSlot(handle);
    // An entry stored at count 5 is answered without the lock only while removals is still 5. The
    // acquire load pairs with the release increment in DestroyObject.
    if (slot.handle == handle && slot.removals == removals.load(std::memory_order_acquire))
      return const_cast<GdiObject*>(handle);
    std::lock_guard guard(TableLock());
    auto it = Table().find(handle);
    if (it != Table().end()) {
      // Relaxed is enough here, since removals changes only under the lock held at this point.
      slot = Found{handle, removals.load(std::memory_order_relaxed)};
      return const_cast<GdiObject*>(*it);
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// An object of the wrong kind gives the same error as an unknown handle, so callers may cast the
// result to the type that belongs to kind.
GdiObject* LookupObject(const GdiObject* handle, GdiKind kind) {
  GdiObject* object = LookupObject(handle);
  if (object && object->kind == kind) return object;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Null and stock objects are ignored, which lets callers pass either without a test. Selection
// counts are not looked at; DeleteObject checks them before it comes here.
void DestroyObject(GdiObject* object) {
  if (!object || object->stock) return;
  {
    std::lock_guard guard(TableLock());
    // The count moves before the memory is freed, so a later lookup of this address misses the
    // remembered entries and goes to the table.
    removals.fetch_add(1, std::memory_order_release);
    Table().erase(object);
  }
  // Deletes through the base type, so GdiObject needs a virtual destructor. The lock is already
  // released.
  delete object;
}

// ---------------------------------------------------------------------------
// Stock objects
// ---------------------------------------------------------------------------
namespace {
// The flag is set before registration, so no other thread can find the object while it still looks
// destructible.
template <class T>
T* MakeStock(std::unique_ptr<T> object) {
  object->stock = true;
  return Register(std::move(object));
}

GdiBrush* StockBrush(UINT style, COLORREF color) {
  auto brush = std::make_unique<GdiBrush>();
  brush->style = style;
  brush->color = color;
  return MakeStock(std::move(brush));
}

GdiPen* StockPen(UINT style, COLORREF color) {
  auto pen = std::make_unique<GdiPen>();
  pen->style = style;
  pen->color = color;
  return MakeStock(std::move(pen));
}

GdiFont* StockFont(LONG height, LONG weight, const char* face) {
  auto font = std::make_unique<GdiFont>();
  font->font.lfHeight = height;
  font->font.lfWeight = weight;
  font->font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(font->font.lfFaceName, face, LF_FACESIZE - 1);
  return MakeStock(std::move(font));
}

// Slots are indexed by the stock object constants; those not filled in stay null and are refused
// by GetStockObject. The mono bitmap has no such constant and is kept apart.
struct StockObjects {
  GdiObject* objects[DEFAULT_GUI_FONT + 1] = {};
  GdiBitmap* mono = nullptr;
  StockObjects() {
    objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = StockPen(PS_NULL, 0);
    objects[SYSTEM_FONT] = StockFont(16, FW_BOLD, "System");
    // A negative lfHeight asks for a character height, here 11 pixels, while the 16 of the system
    // font is a cell height.
    objects[DEFAULT_GUI_FONT] = StockFont(-11, FW_NORMAL, "MS Sans Serif");
    auto palette = std::make_unique<GdiPalette>();
    palette->entries.assign(kStaticColors.begin(), kStaticColors.end());
    objects[DEFAULT_PALETTE] = MakeStock(std::move(palette));
    auto bitmap = NewBitmap(false, 1, 1, 1, true);
    mono = MakeStock(std::move(bitmap));
  }
};

// Built on first use. The constructor registers its objects and so takes the table lock, which
// means the first call must not come from code already holding that lock.
StockObjects& Stock() {
  static StockObjects stock;
  return stock;
}
}  // namespace

HGDIOBJ GetStockObject(Integer index) {
  // The range test has to come first, because the index is then used on the array.
  if (index < 0 || index > DEFAULT_GUI_FONT || !Stock().objects[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Stock().objects[index];
}

GdiBitmap* StockMonoBitmap() { return Stock().mono; }
GdiPalette* StockDefaultPalette() {
  return static_cast<GdiPalette*>(Stock().objects[DEFAULT_PALETTE]);
}

// ---------------------------------------------------------------------------
// Object queries
// ---------------------------------------------------------------------------
BOOL DeleteObject(HGDIOBJ handle) {
  GdiObject* object = LookupObject(handle);
  // DCs and icons hold other objects, which DeleteDC and DestroyIcon release, so they are refused
  // here.
  if (!object || object->kind == GdiKind::DC || object->kind == GdiKind::Icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object reports success and leaves it in place.
  if (object->stock) return TRUE;
  {
    // Counts are changed under this lock, so they are read under it too. The block ends before
    // DestroyObject, which takes the same mutex and would otherwise deadlock.
    std::lock_guard guard(TableLock());
    if (object->selections > 0) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
  }
  DestroyObject(object);
  return TRUE;
}

namespace {
// A device bitmap 17 pixels wide at 1 bit gives (17 + 15) / 16 = 2 words, so 4 bytes a row. The
// product is formed in 64 bits so that a large width times the depth does not overflow.
BITMAP DescribeBitmap(const GdiBitmap& b) {
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = b.width;
  bm.bmHeight = b.height;
  // Device bitmaps report rows padded to 16 bits, DIB sections to 32 bits.
  bm.bmWidthBytes = b.dib ? static_cast<LONG>(b.stride)
                          : static_cast<LONG>(((Int64(b.width) * b.bpp + 15) / 16) * 2);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(b.bpp);
  // Only a marker that pixel memory can be reached, not an address; DIBSectionBits returns the
  // real pointer.
  bm.bmBits = b.dib ? 1 : 0;
  return bm;
}

// A null buffer asks for the size needed. A buffer that is too small gets nothing written and
// yields 0, and a larger one is filled only up to sizeof(T).
template <class T>
Integer CopyOut(const T& value, Integer size, void* buffer) {
  if (!buffer) return sizeof(T);
  if (size < static_cast<Integer>(sizeof(T))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, &value, sizeof(T));
  return sizeof(T);
}

void DescribeSection(const GdiBitmap& b, DIBSECTION& ds) {
  ds = DIBSECTION{};
  ds.dsBm = DescribeBitmap(b);
  BITMAPINFOHEADER& h = ds.dsBmih;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = b.width;
  // By the DIB convention a negative height marks rows stored from the top down.
  h.biHeight = b.topDown ? -b.height : b.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(b.bpp);
  h.biCompression = b.compression;
  h.biSizeImage = static_cast<DWORD>(b.stride * b.height);
  h.biXPelsPerMeter = b.xPelsPerMeter;
  h.biYPelsPerMeter = b.yPelsPerMeter;
  h.biClrUsed = b.bpp <= 8 ? static_cast<DWORD>(b.tableCount) : 0;
  // Masks apply to 16 and 32 bits only; for other depths the fields keep the zeros set at the top.
  if (b.bpp == 16 || b.bpp == 32) std::memcpy(ds.dsBitfields, b.masks, sizeof(b.masks));
}
}  // namespace

Integer GetObject(HGDIOBJ handle, Integer size, void* buffer) {
  GdiObject* object = LookupObject(handle);
  if (!object) return 0;
  switch (object->kind) {
    case GdiKind::Bitmap: {
      const GdiBitmap& b = *static_cast<GdiBitmap*>(object);
      // A DIB section answers with the full DIBSECTION when the buffer has room or when only the
      // size is asked for. With a smaller buffer it falls through to the plain BITMAP, so callers
      // that know only that structure still work.
      if (b.dib && (!buffer || size >= static_cast<Integer>(sizeof(DIBSECTION)))) {
        DIBSECTION ds;
        DescribeSection(b, ds);
        return CopyOut(ds, size, buffer);
      }
      return CopyOut(DescribeBitmap(b), size, buffer);
    }
    case GdiKind::Palette: {
      // A palette reports just its entry count as a WORD; GetPaletteEntries reads the colours.
      const WORD count = static_cast<WORD>(static_cast<GdiPalette*>(object)->entries.size());
      return CopyOut(count, size, buffer);
    }
    case GdiKind::Pen: {
      const GdiPen& p = *static_cast<GdiPen*>(object);
      // A pen's width travels in the X of a point, and Y is unused.
      return CopyOut(LOGPEN{p.style, TPoint{p.width, 0}, p.color}, size, buffer);
    }
    case GdiKind::Brush: {
      const GdiBrush& b = *static_cast<GdiBrush*>(object);
      return CopyOut(LOGBRUSH{b.style, b.color, static_cast<std::uintptr_t>(b.hatch)}, size,
                     buffer);
    }
    case GdiKind::Font:
      return CopyOut(static_cast<GdiFont*>(object)->font, size, buffer);
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

DWORD GetObjectType(HGDIOBJ handle) {
  GdiObject* object = LookupObject(handle);
  if (!object) return 0;
  switch (object->kind) {
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Palette: return OBJ_PAL;
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::DC: return static_cast<GdiDC*>(object)->screen ? OBJ_DC : OBJ_MEMDC;
    default: return 0;
  }
}

// The pointer refers to storage the bitmap owns, so it ends with the bitmap. Device bitmaps give
// null.
void* DIBSectionBits(HBITMAP handle) {
  GdiBitmap* b = FindBitmap(handle);
  return b && b->dib ? b->bits.get() : nullptr;
}

// Describes the selected DIB section so that callers can walk it from the top row down whichever
// way it is stored. It returns false and leaves rows untouched when there is no such section.
bool SelectedSectionRows(HDC handle, SectionRows& rows) {
  const GdiDC* dc = FindDC(handle);
  if (!dc || !dc->bitmap || !dc->bitmap->dib) return false;
  const GdiBitmap& b = *dc->bitmap;
  Byte* bits = b.bits.get();
  // Bottom-up sections keep the top row last: with 3 rows of 8 bytes, top is bits + 16 and step is
  // -8, visiting offsets 16, 8 and 0. The height test keeps an empty bitmap from pointing before
  // its buffer.
  rows.top = b.topDown || b.height <= 0 ? bits : bits + (b.height - 1) * b.stride;
  rows.step = b.topDown ? b.stride : -b.stride;
  rows.width = b.width;
  rows.height = b.height;
  rows.bitCount = b.bpp;
  rows.compression = b.compression;
  std::memcpy(rows.masks, b.masks, sizeof rows.masks);
  return true;
}

// ---------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------
namespace {
std::atomic<Integer> screenBits{24};

// The default selection of a new DC (stock objects, so no counts).
void InitDC(GdiDC& dc) {
  dc.palette = StockDefaultPalette();
  dc.pen = static_cast<GdiPen*>(GetStockObject(BLACK_PEN));
  dc.brush = static_cast<GdiBrush*>(GetStockObject(WHITE_BRUSH));
  dc.font = static_cast<GdiFont*>(GetStockObject(SYSTEM_FONT));
}

// One DC is shared by all callers. It is marked stock so that DestroyObject leaves it alone, and
// screen so that DeleteDC and bitmap selection refuse it.
GdiDC* ScreenDC() {
  static GdiDC* screen = [] {
    auto dc = std::make_unique<GdiDC>();
    dc->screen = true;
    dc->stock = true;
    InitDC(*dc);
    return Register(std::move(dc));
  }();
  return screen;
}
}  // namespace

// GetDeviceCaps reads the depth anew on each call, so a change shows at once; 8 bits or fewer make
// the screen report a palette.
void SetScreenBitsPerPixel(Integer bits) { screenBits = bits; }
Integer ScreenBitsPerPixel() { return screenBits; }

// The source is only checked for validity and its depth is not taken over. The new DC starts with
// the shared 1 x 1 monochrome bitmap, so a caller selects its own before drawing.
HDC CreateCompatibleDC(HDC source) {
  if (source && !FindDC(source)) return nullptr;
  auto dc = std::make_unique<GdiDC>();
  InitDC(*dc);
  dc->bitmap = StockMonoBitmap();
  return Register(std::move(dc));
}

BOOL DeleteDC(HDC handle) {
  GdiDC* dc = FindDC(handle);
  if (!dc || dc->screen) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard guard(TableLock());
    // Clearing the owner lets the bitmap be selected into another DC, and dropping the counts
    // below lets DeleteObject accept the objects again. Both must happen while dc still exists.
    if (dc->bitmap && dc->bitmap->selectedIn == dc) dc->bitmap->selectedIn = nullptr;
    for (GdiObject* held : std::initializer_list<GdiObject*>{dc->bitmap, dc->palette, dc->pen,
                                                             dc->brush, dc->font})
      if (held && !held->stock) --held->selections;
  }
  DestroyObject(dc);
  return TRUE;
}

// Only the whole screen has a DC here, so any window handle is refused.
HDC GetDC(HWND window) {
  if (window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return ScreenDC();
}

Integer ReleaseDC(HWND, HDC dc) { return dc == ScreenDC() ? 1 : 0; }

HWND WindowFromDC(HDC) { return nullptr; }

namespace {
// Puts object into a DC's slot and answers the object it held; the table
// lock is held by the caller or taken here.
template <class T>
T* SwapSelectedLocked(T*& slot, T* object) {
  // Selecting the object already in the slot takes its count from 1 to 0 and back to 1, which
  // nobody sees because the lock is held throughout.
  if (slot && !slot->stock) --slot->selections;
  if (!object->stock) ++object->selections;
  return std::exchange(slot, object);
}
template <class T>
T* SwapSelected(T*& slot, T* object) {
  std::lock_guard guard(TableLock());
  return SwapSelectedLocked(slot, object);
}
}  // namespace

// Returns the previous selection so that the caller can put it back later. Palettes are refused,
// as they go through SelectPalette, and so are DCs and icons.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
  GdiDC* dc = FindDC(handle);
  GdiObject* object = dc ? LookupObject(objectHandle) : nullptr;
  if (!object) return nullptr;
  switch (object->kind) {
    case GdiKind::Bitmap: {
      auto* bitmap = static_cast<GdiBitmap*>(object);
      if (dc->screen) break;
      std::lock_guard guard(TableLock());
      // A bitmap can be in one DC at a time. The stock bitmap never gets an owner, so many DCs can
      // hold it at once.
      if (bitmap->selectedIn && bitmap->selectedIn != dc) {
        SetLastError(ERROR_BUSY);
        return nullptr;
      }
      GdiBitmap* previous = dc->bitmap;
      // The old owner is cleared before the new one is set. If the same bitmap is selected again,
      // the reverse order would wipe the owner just recorded.
      if (previous && previous->selectedIn == dc) previous->selectedIn = nullptr;
      if (!bitmap->stock) bitmap->selectedIn = dc;
      // The lock is already held, so SwapSelected would lock the mutex a second time.
      return SwapSelectedLocked(dc->bitmap, bitmap);
    }
    case GdiKind::Pen: return SwapSelected(dc->pen, static_cast<GdiPen*>(object));
    case GdiKind::Brush: return SwapSelected(dc->brush, static_cast<GdiBrush*>(object));
    case GdiKind::Font: return SwapSelected(dc->font, static_cast<GdiFont*>(object));
    default: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HPALETTE SelectPalette(HDC handle, HPALETTE paletteHandle, BOOL) {
  GdiDC* dc = FindDC(handle);
  GdiPalette* palette = dc ? FindPalette(paletteHandle) : nullptr;
  if (!palette) return nullptr;
  return SwapSelected(dc->palette, palette);
}

// No colours are mapped to a device; the count of entries in the selected palette is the whole
// answer.
UINT RealizePalette(HDC handle) {
  GdiDC* dc = FindDC(handle);
  return dc ? static_cast<UINT>(dc->palette->entries.size()) : 0;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_PAL: return dc->palette;
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

namespace {
// Sets one attribute of a DC and answers the old value, or `failure` when
// the handle is no DC.
template <class T>
T Exchange(HDC handle, T GdiDC::*field, T value, T failure) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return failure;
  return std::exchange(dc->*field, value);
}
// The pointer to member picks the attribute, so one template serves all the getters; Exchange does
// the same for the setters.
template <class T>
T Query(HDC handle, T GdiDC::*field, T failure) {
  GdiDC* dc = FindDC(handle);
  return dc ? dc->*field : failure;
}
}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF c) { return Exchange(dc, &GdiDC::textColor, c, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return Query(dc, &GdiDC::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF c) { return Exchange(dc, &GdiDC::bkColor, c, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return Query(dc, &GdiDC::bkColor, CLR_INVALID); }
Integer SetBkMode(HDC dc, Integer mode) {
  // Both accepted modes are non-zero, which leaves 0 free to mean failure.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Exchange(dc, &GdiDC::bkMode, mode, 0);
}
Integer GetBkMode(HDC dc) { return Query(dc, &GdiDC::bkMode, 0); }
Integer SetStretchBltMode(HDC dc, Integer mode) { return Exchange(dc, &GdiDC::stretchMode, mode, 0); }
Integer GetStretchBltMode(HDC dc) { return Query(dc, &GdiDC::stretchMode, 0); }
Integer SetROP2(HDC dc, Integer mode) {
  // ApplyRop2 turns the mode into a four-bit code by subtracting 1, so only 1 to 16 are
  // meaningful.
  if (mode < R2_BLACK || mode > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Exchange(dc, &GdiDC::rop2, mode, 0);
}
Integer GetROP2(HDC dc) { return Query(dc, &GdiDC::rop2, 0); }

Integer GetDeviceCaps(HDC handle, Integer index) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return 0;
  const Integer bits = ScreenBitsPerPixel();
  const bool palette = bits <= 8;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return 1920;
    case VERTRES: return 1080;
    // A memory DC reports the depth of its selected bitmap, whatever the screen depth is.
    case BITSPIXEL: return dc->bitmap && !dc->screen ? dc->bitmap->bpp : bits;
    case PLANES: return 1;
    // 20 is the number of static colours; -1 is the usual answer for devices with more than 256
    // colours.
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS: return palette ? RC_PALETTE : 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? (1 << bits) : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

// ---------------------------------------------------------------------------
// Pens, brushes and fonts
// ---------------------------------------------------------------------------
HPEN CreatePen(Integer style, Integer width, COLORREF color) {
  if (style < 0 || static_cast<UINT>(style) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_unique<GdiPen>();
  pen->style = static_cast<UINT>(style);
  // Widths of 0 or less become 1, so a stored pen is at least one pixel wide.
  pen->width = width < 1 ? 1 : width;
  pen->color = color;
  return Register(std::move(pen));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<Integer>(pen->lopnStyle), pen->lopnWidth.X, pen->lopnColor);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* description) {
  // Styles past BS_HATCHED, such as pattern brushes, are refused. The hatch is checked only when
  // the style uses it.
  if (!description || description->lbStyle > BS_HATCHED ||
      (description->lbStyle == BS_HATCHED && description->lbHatch > HS_DIAGCROSS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_unique<GdiBrush>();
  brush->style = description->lbStyle;
  brush->color = description->lbColor;
  brush->hatch = static_cast<Integer>(description->lbHatch);
  return Register(std::move(brush));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  const LOGBRUSH b{BS_SOLID, color, 0};
  return CreateBrushIndirect(&b);
}

HBRUSH CreateHatchBrush(Integer hatch, COLORREF color) {
  // A negative hatch is replaced by 99, which lies past HS_DIAGCROSS, so CreateBrushIndirect
  // rejects it with its usual error.
  const LOGBRUSH b{BS_HATCHED, color, static_cast<std::uintptr_t>(hatch < 0 ? 99 : hatch)};
  return CreateBrushIndirect(&b);
}

HFONT CreateFontIndirectA(const LOGFONTA* description) {
  if (!description) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_unique<GdiFont>();
  font->font = *description;
  // The caller's name may fill the whole array, so the last byte is forced to zero.
  font->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return Register(std::move(font));
}
