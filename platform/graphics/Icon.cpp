// ICO files and drawing icons.
#include "platform/graphics/Icon.h"

#include <cstring>

#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/MemoryDC.h"

namespace {
[[noreturn]] void InvalidIcon(const std::string& reason) {
  throw EInvalidGraphic(Format("Icon image is not valid (%s)", reason));
}

// Builds the value byte by byte in little-endian order, so the pointer needs no alignment. The
// caller must have made sure that the bytes exist.
WORD Word16(const Byte* p) { return WORD(p[0] | p[1] << 8); }
DWORD Word32(const Byte* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

struct Entry {
  Integer width, height;  // 0 in the directory means 256
  DWORD size, offset;
};

// The icon of one directory entry: its DIB (height counting the image and
// its mask), the colour pixels, then the AND mask at 1 bit a pixel.
HICON ReadImage(const std::vector<Byte>& file, const Entry& entry) {
  // The iterators are valid only because LoadFromStream has already checked that offset plus size
  // stays within the file.
  TMemoryStream image(std::vector<Byte>(file.begin() + entry.offset, file.begin() + entry.offset + entry.size));
  DibInfo dib;
  ReadDibInfo(image, entry.size, 2, dib);
  if (dib.compression != BI_RGB && dib.compression != BI_BITFIELDS) InvalidIcon("compressed image data");
  // The file pads mask rows to 4 bytes and CreateBitmap expects 2. A width of 48 gives 8 bytes a
  // row here and 6 in maskRow below.
  const Int64 maskStride = ((Int64(dib.width) + 31) / 32) * 4;
  // This check also guards the raw mask pointer below, which reads maskStride * height bytes with
  // no further test.
  if (dib.headerBytes + dib.imageBytes + maskStride * dib.height > Int64(entry.size))
    InvalidIcon("the image data is shorter than its size fields promise");
  HBITMAP color = ReadDibPixels(image, dib, Int64(entry.size) - dib.headerBytes);
  // The mask, bottom-up and padded to 32 bits, becomes a monochrome bitmap
  // of top-down rows padded to 16 bits.
  const Int64 maskRow = ((Int64(dib.width) + 15) / 16) * 2;
  std::vector<Byte> rows(size_t(maskRow * dib.height));
  const Byte* mask = file.data() + entry.offset + dib.headerBytes + dib.imageBytes;
  // Turns the rows over and drops the file's extra padding: maskRow never exceeds maskStride, so
  // each copy stays inside its source row.
  for (Integer y = 0; y < dib.height; ++y)
    std::memcpy(rows.data() + maskRow * y, mask + maskStride * (dib.height - 1 - y), size_t(maskRow));
  HBITMAP monochrome = CreateBitmap(dib.width, dib.height, 1, 1, rows.data());
  if (!monochrome) {
    DeleteObject(color);
    GDIError();
  }
  const ICONINFO info{TRUE, DWORD(dib.width / 2), DWORD(dib.height / 2), monochrome, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
  // GDICheck comes last so that a failure leaks neither.
  DeleteObject(monochrome);
  DeleteObject(color);
  return GDICheck(icon);
}

// How well an image suits: nearest to 32 x 32, then the most bits.
Int64 Fitness(const std::vector<Byte>& file, const Entry& e) {
  // The depth comes from the image's own header, where biBitCount is at byte 14, not from the
  // directory. At ordinary depths size decides first: 32 x 32 at 1 bit scores 1, 48 x 48 at 32
  // bits scores -32000 + 32 = -31968.
  const Byte* dib = file.data() + e.offset;
  const Int64 bits = e.size >= 16 ? Word16(dib + 14) : 0;
  return -(std::abs(e.width - 32) + std::abs(e.height - 32)) * 1000 + bits;
}
}  // namespace

TIcon::~TIcon() {
  if (handle_) DestroyIcon(handle_);
}

void TIcon::SetWidth(Integer) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(Integer) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

// Every change of icon except ReleaseHandle goes through here. It takes ownership of the handle
// and replaces the file bytes with it, so the two always change together; Changed runs last, when
// handle, bytes and size are all in place.
void TIcon::Take(HICON handle, std::vector<Byte> file) {
  if (handle_ && handle_ != handle) DestroyIcon(handle_);
  handle_ = handle;
  file_ = std::move(file);
  width_ = height_ = 0;
  ICONINFO info{};
  if (handle_ && GetIconInfo(handle_, &info)) {
    BITMAP bm{};
    GetObject(info.hbmMask, sizeof(bm), &bm);
    width_ = bm.bmWidth;
    // An icon without a colour bitmap keeps its AND and XOR masks stacked in one bitmap of double
    // height, so a 64-row mask means a 32-row icon.
    height_ = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  Changed(this);
}

// Passing the current handle does nothing and keeps the file bytes. Another handle drops them, so
// a later save is built from the handle.
void TIcon::SetHandle(HICON value) {
  if (value != handle_) Take(value, {});
}

// The caller must destroy the returned handle; the object is left empty and its destructor has
// nothing to free.
HICON TIcon::ReleaseHandle() {
  HICON handle = handle_;
  handle_ = nullptr;
  file_.clear();
  width_ = height_ = 0;
  return handle;
}

void TIcon::LoadFromStream(TStream& stream) {
  const Int64 available = std::max<Int64>(stream.Size() - stream.Position(), 0);
  std::vector<Byte> file(static_cast<size_t>(available));
  if (available && stream.Read(file.data(), Integer(available)) != available) InvalidIcon("the data cannot be read");
  if (file.size() < 6) InvalidIcon("the file header is incomplete");
  const WORD type = Word16(&file[2]), count = Word16(&file[4]);
  if (Word16(&file[0]) != 0 || (type != 1 && type != 2)) InvalidIcon("no icon file header");
  if (count == 0) InvalidIcon("the file holds no image");
  if (file.size() < 6 + 16 * size_t(count)) InvalidIcon("the image directory is incomplete");
  const Entry* best = nullptr;
  std::vector<Entry> entries;
  for (WORD i = 0; i < count; ++i) {
    const Byte* d = &file[6 + 16 * size_t(i)];
    const Entry e{d[0] ? d[0] : 256, d[1] ? d[1] : 256, Word32(d + 8), Word32(d + 12)};
    // The sum is made in 64 bits because two 32-bit fields could wrap round and pass. The minimum
    // of 4 bytes covers the signature comparison below. One bad entry refuses the whole file, even
    // if another image would be chosen.
    if (Int64(e.offset) + e.size > Int64(file.size()) || e.size < 4)
      InvalidIcon("an image lies beyond the data");
    entries.push_back(e);
  }
  // The furthest end of any image, skipped ones included. Bytes after it are cut off before the
  // file is kept: one image of 744 bytes at offset 22 keeps 766.
  Int64 extent = 6 + 16 * Int64(count), bestFitness = 0;
  for (const Entry& e : entries) {
    extent = std::max<Int64>(extent, Int64(e.offset) + e.size);
    if (std::memcmp(&file[e.offset], "\x89PNG", 4) == 0) continue;  // compressed images are not read
    const Int64 fitness = Fitness(file, e);
    // The pointer into entries stays valid because the vector no longer grows. On equal fitness
    // the earlier entry wins.
    if (!best || fitness > bestFitness) best = &e, bestFitness = fitness;
  }
  if (!best) InvalidIcon("the file holds no uncompressed image");
  // Decoding comes before Take, so data that is refused leaves the present icon untouched.
  HICON icon = ReadImage(file, *best);
  file.resize(size_t(extent));
  Take(icon, std::move(file));
}

void TIcon::SaveToStream(TStream& stream) {
  // Loaded bytes go back unchanged, which preserves the images that were not chosen for display.
  if (!file_.empty()) {
    stream.WriteBuffer(file_.data(), Integer(file_.size()));
    return;
  }
  if (!handle_) return;
  ICONINFO info{};
  if (!GetIconInfo(handle_, &info)) GDIError();
  HBITMAP color = info.hbmColor ? info.hbmColor : info.hbmMask;
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section. Any other bitmap, and a 16-bit one,
  // is stored at 32 bits.
  const bool dib = GetObject(color, sizeof(ds), &ds) == Integer(sizeof(DIBSECTION));
  MAXBITMAPINFO image{};
  BITMAPINFOHEADER& h = image.bmiHeader;
  h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width_, height_, 1,
                       WORD(dib && ds.dsBmih.biBitCount != 16 ? ds.dsBmih.biBitCount : 32), BI_RGB, 0, 0, 0, 0, 0};
  if (h.biBitCount <= 8) {
    GetDIBits(nullptr, color, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&image), DIB_RGB_COLORS);
    if (h.biClrUsed == 0) h.biClrUsed = DWORD(1) << h.biBitCount;
  }
  const Int64 table = h.biBitCount <= 8 ? 4 * Int64(h.biClrUsed) : 0;
  // For 32 x 32 at 32 bits this is 4096 bytes, the mask adds 128, and with the 40-byte header the
  // size is 4264.
  const Int64 colorBytes = ((Int64(width_) * h.biBitCount + 31) / 32) * 4 * height_;
  const Int64 maskBytes = ((Int64(width_) + 31) / 32) * 4 * height_;
  const DWORD size = DWORD(40 + table + colorBytes + maskBytes);
  // File header and single directory entry in one block. A side of 256 is written as 0, as are 256
  // colours, and the image starts at 22, right after these 6 + 16 bytes.
  const Byte directory[22] = {0, 0, 1, 0, 1, 0, Byte(width_ < 256 ? width_ : 0), Byte(height_ < 256 ? height_ : 0),
                              Byte(h.biBitCount <= 8 ? h.biClrUsed & 0xFF : 0), 0, 1, 0, Byte(h.biBitCount), 0,
                              Byte(size), Byte(size >> 8), Byte(size >> 16), Byte(size >> 24), 22, 0, 0, 0};
  stream.WriteBuffer(directory, sizeof(directory));
  BITMAPINFOHEADER stored = h;
  // Only the stored copy gets the doubled height that counts the mask; h keeps the real one for
  // writing the colour rows.
  stored.biHeight = height_ * 2;
  stored.biSizeImage = DWORD(colorBytes + maskBytes);
  stream.WriteBuffer(&stored, sizeof(stored));
  if (table) stream.WriteBuffer(image.bmiColors, Integer(table));
  WriteDibRows(stream, color, reinterpret_cast<BITMAPINFO*>(&image));
  MAXBITMAPINFO mask{};
  mask.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width_, height_, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  WriteDibRows(stream, info.hbmMask, reinterpret_cast<BITMAPINFO*>(&mask));
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
  if (!handle_) return;
  ICONINFO info{};
  if (!GetIconInfo(handle_, &info)) return;
  HDC target = canvas.Handle();
  {
    // The mask clears the icon's area (AND, 1 keeps the target); the colour
    // bitmap, black where the icon is transparent, is then mixed in (XOR).
    MemoryDC mask(info.hbmMask);
    // Blitting a monochrome source turns 0 bits into the text colour and 1 bits into the
    // background colour. Black and white make SRCAND clear or keep pixels; the canvas's own
    // colours are put back afterwards.
    const COLORREF text = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(target, RGB(255, 255, 255));
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), mask, 0, 0, width_, height_, SRCAND);
    if (info.hbmColor) {
      MemoryDC color(info.hbmColor);
      StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), color, 0, 0, width_, height_, SRCINVERT);
    } else {
      // Without a colour bitmap the XOR image is the lower half of the mask, hence the source row
      // height_.
      StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), mask, 0, height_, width_, height_,
                 SRCINVERT);
    }
    SetTextColor(target, text);
    SetBkColor(target, back);
  }
  // Deleted only after the block has ended the memory DCs, since a bitmap still selected into a DC
  // cannot be deleted.
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

void TIcon::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    Take(nullptr, {});
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(source)) {
    HICON copy = nullptr;
    ICONINFO info{};
    if (icon->handle_ && GetIconInfo(icon->handle_, &info)) {
      // The copy needs a handle of its own, because each object destroys the one it holds.
      copy = CreateIconIndirect(&info);
      DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      GDICheck(copy);
    }
    Take(copy, icon->file_);
    return;
  }
  TGraphic::Assign(source);
}
