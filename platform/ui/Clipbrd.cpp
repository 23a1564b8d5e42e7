#include "platform/ui/Clipbrd.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/ui/Forms.h"

namespace {

const char* const kBitmapMimeType = "image/bmp";

QByteArray ToBytes(const std::vector<Byte>& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

std::vector<Byte> FromBytes(const QByteArray& data) {
  return std::vector<Byte>(data.begin(), data.end());
}

}  // namespace

bool ClipboardHasBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

bool ClipboardHasFormat(const std::string& mimeType) {
  if (mimeType == kBitmapMimeType) return ClipboardHasBitmap();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasFormat(QString::fromStdString(mimeType));
}

void ClipboardSetItems(const std::vector<TClipboardItem>& items) {
  auto data = std::make_unique<QMimeData>();
  for (const TClipboardItem& item : items) {
    if (item.MimeType == kBitmapMimeType) {
      QImage image;
      if (!image.loadFromData(ToBytes(item.Data), "BMP")) throw EInvalidGraphic("Bitmap image is not valid");
      data->setImageData(image);
    } else {
      data->setData(QString::fromStdString(item.MimeType), ToBytes(item.Data));
    }
  }
  QGuiApplication::clipboard()->setMimeData(data.release());
}

std::vector<Byte> ClipboardData(const std::string& mimeType) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  if (mimeType != kBitmapMimeType) return FromBytes(data->data(QString::fromStdString(mimeType)));
  if (!data->hasImage()) return {};
  const QImage image = qvariant_cast<QImage>(data->imageData());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "BMP")) return {};
  return FromBytes(bytes);
}

TClipboardViewer::TClipboardViewer() : connection_(std::make_unique<QObject>()) {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, connection_.get(),
                   [this] { RunEvent(nullptr, OnChange); });
}

TClipboardViewer::~TClipboardViewer() = default;
