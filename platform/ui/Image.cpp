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
    if (surface->Width() != width || surface->Height() != height) surface->SetSize(width, height);
    drawing_ = true;
    TCanvas* canvas = surface->Canvas();
    canvas->Brush()->SetColor(FromQColor(Widget()->palette().color(QPalette::Window)));
    canvas->FillRect(Rect(0, 0, width, height));
    // Held while it draws: the picture may be given another graphic meanwhile.
    if (const std::shared_ptr<TGraphic> shared = picture->SharedGraphic();
        shared && !shared->Empty() && Widget()->isVisible()) {
      TGraphic* graphic = shared.get();
      // May run long (an animation); the window may go meanwhile. A picture
      // that cannot draw is reported by the application's handler.
      const bool stretch = stretch_;
      Application->Dispatch([&] {
        if (stretch)
          canvas->StretchDraw(Rect(0, 0, width, height), graphic);
        else
          canvas->Draw(0, 0, graphic);
      });
    }
    if (!*alive) return;
    drawing_ = false;
    Widget()->update();
  } while (pending_);
}

void PaintSurface(QPainter& painter, TBitmap& surface) {
  const Integer width = surface.Width();
  const Integer height = surface.Height();
  if (width <= 0 || height <= 0) return;
  QImage image(width, height, QImage::Format_RGB32);
  for (Integer y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), surface.ScanLine(y), static_cast<size_t>(width) * 4);
  painter.drawImage(0, 0, image);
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

void TImage::Paint(QPainter& painter) { PaintSurface(painter, *surface_); }
