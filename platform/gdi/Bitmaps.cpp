// Device-dependent bitmaps, DIB sections, and moving DIB rows in and out.
#include <bit>
#include <cstring>

#include "platform/gdi/GdiObjects.h"
#include "platform/rtl/Memory.h"

namespace {
// Bitmaps are refused above this many pixels, before any allocation.
constexpr Int64 kMaxPixels = Int64(1) << 28;

// A row is rounded up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes. The width is Int64 so that width * bpp cannot overflow before the pixel
// limit is checked.
Int64 DibStride(Int64 width, Integer bpp) { return ((width * bpp + 31) / 32) * 4; }

bool ValidDibDepth(Integer bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Shifting out the low zeros leaves a solid run of ones only if adding 1 gives a single bit:
// 0x7C00 becomes 0x1F, and 0x20 passes, while 0x5 becomes 0x6 and fails. Zero is tested first
// because its 32 trailing zeros would make the shift undefined.
bool ContiguousMask(DWORD mask) {
  return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1);
}

template <class T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// The layout that a bitmap info describes, with its own colour table.
struct DibLayout {
  // ParseInfo points `surface.table` at the array below, so a layout is filled in place and not
  // copied afterwards; a copy would still point into the first one.
  Surface surface;
  std::array<Bgrx, 256> table{};
};

// Reads the layout of a BITMAPINFO (BI_RGB, or BI_BITFIELDS for 16 and 32
// bits, masks right after the 40 header bytes); false when it is none.
bool ParseInfo(const BITMAPINFO* info, DibLayout& layout, bool withTable) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // INT32_MIN is refused because the negation that turns a top-down height into a positive one
  // would overflow.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || h.biPlanes != 1 || !ValidDibDepth(h.biBitCount))
    return false;
  Surface& s = layout.surface;
  s.width = h.biWidth;
  s.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  s.topDown = h.biHeight < 0;
  s.bpp = h.biBitCount;
  s.stride = DibStride(s.width, s.bpp);
  s.table = layout.table.data();
  // The colour table follows the header at its stated size, which may be larger than the 40 bytes
  // of BITMAPINFOHEADER.
  const Byte* after = reinterpret_cast<const Byte*>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (s.bpp != 16 && s.bpp != 32) return false;
    std::memcpy(s.masks, reinterpret_cast<const Byte*>(info) + sizeof(BITMAPINFOHEADER),
                sizeof(s.masks));
    for (DWORD m : s.masks)
      if (!ContiguousMask(m)) return false;
    // Channels that share a bit could not be separated again, so overlapping masks are refused.
    if ((s.masks[0] & s.masks[1]) || (s.masks[0] & s.masks[2]) || (s.masks[1] & s.masks[2]))
      return false;
    if (h.biSize == sizeof(BITMAPINFOHEADER)) after += sizeof(s.masks);
  } else if (h.biCompression == BI_RGB) {
    DefaultMasks(s.bpp, s.masks);
  } else {
    return false;
  }
  if (s.Indexed()) {
    const Integer full = 1 << s.bpp;
    // Zero or too large a count means the full table: at 8 bits, 0 and 300 both give 256 entries,
    // while 20 gives 20.
    s.tableCount = h.biClrUsed == 0 || h.biClrUsed > DWORD(full) ? full : Integer(h.biClrUsed);
    if (withTable) std::memcpy(layout.table.data(), after, sizeof(Bgrx) * size_t(s.tableCount));
  }
  return true;
}

// The entries past `count` become black, so a pixel index beyond the given colours still finds a
// defined one. `colors` must not lie in b's own table, which is overwritten first, and `count` may
// not exceed the table's size.
void CopyTable(GdiBitmap& b, const Bgrx* colors, Integer count) {
  b.table.fill(kBlack);
  b.tableCount = count;
  std::memcpy(b.table.data(), colors, sizeof(Bgrx) * size_t(count));
}
}  // namespace

// The 16-bit default is five bits per channel with the top bit unused. Depths other than 16 and 32
// get zero masks.
void DefaultMasks(Integer bpp, DWORD masks[3]) {
  if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  } else {
    masks[0] = masks[1] = masks[2] = 0;
  }
}

// The view borrows the bitmap's pixels and colour table without copying them: it is good only
// while the bitmap lives, and what is written through it changes the bitmap.
Surface GdiBitmap::View() const {
  Surface s;
  s.bits = bits.get();
  s.stride = stride;
  s.width = width;
  s.height = height;
  s.topDown = topDown;
  s.bpp = bpp;
  std::memcpy(s.masks, masks, sizeof(masks));
  s.table = table.data();
  s.tableCount = tableCount;
  s.monoDevice = !dib && bpp == 1;
  return s;
}

// Shared by every creation path here. On failure it sets the last error and answers null, so
// callers just pass the null on. The bitmap starts with the default masks and, at 1 bit, a black
// and white table; callers with another format overwrite these afterwards.
std::unique_ptr<GdiBitmap> NewBitmap(bool dib, Integer width, Integer height, Integer bpp,
                                     bool topDown) {
  if (width <= 0 || height <= 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  // Multiplied in 64 bits, since 65536 x 65536 would already overflow 32. The limit of 2^28 pixels
  // comes to 1 GiB at 32 bits.
  if (Int64(width) * height > kMaxPixels) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto b = std::make_unique<GdiBitmap>();
  b->dib = dib;
  b->width = width;
  b->height = height;
  b->topDown = topDown;
  b->bpp = bpp;
  b->stride = DibStride(width, bpp);
  DefaultMasks(bpp, b->masks);
  b->bits.reset(static_cast<Byte*>(AllocatePicture(size_t(b->stride * height))));
  if (!b->bits) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (bpp == 1) CopyTable(*b, kBlackWhite.data(), 2);
  return b;
}

std::unique_ptr<GdiBitmap> CopyBitmap(const GdiBitmap& source) {
  auto b = NewBitmap(source.dib, source.width, source.height, source.bpp, source.topDown);
  if (!b) return nullptr;
  b->compression = source.compression;
  std::memcpy(b->masks, source.masks, sizeof(b->masks));
  b->table = source.table;
  b->tableCount = source.tableCount;
  b->xPelsPerMeter = source.xPelsPerMeter;
  b->yPelsPerMeter = source.yPelsPerMeter;
  // Both bitmaps have the same width, depth and row order, hence the same stride, so the pixels
  // can be copied as one block.
  std::memcpy(b->bits.get(), source.bits.get(), size_t(source.stride * source.height));
  return b;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
HBITMAP CreateBitmap(Integer width, Integer height, UINT planes, UINT bitsPerPixel,
                     const void* bits) {
  if (width < 0 || height < 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (width == 0 || height == 0) return StockMonoBitmap();
  const UINT depth = planes * bitsPerPixel;
  if (planes != 1 || (depth != 1 && depth != 32)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  // Created top-down, so source row y goes to y * stride without flipping.
  auto b = NewBitmap(false, width, height, Integer(depth), true);
  if (!b) return nullptr;
  if (bits) {
    // Source rows are padded to 16 bits.
    const Int64 sourceStride = ((Int64(width) * depth + 15) / 16) * 2;
    // The rows are copied one by one because the strides differ: 10 pixels at 1 bit take 2 bytes
    // in the source and 4 in the bitmap. The 16-bit padding never exceeds the 32-bit one, so a
    // source row always fits.
    const Byte* source = static_cast<const Byte*>(bits);
    for (Integer y = 0; y < height; ++y)
      std::memcpy(b->bits.get() + y * b->stride, source + y * sourceStride, size_t(sourceStride));
  }
  return Register(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC handle, Integer width, Integer height) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return nullptr;
  if (width < 0 || height < 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (width == 0 || height == 0) return StockMonoBitmap();
  // The screen counts as having no bitmap, which leads to a 32-bit device bitmap below. A selected
  // DIB passes on its depth, masks and colours; a selected 1-bit device bitmap gives another 1-bit
  // one.
  const GdiBitmap* selected = dc->screen ? nullptr : dc->bitmap;
  std::unique_ptr<GdiBitmap> b;
  if (selected && selected->dib) {
    b = NewBitmap(true, width, height, selected->bpp, false);
    if (b) {
      b->compression = selected->compression;
      std::memcpy(b->masks, selected->masks, sizeof(b->masks));
      CopyTable(*b, selected->table.data(), selected->tableCount);
    }
  } else {
    b = NewBitmap(false, width, height, selected && selected->bpp == 1 ? 1 : 32, true);
  }
  return b ? Register(std::move(b)) : nullptr;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  // Cleared before any check, so that a failed call leaves the caller with null and not a stale
  // pointer.
  if (bits) *bits = nullptr;
  DibLayout layout;
  if (usage != DIB_RGB_COLORS || section || !ParseInfo(info, layout, true))
    return Fail(ERROR_INVALID_PARAMETER, nullptr);
  const Surface& s = layout.surface;
  auto b = NewBitmap(true, s.width, s.height, s.bpp, s.topDown);
  if (!b) return nullptr;
  b->compression = info->bmiHeader.biCompression;
  std::memcpy(b->masks, s.masks, sizeof(b->masks));
  if (s.Indexed()) CopyTable(*b, layout.table.data(), s.tableCount);
  b->xPelsPerMeter = info->bmiHeader.biXPelsPerMeter;
  b->yPelsPerMeter = info->bmiHeader.biYPelsPerMeter;
  // Read before the move into Register, which leaves `b` empty. The pixels stay the bitmap's
  // property; the caller only writes into them.
  if (bits) *bits = b->bits.get();
  return Register(std::move(b));
}

// ---------------------------------------------------------------------------
// DIB rows
// ---------------------------------------------------------------------------
namespace {
// The colour table that a bitmap's pixels get in another layout.
void ChooseTable(const GdiBitmap& b, DibLayout& target) {
  Surface& t = target.surface;
  if (!t.Indexed()) return;
  // The bitmap's own colours are kept at equal depth or when 1 or 4 bits widen to 8, where they
  // all fit. Otherwise a fixed table serves: 32 to 8 bits takes the halftone colours, 8 to 4 the
  // 16 system colours, 4 to 1 black and white.
  const bool own = b.bpp <= 8 && (t.bpp == b.bpp || (t.bpp == 8 && b.bpp < 8));
  if (own) {
    std::memcpy(target.table.data(), b.table.data(), sizeof(Bgrx) * size_t(b.tableCount));
    t.tableCount = b.tableCount;
  } else if (t.bpp == 8) {
    target.table = HalftoneColors();
    t.tableCount = 256;
  } else if (t.bpp == 4) {
    std::memcpy(target.table.data(), System16Colors().data(), sizeof(Bgrx) * 16);
    t.tableCount = 16;
  } else {
    std::memcpy(target.table.data(), kBlackWhite.data(), sizeof(Bgrx) * 2);
    t.tableCount = 2;
  }
}

// The DIB scan line of image row y, for rows stored bottom-up or top-down.
Integer ScanLineOfRow(const Surface& s, Integer row) { return s.topDown ? row : s.height - 1 - row; }
}  // namespace

Integer GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                  UINT usage) {
  GdiBitmap* b = FindBitmap(handle);
  if (!b) return 0;
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
    return Fail(ERROR_INVALID_PARAMETER, 0);
  BITMAPINFOHEADER& h = info->bmiHeader;
  // A zero bit count asks for the bitmap's format: only the header is filled in, no table or
  // masks, and a pixel buffer is refused.
  if (h.biBitCount == 0) {
    if (bits) return Fail(ERROR_INVALID_PARAMETER, 0);
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bpp);
    h.biCompression = b->dib ? b->compression : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->stride * b->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return b->height;
  }
  DibLayout target;
  {
    // The table, if any, is written by this call; masks may be given.
    const DWORD clrUsed = h.biClrUsed;
    h.biClrUsed = 0;
    const bool parsed = ParseInfo(info, target, false);
    // Put back before the result is tested, so a refused call leaves the caller's header as it
    // was.
    h.biClrUsed = clrUsed;
    if (!parsed || target.surface.width != b->width || target.surface.height != b->height)
      return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  Surface& t = target.surface;
  ChooseTable(*b, target);
  h.biSizeImage = static_cast<DWORD>(t.stride * t.height);
  Byte* afterHeader = reinterpret_cast<Byte*>(info) + h.biSize;
  if (t.Indexed()) {
    const Integer full = 1 << t.bpp;
    // The whole table is written even when fewer colours are in use, so the caller needs room for
    // 1024 bytes after the header at 8 bits.
    std::memcpy(afterHeader, target.table.data(), sizeof(Bgrx) * size_t(full));
    // A full table is reported as 0, a shorter one by its count: 20 colours at 8 bits give 20.
    h.biClrUsed = t.tableCount < full ? DWORD(t.tableCount) : 0;
    h.biClrImportant = 0;
  } else if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) {
    std::memcpy(afterHeader, t.masks, sizeof(t.masks));
  }
  // Without a buffer the call ends here, with header and table filled in for the requested format.
  if (!bits) return b->height;
  if (start >= UINT(t.height)) return 0;
  // Clamped by subtraction, since start + lines could wrap around: with height 100, start 90 and
  // 20 lines, 10 are copied.
  const Integer count = Integer(std::min<UINT>(lines, UINT(t.height) - start));
  const Surface source = b->View();
  RowConverter converter(source, t);
  Byte* out = static_cast<Byte*>(bits);
  for (Integer j = 0; j < count; ++j) {
    // Buffer row j holds DIB scan line start + j.
    const Integer row = ScanLineOfRow(t, Integer(start) + j);
    // The buffer begins with line `start`, so the output offset counts from j alone.
    converter.Convert(source.Row(row), out + Int64(j) * t.stride);
  }
  return count;
}

Integer SetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, const void* bits,
                  const BITMAPINFO* info, UINT usage) {
  GdiBitmap* b = FindBitmap(handle);
  if (!b) return 0;
  DibLayout layout;
  if (!bits || usage != DIB_RGB_COLORS || !ParseInfo(info, layout, true))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  const Surface& s = layout.surface;
  // Pixels are converted but not scaled, so the sizes must match even when only some lines are
  // set.
  if (s.width != b->width || s.height != b->height) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (start >= UINT(s.height)) return 0;
  const Integer count = Integer(std::min<UINT>(lines, UINT(s.height) - start));
  const Surface target = b->View();
  RowConverter converter(s, target);
  const Byte* in = static_cast<const Byte*>(bits);
  for (Integer j = 0; j < count; ++j) {
    const Integer row = ScanLineOfRow(s, Integer(start) + j);
    converter.Convert(in + Int64(j) * s.stride, target.Row(row));
  }
  return count;
}

namespace {
GdiBitmap* SelectedDib(HDC handle) {
  GdiDC* dc = FindDC(handle);
  if (!dc) return nullptr;
  // Only DIBs of up to 8 bits have a colour table that can be read or set through the DC.
  if (!dc->bitmap || !dc->bitmap->dib || dc->bitmap->bpp > 8)
    return Fail<GdiBitmap*>(ERROR_INVALID_PARAMETER, nullptr);
  return dc->bitmap;
}
}  // namespace

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  GdiBitmap* b = SelectedDib(dc);
  if (!b || !colors || start >= UINT(b->tableCount)) return 0;
  // The range is cut at the end of the table: 16 colours, start 10 and count 20 give 6.
  const UINT n = std::min(count, UINT(b->tableCount) - start);
  std::memcpy(colors, b->table.data() + start, n * sizeof(RGBQUAD));
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  GdiBitmap* b = SelectedDib(dc);
  if (!b || !colors || start >= UINT(b->tableCount)) return 0;
  const UINT n = std::min(count, UINT(b->tableCount) - start);
  // Pixels hold indexes, so this recolours the image without touching its bits. The number of
  // colours stays as it was created; entries past it cannot be added here.
  std::memcpy(b->table.data() + start, colors, n * sizeof(RGBQUAD));
  return n;
}
