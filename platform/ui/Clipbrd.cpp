#include "platform/ui/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/ui/Forms.h"

bool ClipboardHasBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

TClipboardViewer::TClipboardViewer() : connection_(std::make_unique<QObject>()) {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, connection_.get(), [this] {
    if (OnChange && Application) Application->Dispatch([this] { OnChange(nullptr); });
  });
}

TClipboardViewer::~TClipboardViewer() = default;
