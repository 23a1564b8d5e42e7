/*
 * Turns named SVG sources into icons, bitmap pixels and indexed lists of icons. NamedPicture wraps
 * a source in an icon engine that renders when a size is asked for and keeps the result, while
 * DrawNamedPicture renders once into a bitmap that the caller has already sized. TImageList calls
 * NamedPicture as each name is added and afterwards only hands out the stored icons. Its two
 * vectors grow together in Add, so one index serves both.
 */
#include "platform/ui/ImgList.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include "platform/graphics/Bitmap.h"
#include "resources/Pictures.h"

namespace {

// Renders an SVG picture at whatever size is asked for, so that it stays
// sharp at 2x; the disabled form is the style's greyed copy.
class SvgPictureEngine : public QIconEngine {
public:
  explicit SvgPictureEngine(const QByteArray& svg) : svg_(svg) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // The picture is rendered in device pixels and drawn back into the logical rectangle: a 16x16
    // rect on a device of ratio 2 asks for 32x32 pixels.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture = scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale);
    painter->drawPixmap(rect, picture);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // size is in the device's pixels: scale times the size the picture covers.
  QPixmap scaledPixmap(const QSize& pixels, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // The mode is part of the key, so the greyed form and the normal one of the same size are kept
    // apart; a normal 32x32 picture has the key "32x32/0".
    const QString key = QString("%1x%2/%3").arg(pixels.width()).arg(pixels.height()).arg(int(mode));
    if (auto cached = cache_.find(key); cached != cache_.end()) return *cached;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg_);
    // Leaves before a painter is opened on an image without pixels, and before anything is cached.
    if (!renderer.isValid() || pixels.isEmpty()) return {};
    {
      // The block ends the painter before the image is moved into the pixmap.
      QPainter painter(&image);
      renderer.render(&painter);
    }
    QPixmap picture = QPixmap::fromImage(std::move(image));
    if (mode == QIcon::Disabled && QApplication::style()) {
      QStyleOption option;
      option.palette = QApplication::palette();
      picture = QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
    }
    picture.setDevicePixelRatio(scale);
    cache_.insert(key, picture);
    return picture;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new SvgPictureEngine(svg_); }
  QString key() const override { return QStringLiteral("pelisko-svg"); }

private:
  QByteArray svg_;
  QHash<QString, QPixmap> cache_;
};

}  // namespace

QIcon NamedPicture(const std::string& name) {
  const QByteArray svg = PictureSource(name);
  if (svg.isEmpty() || !QSvgRenderer(svg).isValid()) return {};
  // The icon takes ownership of the engine.
  return QIcon(new SvgPictureEngine(svg));
}

bool DrawNamedPicture(const std::string& name, TBitmap& bitmap, TColorValue background) {
  const QByteArray svg = PictureSource(name);
  QSvgRenderer renderer(svg);
  const int width = bitmap.GetWidth();
  const int height = bitmap.GetHeight();
  // Every check comes before the first change to bitmap, which is what keeps it unchanged on
  // false.
  if (svg.isEmpty() || !renderer.isValid() || width <= 0 || height <= 0) return false;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(ToQColor(background));
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
  }
  // The format is set before the rows are fetched, because the loop writes three bytes for each
  // pixel.
  bitmap.SetPixelFormat(pf24bit);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<Byte*>(bitmap.ScanLine(y));
    const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      // The bytes go in the order blue, green, red: pixel 2 fills bytes 6, 7 and 8 of its row.
      row[3 * x] = static_cast<Byte>(qBlue(source[x]));
      row[3 * x + 1] = static_cast<Byte>(qGreen(source[x]));
      row[3 * x + 2] = static_cast<Byte>(qRed(source[x]));
    }
  }
  bitmap.Changed(&bitmap);
  return true;
}

// ---------------------------------------------------------------------------

TImageList::TImageList(const std::vector<std::string>& names) {
  for (const std::string& name : names) Add(name);
}

Integer TImageList::Add(const std::string& name) {
  names_.push_back(name);
  // An unknown name still adds a null icon, so both vectors keep the same length.
  icons_.push_back(NamedPicture(name));
  return Count() - 1;
}

// With duplicate names the first index is the answer.
Integer TImageList::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<Integer>(i);
  return -1;
}

std::string TImageList::Name(Integer index) const {
  return index >= 0 && index < Count() ? names_[static_cast<size_t>(index)] : std::string();
}

QIcon TImageList::Icon(Integer index) const {
  return index >= 0 && index < Count() ? icons_[static_cast<size_t>(index)] : QIcon();
}
