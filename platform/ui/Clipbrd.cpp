/*
 * Moves bitmaps, GIF data and other bytes between the desktop clipboard, reached through Qt, and
 * the class library's own clipboard. The free functions work on the desktop side; a backend object
 * pulls the desktop's contents in with Refresh and pushes the library's out with Published. Two
 * counters show whether the desktop has changed since the last exchange, and a marker item lets
 * the backend know its own data when it comes back. The QGuiApplication has to exist before the
 * backend or a viewer is made, as both connect to its clipboard.
 */
#include "platform/ui/Clipbrd.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "platform/gdi/Clipboard.h"
#include "platform/graphics/Bitmap.h"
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
  // Bitmaps are held as a Qt image and not as bytes under this type, so the test is for an image.
  if (mimeType == kBitmapMimeType) return ClipboardHasBitmap();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasFormat(QString::fromStdString(mimeType));
}

void ClipboardSetItems(const std::vector<TClipboardItem>& items) {
  // All items are gathered before the clipboard is touched, so a bitmap that fails to load throws
  // with the old contents still in place.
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
  // Qt's clipboard takes ownership of the data, hence the release.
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
  // A null image or a failed encoding gives an empty result, the same as no image at all.
  if (image.isNull() || !image.save(&buffer, "BMP")) return {};
  return FromBytes(bytes);
}

// ---------------------------------------------------------------------------

namespace {
// Marks the desktop clipboard's data that we put there ourselves, with the
// class library clipboard's sequence number at that moment.
const char* const kMarkerMimeType = "application/x-pelisko-clipboard";
const char* const kGIFFormatName = "GIF Image";

// With sequence number 7 the marker is the text "7"; once the library's clipboard has another
// number, data marked "7" no longer counts as our own.
QByteArray Marker() { return QByteArray::number(static_cast<qulonglong>(GetClipboardSequenceNumber())); }
}  // namespace

class TQtClipboardBackend : public ClipboardBackend {
public:
  TQtClipboardBackend() {
    // The contents follow the desktop's at once, so that a look at the
    // formats (which does not open the clipboard) sees them.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &connection_, [this] {
      // The count goes up before the clipboard is opened, since Refresh returns at once while the
      // counters match. During Published the signal is our own and must not open the clipboard
      // again.
      ++changes_;
      if (!publishing_ && OpenClipboard(nullptr)) CloseClipboard();
    });
  }

  // The desktop's newer contents come onto the class library's clipboard.
  void Refresh() override {
    if (!InMainThread() || changes_ == seen_) return;
    // Set before the work starts, so a nested call does not load the same contents twice.
    seen_ = changes_;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->data(kMarkerMimeType) == Marker()) return;  // our own
    EmptyClipboard();
    if (data && data->hasImage()) {
      try {
        // The picture travels as the bytes of a bitmap file, the form TBitmap loads, and then
        // becomes a handle with an optional palette.
        const std::vector<Byte> file = ClipboardData(kBitmapMimeType);
        TMemoryStream stream(file);
        TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        Word format = 0;
        HANDLE handle = nullptr;
        HPALETTE palette = nullptr;
        bitmap.SaveToClipboardFormat(format, handle, palette);
        if (handle) SetClipboardData(format, handle);
        if (palette) SetClipboardData(CF_PALETTE, palette);
      } catch (const Exception&) {
        // a picture this layer cannot read is left out
      }
    }
    // Published registers the same name, so both directions meet in one format.
    const UINT gif = RegisterClipboardFormat(kGIFFormatName);
    if (data && data->hasFormat(kGIFMimeType)) {
      const QByteArray bytes = data->data(kGIFMimeType);
      if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(bytes.size()))) {
        std::memcpy(GlobalLock(block), bytes.data(), static_cast<size_t>(bytes.size()));
        GlobalUnlock(block);
        SetClipboardData(gif, block);
      }
    }
  }

  // The class library's clipboard changed: the desktop gets the same.
  void Published() override {
    if (!InMainThread()) return;
    std::vector<TClipboardItem> items;
    if (HANDLE handle = GetClipboardData(CF_BITMAP)) {
      TBitmap bitmap;
      bitmap.LoadFromClipboardFormat(CF_BITMAP, handle, static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)));
      TMemoryStream stream;
      bitmap.SaveToStream(stream);
      items.push_back({kBitmapMimeType, stream.TakeBytes()});
    }
    if (auto* block = static_cast<HGLOBAL>(GetClipboardData(RegisterClipboardFormat(kGIFFormatName)))) {
      const auto* bytes = static_cast<const Byte*>(GlobalLock(block));
      items.push_back({kGIFMimeType, std::vector<Byte>(bytes, bytes + GlobalSize(block))});
      GlobalUnlock(block);
    }
    // The marker goes along even when there is no bitmap or GIF, so an emptied library clipboard
    // also replaces what the desktop held.
    const QByteArray marker = Marker();
    items.push_back({kMarkerMimeType, std::vector<Byte>(marker.begin(), marker.end())});
    publishing_ = true;
    ClipboardSetItems(items);
    publishing_ = false;
    // Counts our own change as seen, so the next Refresh does not read it back.
    seen_ = changes_;
  }

private:
  // Context object of the connection: the lambda is disconnected when it is destroyed.
  QObject connection_;
  unsigned changes_ = 1;  // the desktop's contents are new at the start
  unsigned seen_ = 0;
  bool publishing_ = false;
};

namespace {
std::unique_ptr<TQtClipboardBackend>& Backend() {
  static std::unique_ptr<TQtClipboardBackend> backend;
  return backend;
}
}  // namespace

void InstallQtClipboard() {
  if (Backend()) return;
  Backend() = std::make_unique<TQtClipboardBackend>();
  SetClipboardBackend(Backend().get());
}

void RemoveQtClipboard() {
  // The backend is unhooked before it is destroyed, so the library is not left with a dangling
  // pointer.
  SetClipboardBackend(nullptr);
  Backend().reset();
}

TClipboardViewer::TClipboardViewer() : connection_(std::make_unique<QObject>()) {
  // Destroying connection_ ends the connection, so OnChange cannot run for a viewer that is gone.
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, connection_.get(),
                   [this] { RunEvent(nullptr, OnChange); });
}

TClipboardViewer::~TClipboardViewer() = default;
