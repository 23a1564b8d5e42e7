// The system clipboard on Qt: what it offers, the bitmap and GIF data that
// the programs exchange through it, and word of every change (the clipboard
// viewer chain of the system stands for this signal).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

// The MIME type that carries the registered "GIF Image" format.
inline constexpr const char* kGIFMimeType = "image/gif";

// Whether the clipboard offers a bitmap (an image of any kind).
bool ClipboardHasBitmap();
// Whether the clipboard holds data of a MIME type.
bool ClipboardHasFormat(const std::string& mimeType);

// One item of clipboard data: a MIME type and its bytes.
struct TClipboardItem {
  std::string MimeType;
  std::vector<Byte> Data;
};

// Puts the items on the clipboard together, replacing what it held. An
// item of type "image/bmp" (a Windows bitmap file) goes on as an image, so
// that every program can paste it; other types go on as they are.
// Raises EInvalidGraphic when a bitmap item cannot be read.
void ClipboardSetItems(const std::vector<TClipboardItem>& items);
// The bytes of a MIME type; "image/bmp" gives the clipboard's image as a
// Windows bitmap file. Empty when the clipboard holds none.
std::vector<Byte> ClipboardData(const std::string& mimeType);

// Runs OnChange on the main thread whenever the clipboard's content changes,
// from the viewer's creation to its destruction.
class TClipboardViewer {
public:
  TClipboardViewer();
  ~TClipboardViewer();
  TClipboardViewer(const TClipboardViewer&) = delete;
  TClipboardViewer& operator=(const TClipboardViewer&) = delete;
  TNotifyEvent OnChange;

private:
  std::unique_ptr<QObject> connection_;
};

// Mirrors the class library's clipboard with the desktop's through Qt: a
// bitmap (CF_BITMAP with its palette) as an image, the registered "GIF
// Image" format as image/gif. The application object puts it in place.
class TQtClipboardBackend;
void InstallQtClipboard();
void RemoveQtClipboard();
