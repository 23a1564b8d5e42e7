// Inside the graphics layer: a memory DC that holds a bitmap for a scope.
#pragma once

#include "platform/graphics/Canvas.h"

class MemoryDC {
public:
  // Raises EOutOfResources when the DC cannot be made or the bitmap is held
  // by another DC.
  explicit MemoryDC(HBITMAP bitmap) : dc_(GDICheck(CreateCompatibleDC(nullptr))) {
    old_ = SelectObject(dc_, bitmap);
    if (!old_) {
      DeleteDC(dc_);
      GDIError();
    }
  }
  ~MemoryDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  operator HDC() const { return dc_; }

private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};
