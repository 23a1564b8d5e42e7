/*
 * Wraps the system clipboard in one shared object whose Open calls are counted, so methods that
 * open it for themselves can run inside a caller's own Open. The count and the emptied_ flag carry
 * state between calls: within one outer Open the first SetAsHandle empties the clipboard and later
 * ones add further formats. Graphics go out through PutGraphic and come back through AssignTo,
 * which loads them while the clipboard is still open.
 */
#include "platform/graphics/Clipbrd.h"

#include "platform/graphics/Bitmap.h"

namespace {
// Frees data that the clipboard did not take. Bitmaps and palettes are GDI objects; other formats
// are freed as global memory.
void Discard(Word format, HANDLE data) {
  if (!data) return;
  if (format == CF_BITMAP || format == CF_PALETTE)
    DeleteObject(static_cast<HGDIOBJ>(data));
  else
    GlobalFree(static_cast<HGLOBAL>(data));
}

// Opens the clipboard for a scope.
class OpenScope {
public:
  explicit OpenScope(TClipboard& c) : c_(c) { c_.Open(); }
  ~OpenScope() { c_.Close(); }
  OpenScope(const OpenScope&) = delete;
  OpenScope& operator=(const OpenScope&) = delete;

private:
  TClipboard& c_;
};
}  // namespace

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

void TClipboard::Open() {
  if (openCount_ == 0) {
    if (!OpenClipboard(nullptr)) throw Exception("Cannot open clipboard");
    emptied_ = false;
  }
  // Counted after the system call, so a failed Open leaves the count at 0 and needs no Close.
  ++openCount_;
}

void TClipboard::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ == 0) CloseClipboard();
}

void TClipboard::Clear() {
  OpenScope scope(*this);
  EmptyClipboard();
  emptied_ = true;
}

bool TClipboard::HasFormat(Word format) { return IsClipboardFormatAvailable(format) != FALSE; }

HANDLE TClipboard::GetAsHandle(Word format) {
  OpenScope scope(*this);
  return GetClipboardData(format);
}

void TClipboard::SetAsHandle(Word format, HANDLE value) {
  OpenScope scope(*this);
  // The flag is reset by the next outermost Open, so a lone call replaces the old contents.
  if (!emptied_) Clear();
  if (!SetClipboardData(format, value)) {
    Discard(format, value);
    throw Exception("Cannot put the data on the clipboard");
  }
}

Integer TClipboard::FormatCount() { return CountClipboardFormats(); }

Word TClipboard::Formats(Integer index) {
  OpenScope scope(*this);
  UINT format = 0;
  // Each format is found from the one before it, so index 2 takes three steps from 0.
  for (Integer i = 0; i <= index; ++i)
    if ((format = EnumClipboardFormats(format)) == 0) ListIndexError(index);
  return Word(format);
}

void TClipboard::PutGraphic(TGraphic& graphic) {
  OpenScope scope(*this);
  Clear();
  Word format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  graphic.SaveToClipboardFormat(format, data, palette);
  // A refused handle is still ours and is freed without raising, unlike in SetAsHandle.
  if (data && !SetClipboardData(format, data)) Discard(format, data);
  if (palette && !SetClipboardData(CF_PALETTE, static_cast<HGDIOBJ>(palette))) DeleteObject(palette);
}

void TClipboard::Assign(TPersistent* source) {
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    // A picture without a graphic leaves the clipboard as it was.
    if (picture->Graphic()) PutGraphic(*picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    PutGraphic(*graphic);
    return;
  }
  TPersistent::Assign(source);
}

void TClipboard::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    OpenScope scope(*this);
    bitmap->LoadFromClipboardFormat(CF_BITMAP, GetClipboardData(CF_BITMAP),
                                    static_cast<HPALETTE>(static_cast<HGDIOBJ>(GetClipboardData(CF_PALETTE))));
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(dest)) {
    OpenScope scope(*this);
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
      if (!TPicture::SupportsClipboardFormat(Word(format))) continue;
      HANDLE palette = GetClipboardData(CF_PALETTE);
      picture->LoadFromClipboardFormat(Word(format), GetClipboardData(format),
                                       static_cast<HPALETTE>(static_cast<HGDIOBJ>(palette)));
      return;
    }
    throw EInvalidGraphic("Unsupported clipboard format");
  }
  TPersistent::AssignTo(dest);
}
