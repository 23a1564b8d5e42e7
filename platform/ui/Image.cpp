#include "platform/ui/Image.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "platform/ui/Forms.h"
#include "platform/ui/SurfaceWidget.h"

namespace {

// The control's widget; it serves its control once the control is made.
class ImageWidget : public TSurfaceWidget<TImage> {
public:
  using TSurfaceWidget::TSurfaceWidget;

protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (Owner) Owner->Invalidate();
  }
  // A scroll box moves its child when it scrolls: a surface of the visible
  // part is drawn again there.
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    if (Owner && Owner->SurfaceArea() != Owner->WantedArea()) Owner->Invalidate();
  }
  // The second press of a quick pair arrives as a double click: the control
  // hears the double click, then the press, as of any other press.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (Owner) Owner->DblClick();
    mousePressEvent(event);
  }
};

}  // namespace

void TImage::DblClick() { RunEvent(this, OnDblClick); }

TImage::TImage(TWinControl* parent)
    : TControl(parent, new ImageWidget(ParentWidget(parent))),
      picture_(std::make_shared<TPicture>()),
      surface_(std::make_shared<TBitmap>()),
      alive_(std::make_shared<bool>(true)) {
  surface_->SetPixelFormat(pf32bit);
  surface_->Canvas()->OnChange = [this](TPersistent*) { Widget()->update(); };
  picture_->OnChange = [this](TPersistent*) { PictureChanged(); };
  Widget()->resize(105, 105);
  Widget()->setMouseTracking(true);
  static_cast<ImageWidget*>(Widget())->Owner = this;
}

TImage::~TImage() {
  *alive_ = false;
  if (auto* widget = static_cast<ImageWidget*>(Widget())) widget->Owner = nullptr;
  surface_->Canvas()->OnChange = nullptr;
  picture_->OnChange = nullptr;
}

TCanvas* TImage::Canvas() { return picture_->Bitmap()->Canvas(); }

void TImage::SetAutoSize(bool value) {
  autoSize_ = value;
  PictureChanged();
}

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Schedule();
}

void TImage::SetTransparent(bool value) {
  transparent_ = value;
  if (TGraphic* graphic = picture_->Graphic()) graphic->SetTransparent(value);
  Schedule();
}

void TImage::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TControl::SetBounds(left, top, width, height);
  Schedule();
}

void TImage::PictureChanged() {
  TGraphic* graphic = picture_->Graphic();
  if (graphic && transparent_ != graphic->Transparent()) graphic->SetTransparent(transparent_);
  if (autoSize_ && graphic && !graphic->Empty() && Align() == alNone)
    TControl::SetBounds(Left(), Top(), graphic->Width(), graphic->Height());
  Schedule();
}

void TImage::Invalidate() {
  TControl::Invalidate();
  Schedule();
}

void TImage::Schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, Widget(), [this] {
    scheduled_ = false;
    // A surface that cannot be made is reported; the next change draws again.
    Application->Dispatch([this] { Update(); });
  });
}

void TImage::Update() {
  if (drawing_) {
    pending_ = true;  // the running drawing call draws again when it ends
    return;
  }
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<TPicture> picture = picture_;
  const std::shared_ptr<TBitmap> surface = surface_;
  do {
    pending_ = false;
    const Integer width = std::max(Widget()->width(), 1);
    const Integer height = std::max(Widget()->height(), 1);
    area_ = WantedArea();
    const Integer left = area_.Left, top = area_.Top;
    if (surface->Width() != area_.Width() || surface->Height() != area_.Height())
      surface->SetSize(area_.Width(), area_.Height());
    drawing_ = true;
    TCanvas* canvas = surface->Canvas();
    canvas->Brush()->SetColor(FromQColor(Widget()->palette().color(QPalette::Window)));
    canvas->FillRect(Rect(0, 0, area_.Width(), area_.Height()));
    // Held while it draws: the picture may be given another graphic meanwhile.
    if (const std::shared_ptr<TGraphic> shared = picture->SharedGraphic();
        shared && !shared->Empty() && Widget()->isVisible()) {
      TGraphic* graphic = shared.get();
      // May run long (an animation); the window may go meanwhile. A picture
      // that cannot draw is reported by the application's handler.
      const bool stretch = stretch_;
      Application->Dispatch([&] {
        if (stretch)
          canvas->StretchDraw(Rect(-left, -top, width - left, height - top), graphic);
        else
          canvas->Draw(-left, -top, graphic);
      });
    }
    if (!*alive) return;
    drawing_ = false;
    Widget()->update();
  } while (pending_);
}

TRect TImage::WantedArea() const {
  // Nothing of a hidden control is seen: it is drawn again when it is shown.
  if (!Widget()->isVisible()) return Rect(0, 0, 1, 1);
  const Integer width = std::max(Widget()->width(), 1);
  const Integer height = std::max(Widget()->height(), 1);
  if (Int64(width) * height <= kWholeSurfacePixels) return Rect(0, 0, width, height);
  const QRect seen = Widget()->visibleRegion().boundingRect() & QRect(0, 0, width, height);
  if (seen.isEmpty()) return Rect(0, 0, 1, 1);
  return Rect(seen.left(), seen.top(), seen.right() + 1, seen.bottom() + 1);
}

void PaintSurface(QPainter& painter, TBitmap& surface, Integer left, Integer top) {
  const Integer width = surface.Width();
  const Integer height = surface.Height();
  if (width <= 0 || height <= 0) return;
  QImage image(width, height, QImage::Format_RGB32);
  for (Integer y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), surface.ScanLine(y), static_cast<size_t>(width) * 4);
  painter.drawImage(left, top, image);
}

void TImage::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown) Application->Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
}

void TImage::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove) Application->Dispatch([&] { OnMouseMove(this, shift, x, y); });
}

void TImage::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) Application->Dispatch([&] { OnMouseUp(this, button, shift, x, y); });
}

void TImage::Paint(QPainter& painter) {
  // A part of a large control that has come into view (the window grew)
  // is drawn on the next turn.
  if (area_ != WantedArea()) Schedule();
  PaintSurface(painter, *surface_, area_.Left, area_.Top);
}
