/*
 * Runs a paint handler on a retained bitmap and copies that bitmap out when the widget paints.
 * Changes of size or colour go through Invalidate, which gathers them into one Repaint on a later
 * turn of the event loop. PaintRect does the work: it fits the surface, fills the clip, runs
 * OnPaint and asks the widget to update. The flags scheduled_ and painting_ prevent a second timer
 * and a nested paint.
 */
#include "platform/ui/PaintBox.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"
#include "platform/ui/SurfaceWidget.h"

namespace {

class PaintBoxWidget : public TSurfaceWidget<TPaintBox> {
public:
  using TSurfaceWidget::TSurfaceWidget;

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (Owner) Owner->Invalidate();
  }
};

}  // namespace

TPaintBox::TPaintBox(TWinControl* parent)
    : TControl(parent, new PaintBoxWidget(ParentWidget(parent))), surface_(std::make_unique<TBitmap>()) {
  surface_->SetPixelFormat(pf32bit);
  color_ = FromQColor(Widget()->palette().color(QPalette::Window));
  Widget()->setMouseTracking(true);
  Widget()->resize(105, 105);
  // Set last, so that a resize event during construction finds no owner and schedules nothing.
  static_cast<PaintBoxWidget*>(Widget())->Owner = this;
}

TPaintBox::~TPaintBox() {
  if (auto* widget = static_cast<PaintBoxWidget*>(Widget())) widget->Owner = nullptr;
}

TRect TPaintBox::ClipRect() const { return painting_ ? clip_ : TRect{0, 0, Width(), Height()}; }

void TPaintBox::SetColor(TColorValue value) {
  color_ = value;
  Invalidate();
}

void TPaintBox::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TControl::SetBounds(left, top, width, height);
  Invalidate();
}

void TPaintBox::Invalidate() {
  if (scheduled_) return;
  scheduled_ = true;
  // The widget is the timer's context, so the call is dropped if the widget goes first.
  QTimer::singleShot(0, Widget(), [this] {
    scheduled_ = false;
    Repaint();
  });
}

void TPaintBox::PaintRect(const TRect& clip) {
  // A Repaint from inside OnPaint is ignored, while an Invalidate there still schedules a later
  // paint.
  if (painting_) return;
  const Integer width = std::max(Width(), 1);
  const Integer height = std::max(Height(), 1);
  if (surface_->Width() != width || surface_->Height() != height) surface_->SetSize(width, height);
  // In a 100x50 box the clip (-10, 20, 300, 80) becomes (0, 20, 100, 50).
  clip_ = {std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, width),
           std::min(clip.Bottom, height)};
  if (clip_.Right <= clip_.Left || clip_.Bottom <= clip_.Top) return;
  TCanvas* canvas = surface_->Canvas();
  canvas->Brush()->SetColor(color_);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(clip_);
  // While this is set, ClipRect gives the handler clip_ instead of the whole box.
  painting_ = true;
  RunEvent(this, OnPaint);
  painting_ = false;
  Widget()->update();
}

void TPaintBox::Paint(QPainter& painter) { PaintSurface(painter, *surface_); }

void TPaintBox::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // The arguments are captured by reference, so the lambda must run before Dispatch returns.
  if (OnMouseDown) Application->Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
}

void TPaintBox::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove) Application->Dispatch([&] { OnMouseMove(this, shift, x, y); });
}

void TPaintBox::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) Application->Dispatch([&] { OnMouseUp(this, button, shift, x, y); });
}
