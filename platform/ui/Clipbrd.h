// The system clipboard on Qt: what it offers, and word of every change (the
// clipboard viewer chain of the system stands for this signal).
#pragma once

#include <memory>

#include "platform/ui/Controls.h"

// Whether the clipboard offers a bitmap (an image of any kind).
bool ClipboardHasBitmap();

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
