// Helpers of the graphics-layer tests: DIB sections with given layouts,
// raw pixel access, memory DCs and peer programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

// A DIB section; table entries are given as 0xRRGGBB.
HBITMAP MakeDib(Integer width, Integer height, Integer bpp, const std::vector<std::uint32_t>& table = {},
                bool topDown = false, const std::vector<DWORD>& masks = {});
// Raw pixel values of a DIB section, top row first.
std::vector<std::uint32_t> Values(HBITMAP dib);
void SetValues(HBITMAP dib, const std::vector<std::uint32_t>& values);
// The colour of every pixel as 0xRRGGBB, top row first (through GetPixel).
std::vector<std::uint32_t> Colors(HDC dc, Integer width, Integer height);
constexpr std::uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
constexpr COLORREF Ref(std::uint32_t rgb) { return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }

// A GDI object freed at the end of a scope (declare it before the DCs that
// select it).
template <class H>
class Owned {
public:
  Owned(H handle) : handle_(handle) {}
  ~Owned() {
    if (handle_) DeleteObject(handle_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  operator H() const { return handle_; }

private:
  H handle_;
};

// A memory DC holding a bitmap for a scope.
class ScopedDC {
public:
  explicit ScopedDC(HBITMAP bitmap);
  ~ScopedDC();
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;
  operator HDC() const { return dc_; }

private:
  HDC dc_;
  HGDIOBJ old_;
};

// A fresh empty folder below the system's temporary folder.
std::string TempFolder(const std::string& name);
// Runs a command line; answers its exit status.
int RunCommand(const std::string& command);
bool ProgramExists(const std::string& path);
std::vector<Byte> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<Byte>& bytes);
