// BMP files and the DIBs inside them. Every size from the data is computed
// in 64 bits and checked before anything is allocated or read.
#include "platform/graphics/BmpFormat.h"

#include <bit>
#include <cstring>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace {
// The cap is 268,435,456 pixels. Padding included, a row takes at most 4 bytes per pixel, so
// uncompressed pixel data never passes 2^30 bytes and its size still fits the 32-bit counts that
// stream reads take.
constexpr Int64 kMaxPixels = Int64(1) << 28;
// Run-length data fills at most 255 pixels with two bytes; the pixels
// beyond what it can fill (left 0, at the cost of real ones) may be this
// many at most.
constexpr Int64 kMaxUnfilledPixels = Int64(1) << 26;
// 255 pixels from 2 bytes is 127.5 per byte, rounded up so that the estimate in ReadDibPixels
// never falls below what the data can really fill.
constexpr Int64 kRunPixelsPerByte = 128;
constexpr WORD kSignature = 0x4D42;  // "BM"

// Turns a short read into EInvalidGraphic that names the missing part, so callers may use the
// buffer without looking at a count.
void Read(TStream& stream, void* buffer, Int64 count, const char* what) {
  if (stream.Read(buffer, Integer(count)) != count) InvalidBitmap(Format("%s is incomplete", what));
}

// Builds the value byte by byte, lowest first, so p needs no alignment.
DWORD LoadDword(const Byte* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// A mask must be one unbroken run of set bits. With its trailing zeros shifted out, such a run
// plus one is a power of two: 0x03E0 becomes 0x1F, then 0x20, and passes, while 0x0500 becomes 5,
// then 6, and fails. A mask of all 32 bits wraps to 0 and fails too.
bool ValidMasks(const DWORD m[3]) {
  for (int i = 0; i < 3; ++i)
    if (m[i] == 0 || !std::has_single_bit((m[i] >> std::countr_zero(m[i])) + 1)) return false;
  // No bit may belong to two colours.
  return !(m[0] & m[1]) && !(m[0] & m[2]) && !(m[1] & m[2]);
}
}  // namespace

void InvalidBitmap(const std::string& reason) {
  throw EInvalidGraphic(Format("Bitmap image is not valid (%s)", reason));
}

// Consumes the stream strictly in stored order (header, masks, colour table) and leaves it just
// behind them. headerBytes grows with each part, because ReadBmp derives the earliest possible
// pixel offset from it. The header put into dib.info is rebuilt from checked values, with 40 bytes
// whatever the stored size was.
void ReadDibInfo(TStream& stream, Int64 available, Integer rowsInHeader, DibInfo& dib) {
  Byte header[124] = {};
  if (available < 4) InvalidBitmap("the bitmap header is incomplete");
  Read(stream, header, 4, "the bitmap header");
  const DWORD size = LoadDword(header);
  // The lower bound guarantees a full BITMAPINFOHEADER for the copy below; the upper one is the
  // size of the local buffer.
  if (size < 40 || size > 124) InvalidBitmap(Format("unsupported header size %d", Int64(size)));
  if (available < size) InvalidBitmap("the bitmap header is incomplete");
  Read(stream, header + 4, size - 4, "the bitmap header");
  BITMAPINFOHEADER h;
  std::memcpy(&h, header, sizeof(h));
  // INT32_MIN is refused because it has no positive 32-bit counterpart to serve as a row count.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    InvalidBitmap(Format("invalid size %d x %d", Int64(h.biWidth), Int64(h.biHeight)));
  const WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    InvalidBitmap(Format("unsupported bit count %d", Int64(bpp)));
  const bool runLength = (h.biCompression == BI_RLE8 && bpp == 8) ||
                         (h.biCompression == BI_RLE4 && bpp == 4);
  if (h.biCompression != BI_RGB && !runLength &&
      !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    InvalidBitmap(Format("unsupported compression %d", Int64(h.biCompression)));
  if (runLength && h.biHeight < 0) InvalidBitmap("run-length data must be stored bottom-up");
  const Int64 width = h.biWidth;
  // With rowsInHeader 2 a stored height of 64 gives 32 rows. A height of 1 gives 0, which is why
  // the check for no rows follows the division.
  const Int64 rows = (h.biHeight < 0 ? -Int64(h.biHeight) : Int64(h.biHeight)) / rowsInHeader;
  if (rows == 0) InvalidBitmap("the bitmap has no rows");
  if (width * rows > kMaxPixels)
    throw EInvalidGraphic(Format("Bitmap image is too large (%d x %d)", width, rows));

  dib.width = Integer(width);
  dib.height = Integer(rows);
  dib.topDown = h.biHeight < 0;
  dib.bpp = bpp;
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, so 12 bytes.
  dib.stride = ((width * bpp + 31) / 32) * 4;
  dib.compression = h.biCompression;
  // Only run-length data needs its stored size. For the other layouts it is computed, so a wrong
  // biSizeImage does no harm.
  dib.imageBytes = runLength ? Int64(h.biSizeImage) : dib.stride * rows;
  dib.headerBytes = size;

  BITMAPINFOHEADER& out = dib.info.bmiHeader;
  out = BITMAPINFOHEADER{};
  out.biSize = sizeof(BITMAPINFOHEADER);
  out.biWidth = dib.width;
  // The sign is kept so that the section has its rows in stored order and the pixels can be read
  // straight into it.
  out.biHeight = dib.topDown ? -dib.height : dib.height;
  out.biPlanes = 1;
  out.biBitCount = bpp;
  // Run-length data is unpacked by DecodeRunLength, so its section is declared as plain pixels;
  // dib.compression still tells how the data is stored.
  out.biCompression = runLength ? BI_RGB : h.biCompression;
  out.biXPelsPerMeter = h.biXPelsPerMeter;
  out.biYPelsPerMeter = h.biYPelsPerMeter;

  if (h.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    // Headers of 52 bytes and more contain the masks at offset 40; behind a shorter one they
    // follow as 12 separate bytes.
    if (size >= 52) {
      std::memcpy(masks, header + 40, sizeof(masks));
    } else {
      if (available < dib.headerBytes + 12) InvalidBitmap("the colour masks are incomplete");
      Read(stream, masks, sizeof(masks), "the colour masks");
      dib.headerBytes += 12;
    }
    if (!ValidMasks(masks)) InvalidBitmap("invalid colour masks");
    std::memcpy(dib.info.bmiColors, masks, sizeof(masks));
  }
  if (bpp <= 8) {
    const Int64 full = Int64(1) << bpp;
    const Int64 stored = h.biClrUsed == 0 ? full : Int64(h.biClrUsed);
    if (stored > 256) InvalidBitmap(Format("invalid colour count %d", stored));
    if (available < dib.headerBytes + 4 * stored) InvalidBitmap("the colour table is incomplete");
    Read(stream, dib.info.bmiColors, 4 * stored, "the colour table");
    // Entries beyond what the pixels can address are read and left out.
    out.biClrUsed = DWORD(std::min(stored, full));
    // Counts the stored entries, not the kept ones. A 4-bit picture with 20 entries keeps 16, yet
    // 80 bytes have gone from the stream.
    dib.headerBytes += 4 * stored;
  }
}

namespace {
// Decodes run-length data (BI_RLE8, BI_RLE4) into bottom-up rows. Runs and
// moves that leave the picture are cut off; pixels never reached stay 0.
void DecodeRunLength(const std::vector<Byte>& data, const DibInfo& dib, Byte* bits) {
  const bool four = dib.compression == BI_RLE4;
  Int64 x = 0, y = 0;  // y counts stored rows, from the bottom
  size_t i = 0;
  // Pixels outside the picture are dropped but x still advances, so later moves count from the
  // right column. A run never wraps into the next row; only the escape codes change y.
  auto put = [&](Byte value) {
    if (x < dib.width && y < dib.height) {
      Byte* row = bits + y * dib.stride;
      if (four) {
        // With 4 bits the even column is the high half of the byte.
        const Byte shift = (x & 1) ? 0 : 4;
        row[x >> 1] = Byte((row[x >> 1] & ~(0x0F << shift)) | ((value & 0x0F) << shift));
      } else {
        row[x] = value;
      }
    }
    ++x;
  };
  // i never passes data.size(), because each advance is preceded by a need() for as many bytes;
  // the unsigned subtraction therefore cannot wrap.
  auto need = [&](size_t n) {
    if (data.size() - i < n) InvalidBitmap("the run-length data ends early");
  };
  while (true) {
    need(2);
    const Byte count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its value, high half first: count 5 with 0x12
      // gives 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k) put(four ? Byte((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // move
      need(2);
      x += data[i], y += data[i + 1];
      i += 2;
    } else {  // a run of literal pixels, padded to a 16-bit boundary
      // Five 4-bit literals take 3 bytes and one byte of padding, so i moves on by 4.
      const size_t bytes = four ? (value + 1) / 2 : value;
      need(bytes + (bytes & 1));
      for (int k = 0; k < value; ++k)
        put(four ? Byte((k & 1) ? data[i + size_t(k / 2)] & 0x0F : data[i + size_t(k / 2)] >> 4)
                 : data[i + size_t(k)]);
      i += bytes + (bytes & 1);
    }
    // Once the top row is passed nothing more can be drawn, so a missing end-of-bitmap code is
    // accepted here.
    if (y >= dib.height) return;
  }
}
}  // namespace

HBITMAP ReadDibPixels(TStream& stream, const DibInfo& dib, Int64 available) {
  const bool runLength = dib.compression == BI_RLE8 || dib.compression == BI_RLE4;
  const Int64 bytes = runLength && dib.imageBytes == 0 ? available : dib.imageBytes;
  if (bytes > available) InvalidBitmap("the pixel data is shorter than its size fields promise");
  // One million bytes can fill at most 128,000,000 pixels. A picture of 268,435,456 would leave
  // 140,435,456 unfilled, above the limit of 67,108,864, and is refused before any memory is
  // taken.
  if (runLength && Int64(dib.width) * dib.height - bytes * kRunPixelsPerByte > kMaxUnfilledPixels)
    throw EInvalidGraphic(Format("Bitmap image is too large (%d x %d; its %d bytes of run-length data cannot fill it)",
                                 Int64(dib.width), Int64(dib.height), bytes));
  std::vector<Byte> data;
  if (runLength) {
    // Read before the section is created, so that truncated data fails without allocating the
    // picture.
    data.resize(size_t(bytes));
    if (stream.Read(data.data(), Integer(bytes)) != bytes)
      InvalidBitmap("the pixel data is shorter than its size fields promise");
  }
  void* bits = nullptr;
  HBITMAP bitmap = GDICheck(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&dib.info),
                                             DIB_RGB_COLORS, &bits, nullptr, 0));
  try {
    if (runLength)
      DecodeRunLength(data, dib, static_cast<Byte*>(bits));
    else if (stream.Read(bits, Integer(bytes)) != bytes)
      InvalidBitmap("the pixel data is shorter than its size fields promise");
  } catch (...) {
    // The handle has no owner until it is returned, so a failed read or decode must delete it
    // here.
    DeleteObject(bitmap);
    throw;
  }
  return bitmap;
}

HBITMAP ReadBmp(TStream& stream) {
  const Int64 start = stream.Position();
  const Int64 available = stream.Size() - start;
  if (available <= 0) return nullptr;
  BITMAPFILEHEADER file;
  if (available < Int64(sizeof(file))) InvalidBitmap("the file header is incomplete");
  Read(stream, &file, sizeof(file), "the file header");
  if (file.bfType != kSignature) InvalidBitmap("the file does not start with BM");
  DibInfo dib;
  ReadDibInfo(stream, available - Int64(sizeof(file)), 1, dib);
  // The pixels start at the offset the file gives, but never inside the
  // header or colour table.
  const Int64 minimum = Int64(sizeof(file)) + dib.headerBytes;
  Int64 offset = file.bfOffBits;
  // An offset at or behind the end of the data also falls back to the first byte after the header
  // parts.
  if (offset < minimum || offset >= available) offset = minimum;
  stream.SetPosition(start + offset);
  return ReadDibPixels(stream, dib, available - offset);
}

void WriteDibRows(TStream& stream, HBITMAP bitmap, BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const Int64 stride = ((Int64(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const Integer rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // In bands, so that no second copy of a large picture is made.
  const Integer band = Integer(std::max<Int64>(1, (Int64(1) << 20) / std::max<Int64>(stride, 1)));
  std::vector<Byte> buffer(size_t(stride * std::min(band, rows)));
  for (Integer row = 0; row < rows; row += band) {
    const Integer count = std::min(band, rows - row);
    GetDIBits(nullptr, bitmap, UINT(row), UINT(count), buffer.data(), info, DIB_RGB_COLORS);
    stream.WriteBuffer(buffer.data(), Integer(stride * count));
  }
}

// GetDIBits needs a bitmap that is not selected into a device context, so the caller must deselect
// it first.
void WriteBmp(TStream& stream, HBITMAP bitmap) {
  DIBSECTION ds{};
  const Integer got = GetObject(bitmap, sizeof(ds), &ds);
  if (got == 0) InvalidBitmap("no bitmap to write");
  // GetObject fills the whole DIBSECTION only for a DIB section; for a device bitmap it returns
  // just the size of the BITMAP part, and the fields behind it stay 0.
  const bool dib = got == Integer(sizeof(DIBSECTION));
  MAXBITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = ds.dsBm.bmWidth;
  h.biHeight = ds.dsBm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = ds.dsBm.bmBitsPixel;
  h.biCompression = BI_RGB;
  if (dib) {
    h.biXPelsPerMeter = ds.dsBmih.biXPelsPerMeter;
    h.biYPelsPerMeter = ds.dsBmih.biYPelsPerMeter;
    const DWORD* m = ds.dsBitfields;
    // BI_RGB implies 5-5-5 for 16 bits and 8-8-8 for 32 bits. Other masks, such as 5-6-5, must be
    // written out or readers would mix up the colours.
    const bool plain16 = m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F;
    const bool plain32 = m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF;
    if ((h.biBitCount == 16 && !plain16) || (h.biBitCount == 32 && !plain32)) {
      h.biCompression = BI_BITFIELDS;
      std::memcpy(info.bmiColors, m, 12);
    }
  }
  // GetDIBits at the bitmap's own depth gives its own table; the count of
  // its entries comes back in biClrUsed (0: all 2^bits).
  Int64 tableBytes = h.biCompression == BI_BITFIELDS ? 12 : 0;
  if (h.biBitCount <= 8) {
    GetDIBits(nullptr, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (h.biClrUsed == 0) h.biClrUsed = DWORD(1) << h.biBitCount;
    tableBytes = 4 * Int64(h.biClrUsed);
  }
  const Int64 stride = ((Int64(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  h.biSizeImage = DWORD(stride * h.biHeight);
  BITMAPFILEHEADER file{};
  file.bfType = kSignature;
  // A full 8-bit table puts the pixels at 14 + 40 + 1024 = 1078; with three masks they start at
  // 66.
  file.bfOffBits = DWORD(sizeof(file) + sizeof(h) + tableBytes);
  file.bfSize = DWORD(file.bfOffBits + h.biSizeImage);
  stream.WriteBuffer(&file, sizeof(file));
  stream.WriteBuffer(&h, sizeof(h));
  if (tableBytes) stream.WriteBuffer(info.bmiColors, Integer(tableBytes));
  WriteDibRows(stream, bitmap, reinterpret_cast<BITMAPINFO*>(&info));
}
