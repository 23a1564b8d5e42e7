// The image among the class library's pictures: registered for the file
// extension "GIF" and the clipboard format "GIF Image" while the library is
// loaded, and its two clipboard forms.
#include <cstring>
#include <vector>

#include "gif/GIFImage.h"
#include "platform/gdi/Clipboard.h"

void MeasurePaletteDisplay() {
  HDC screen = GetDC(nullptr);
  struct Release {
    HDC dc;
    ~Release() { ReleaseDC(nullptr, dc); }
  } release{screen};
  PaletteDisplay = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) <= 8;
  DitherOnPaletteDisplay = PaletteDisplay;
}

namespace {

// Registration when the library is loaded, and its undoing when it is
// unloaded. The main-thread hand-off that painters use lives as long as the
// program, so nothing has to keep it alive here.
struct LibraryRegistration {
  LibraryRegistration() {
    TPicture::RegisterFileFormat("GIF", gifmsg::FormatName, GraphicClassOf<TGIFImage>());
    GIFClipboardFormat = static_cast<Word>(RegisterClipboardFormatA(gifmsg::FormatName));
    TPicture::RegisterClipboardFormat(GIFClipboardFormat, GraphicClassOf<TGIFImage>());
    MeasurePaletteDisplay();
  }
  ~LibraryRegistration() { TPicture::UnregisterGraphicClass(GraphicClassOf<TGIFImage>()); }
  LibraryRegistration(const LibraryRegistration&) = delete;
  LibraryRegistration& operator=(const LibraryRegistration&) = delete;
};

const LibraryRegistration registration;

}  // namespace

void TGIFImage::SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) {
  format = 0;
  data = nullptr;
  palette = nullptr;
  if (Images->GetCount() == 0) return;
  TBitmap* composite = CompositeBitmap();
  if (composite != nullptr) composite->SaveToClipboardFormat(format, data, palette);
  try {
    TMemoryStream stream;
    SaveToStream(stream);
    const std::vector<Byte>& bytes = stream.Bytes();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    // Without memory for it the GIF form is left out; the bitmap still goes.
    if (block == nullptr) return;
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (SetClipboardData(GIFClipboardFormat, block) == nullptr) {
      GlobalFree(block);
      RaiseGIFError(gifmsg::ClipboardStoreFailed);
    }
  } catch (...) {
    // The caller never gets the bitmap's handles then.
    if (data != nullptr) DeleteObject(static_cast<HGDIOBJ>(data));
    if (palette != nullptr) DeleteObject(palette);
    format = 0;
    data = nullptr;
    palette = nullptr;
    throw;
  }
}

void TGIFImage::LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) {
  if (data == nullptr) data = GetClipboardData(format);
  if (format == GIFClipboardFormat && data != nullptr) {
    HGLOBAL block = static_cast<HGLOBAL>(data);
    const size_t size = GlobalSize(block);
    const void* bytes = GlobalLock(block);
    if (bytes == nullptr) RaiseGIFError(gifmsg::UnsupportedClipboardFormat);
    std::vector<Byte> copy(static_cast<const Byte*>(bytes), static_cast<const Byte*>(bytes) + size);
    GlobalUnlock(block);
    // What follows the trailer (the block may be larger than the stream) is
    // never read.
    TMemoryStream stream(std::move(copy));
    LoadFromStream(stream);
    return;
  }
  if (format == CF_BITMAP && data != nullptr) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    Assign(&bitmap);
    return;
  }
  RaiseGIFError(gifmsg::UnsupportedClipboardFormat);
}
