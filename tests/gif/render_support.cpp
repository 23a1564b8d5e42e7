/*
 * Builds GIF frames and GDI bitmaps in memory from plain lists of pixel values, and reads results
 * back in a form that tests can compare. Both bitmap builders take one value per pixel, row by row
 * from the top, and pack them with the leftmost pixel in the highest bits. A new frame or
 * extension is handed over to its image or frame, so the pointer returned to the test only refers
 * to it.
 */
#include "tests/gif/render_support.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFColorMap.h"

namespace rendertest {

TGIFSubImage* AddFrame(TGIFImage& image, Integer width, Integer height, const std::vector<Byte>& pixels,
                       const std::vector<Rgb>& colours, Integer left, Integer top) {
  auto owned = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* frame = owned.get();
  // The image's list takes the frame over here; the raw pointer was fetched first because the
  // unique_ptr is empty after the move.
  image.Images->Add(std::move(owned));
  frame->SetPlacement(Word(left), Word(top), Word(width), Word(height));
  for (const Rgb& c : colours) frame->LocalTable->AppendColor(TGIFColorMap::JoinColor(c[0], c[1], c[2]));
  if (width > 0 && height > 0) {
    EXPECT_EQ(pixels.size(), size_t(width) * size_t(height));
    for (Integer y = 0; y < height; ++y)
      std::memcpy(frame->RowAt(y), pixels.data() + size_t(y) * size_t(width), size_t(width));
  }
  return frame;
}

TGIFGraphicControlExtension* AddControl(TGIFSubImage& frame, Integer transparent) {
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  TGIFGraphicControlExtension* result = control.get();
  // A negative index leaves both the index and the flag as the constructor set them.
  if (transparent >= 0) {
    control->StoreTransparentIndex(transparent);
    control->StoreTransparentFlag(true);
  }
  frame.ExtensionList->Add(std::move(control));
  return result;
}

bool MaskBit(HBITMAP mask, Integer x, Integer y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  const COLORREF colour = GetPixel(dc, x, y);
  // The previous bitmap goes back in before the DC is deleted, since GDI cannot select a bitmap
  // into a second DC while one still holds it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return colour == RGB(255, 255, 255);
}

std::unique_ptr<TBitmap> IndexedBitmap(TPixelFormat format, Integer width, Integer height,
                                       const std::vector<Rgb>& table, const std::vector<Byte>& values) {
  const Integer bits = format == pf1bit ? 1 : format == pf4bit ? 4 : 8;
  MAXBITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so the first row of values is also the first row in
  // memory.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = WORD(bits);
  info.bmiHeader.biClrUsed = DWORD(table.size());
  for (size_t i = 0; i < table.size(); ++i)
    info.bmiColors[i] = RGBQUAD{table[i][2], table[i][1], table[i][0], 0};
  void* pixels = nullptr;
  HBITMAP handle = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &pixels, nullptr, 0);
  EXPECT_NE(handle, nullptr);
  // DIB rows are padded to 32 bits: 3 pixels of 4 bits are 12 bits, and (12 + 31) / 32 * 4 gives 4
  // bytes.
  const size_t stride = size_t((width * bits + 31) / 32 * 4);
  Byte* rows = static_cast<Byte*>(pixels);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) {
      const Byte v = values[size_t(y * width + x)];
      Byte* at = rows + size_t(y) * stride + size_t(x * bits / 8);
      // With 4 bits, x = 0 gives shift 4 (high half) and x = 1 gives 0; with 1 bit, x = 9 gives 8
      // - 1 - 1 = 6.
      const Integer shift = 8 - bits - (x * bits) % 8;
      *at = Byte((*at & ~(((1 << bits) - 1) << shift)) | (v << shift));
    }
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetHandle(handle);
  return bitmap;
}

HBITMAP MonochromeBitmap(Integer width, Integer height, const std::vector<bool>& set) {
  // CreateBitmap wants rows padded to 16 bits, not 32 as in a DIB: 10 pixels take 2 bytes, 17 take
  // 4.
  const Integer stride = (width + 15) / 16 * 2;
  std::vector<Byte> rows(size_t(stride * height), 0);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x)
      if (set[size_t(y * width + x)]) rows[size_t(y * stride + x / 8)] |= Byte(0x80 >> (x % 8));
  return CreateBitmap(width, height, 1, 1, rows.data());
}

void ProgressLog::Attach(TGIFImage& image) {
  // The handler keeps a pointer to this log, so the log must stay in place for as long as the
  // image can send notifications.
  image.OnProgress = [this](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&,
                            const std::string& text) {
    entries.push_back(std::to_string(int(stage)) + " " + std::to_string(int(percent)) + " " + text);
  };
}

int ProgressLog::Count(TProgressStage stage, const std::string& text) const {
  const std::string prefix = std::to_string(int(stage)) + " ";
  // Compares the start and the end of an entry and ignores the percent between them. The space in
  // the prefix keeps stage 1 from matching 10, and the size check keeps the subtraction from
  // wrapping below zero.
  return int(std::count_if(entries.begin(), entries.end(), [&](const std::string& e) {
    return e.rfind(prefix, 0) == 0 && e.size() >= text.size() && e.compare(e.size() - text.size(), text.size(), text) == 0;
  }));
}

}  // namespace rendertest
