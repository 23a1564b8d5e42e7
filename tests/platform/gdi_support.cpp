/*
 * Builds DIB sections for the tests and gives two views of their pixels: raw values straight from
 * bitmap memory, and colours as GDI reports them through a DC. Values and SetValues both find
 * their rows through LayoutOf, so they agree on order whichever way the bitmap is stored. A bitmap
 * must outlive the ScopedDC that holds it. The rest handles temporary folders, files and external
 * programs.
 */
#include "gdi_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Masks and table share the space after the header, so a call should give one or the other. Masks,
// when given, must hold three DWORDs, since 12 bytes are copied. The caller owns the bitmap.
HBITMAP MakeDib(Integer width, Integer height, Integer bpp, const std::vector<std::uint32_t>& table,
                bool topDown, const std::vector<DWORD>& masks) {
  MAXBITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = topDown ? -height : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = WORD(bpp);
  info.bmiHeader.biCompression = masks.empty() ? BI_RGB : BI_BITFIELDS;
  if (!masks.empty()) std::memcpy(info.bmiColors, masks.data(), 12);
  if (!table.empty()) {
    // States how many entries are valid; left at zero, it would mean the full table for the depth.
    info.bmiHeader.biClrUsed = DWORD(table.size());
    for (size_t i = 0; i < table.size(); ++i)
      info.bmiColors[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
  }
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr,
                          nullptr, 0);
}

namespace {
struct Layout {
  Byte* bits;
  Int64 stride;
  Integer width, height, bpp;
  bool topDown;
  // Finds row y counted from the top. In a bottom-up bitmap of height 5, row 0 is the last in
  // memory, at 4 * stride.
  Byte* Row(Integer y) const { return bits + stride * (topDown ? y : height - 1 - y); }
};

Layout LayoutOf(HBITMAP dib) {
  DIBSECTION ds{};
  GetObject(dib, sizeof(ds), &ds);
  return {static_cast<Byte*>(DIBSectionBits(dib)), ds.dsBm.bmWidthBytes, ds.dsBm.bmWidth,
          ds.dsBm.bmHeight, ds.dsBm.bmBitsPixel, ds.dsBmih.biHeight < 0};
}
}  // namespace

// Below 8 bits the leftmost pixel sits in the highest bits: at 1 bit, x = 10 is bit 5 of byte 1;
// at 4 bits, x = 5 is the low half of byte 2. Deeper pixels are read low byte first.
std::vector<std::uint32_t> Values(HBITMAP dib) {
  const Layout l = LayoutOf(dib);
  std::vector<std::uint32_t> values;
  for (Integer y = 0; y < l.height; ++y) {
    const Byte* row = l.Row(y);
    for (Integer x = 0; x < l.width; ++x) {
      switch (l.bpp) {
        case 1: values.push_back((row[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: values.push_back(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4); break;
        case 8: values.push_back(row[x]); break;
        case 16: values.push_back(row[2 * x] | row[2 * x + 1] << 8); break;
        case 24: values.push_back(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16); break;
        default:
          values.push_back(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 |
                           std::uint32_t(row[4 * x + 3]) << 24);
      }
    }
  }
  return values;
}

// Expects width * height values in the order Values returns. At 1 and 4 bits the neighbours in the
// byte are kept: writing 9 at x = 5 turns 0x3A into 0x39.
void SetValues(HBITMAP dib, const std::vector<std::uint32_t>& values) {
  const Layout l = LayoutOf(dib);
  size_t i = 0;
  for (Integer y = 0; y < l.height; ++y) {
    Byte* row = l.Row(y);
    for (Integer x = 0; x < l.width; ++x, ++i) {
      const std::uint32_t v = values[i];
      switch (l.bpp) {
        case 1: row[x / 8] = Byte((row[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8))); break;
        case 4:
          row[x / 2] = x % 2 ? Byte((row[x / 2] & 0xF0) | (v & 15)) : Byte((row[x / 2] & 15) | (v << 4));
          break;
        case 8: row[x] = Byte(v); break;
        case 16: row[2 * x] = Byte(v), row[2 * x + 1] = Byte(v >> 8); break;
        case 24: row[3 * x] = Byte(v), row[3 * x + 1] = Byte(v >> 8), row[3 * x + 2] = Byte(v >> 16); break;
        default: std::memcpy(row + 4 * x, &v, 4);
      }
    }
  }
}

std::vector<std::uint32_t> Colors(HDC dc, Integer width, Integer height) {
  std::vector<std::uint32_t> colors;
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) colors.push_back(Rgb(GetPixel(dc, x, y)));
  return colors;
}

ScopedDC::ScopedDC(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) { old_ = SelectObject(dc_, bitmap); }
// The bitmap must leave the DC first, or its owner could not delete it afterwards.
ScopedDC::~ScopedDC() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
}

namespace {

// The folders TempFolder made, removed when the test program ends.
struct MadeFolders {
  std::vector<std::filesystem::path> paths;
  ~MadeFolders() {
    // Taking an error code keeps remove_all from reporting failures by exception, which must not
    // leave a destructor.
    std::error_code ignored;
    for (const auto& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

// The process id keeps test programs running side by side apart. Asking for the same name again
// empties and returns the same folder.
std::string TempFolder(const std::string& name) {
  static MadeFolders made;
  const auto path = std::filesystem::temp_directory_path() /
                    ("pelisko-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  made.paths.push_back(path);
  return path.string();
}

int RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The path is tested as given, with no search through PATH.
bool ProgramExists(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<Byte> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held before.
void WriteFile(const std::string& path, const std::vector<Byte>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
