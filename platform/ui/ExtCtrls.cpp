/*
 * Pairs four controls with Qt widgets and keeps their size and picture up to date. The shape and
 * the label have widgets whose paint event calls back into the control's Paint; their setters
 * store a value and ask for a repaint. The control bar and the scroll box work from their children
 * instead: a change of a child's bounds makes them measure the visible children again and resize
 * themselves or their client area.
 */
#include "platform/ui/ExtCtrls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>

namespace {

class LabelEffectWidget : public QWidget {
public:
  // The label is still under construction when it makes this widget, so the reference may be
  // stored here but not used.
  LabelEffectWidget(QWidget* parent, TLabelEffect& owner) : QWidget(parent), owner_(owner) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_.Paint(painter);
  }

private:
  TLabelEffect& owner_;
};

// Keeps the scroll box's client area in step with its visible area.
class ViewportFilter : public QObject {
public:
  explicit ViewportFilter(TScrollBox& box) : box_(box) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) box_.AdjustClient();
    // Answering false lets the viewport handle the event as usual; the filter just listens.
    return false;
  }

private:
  TScrollBox& box_;
};

class ShapeWidget : public QWidget {
public:
  using QWidget::QWidget;
  // Set by the constructor of TShape once its base exists; until then painting does nothing.
  TShape* Owner = nullptr;

protected:
  void paintEvent(QPaintEvent*) override {
    if (!Owner) return;
    QPainter painter(this);
    Owner->Paint(painter);
  }
};

Qt::PenStyle QtPenStyle(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style) {
  switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

}  // namespace

TShape::TShape(TWinControl* parent) : TControl(parent, new ShapeWidget(ParentWidget(parent))) {
  static_cast<ShapeWidget*>(Widget())->Owner = this;
  Widget()->resize(65, 65);
}

void TShape::SetPenColor(TColor value) {
  penColor_ = value;
  Invalidate();
}

void TShape::SetPenStyle(TPenStyle value) {
  penStyle_ = value;
  Invalidate();
}

void TShape::SetBrushColor(TColor value) {
  brushColor_ = value;
  Invalidate();
}

void TShape::SetBrushStyle(TBrushStyle value) {
  brushStyle_ = value;
  Invalidate();
}

void TShape::Paint(QPainter& painter) {
  painter.setBrush(QBrush(ToQColor(brushColor_), QtBrushStyle(brushStyle_)));
  // Width 0 is Qt's cosmetic pen, one pixel wide under whatever scaling the painter has.
  painter.setPen(QPen(ToQColor(penColor_), 0, QtPenStyle(penStyle_)));
  // Qt draws the right and bottom lines at x + width and y + height. One less keeps them inside
  // the widget: a shape 65 wide has its outline at columns 0 and 64.
  painter.drawRect(0, 0, Width() - 1, Height() - 1);
}

TControlBar::TControlBar(TWinControl* parent) : TWinControl(parent, new QWidget(ParentWidget(parent))) {
  // A height of 2 is what AdjustSize computes for a bar without visible children.
  Widget()->resize(100, 2);
}

void TControlBar::ChildBoundsChanged(TControl* control) {
  TWinControl::ChildBoundsChanged(control);
  AdjustSize();
}

// The height is the lowest edge of the visible children plus 2: bars at Top 2 and Top 30, both 26
// high, give 56 + 2 = 58. If the height is unchanged, the parent is not asked to align again, so
// the notification ends here.
void TControlBar::AdjustSize() {
  int bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (Controls(i)->Visible()) bottom = std::max(bottom, Controls(i)->Top() + Controls(i)->Height());
  const int height = bottom + 2;
  if (height != Height()) {
    Widget()->resize(Width(), height);
    if (Parent()) Parent()->AlignControls();
  }
}

TScrollBox::TScrollBox(TWinControl* parent)
    : TWinControl(parent, new QScrollArea(ParentWidget(parent))), content_(new QWidget) {
  auto* area = static_cast<QScrollArea*>(Widget());
  // The scroll area takes ownership of the content widget. It must not resize it, hence the next
  // line: AdjustClient alone decides the size.
  area->setWidget(content_);
  area->setWidgetResizable(false);
  content_->resize(1, 1);
  auto* filter = new ViewportFilter(*this);
  filter->setParent(area);
  // The filter watches the viewport rather than the scroll area, since a scroll bar that appears
  // or goes changes the viewport alone.
  area->viewport()->installEventFilter(filter);
}

QWidget* TScrollBox::ClientWidget() const { return content_; }

void TScrollBox::ChildBoundsChanged(TControl* control) {
  TWinControl::ChildBoundsChanged(control);
  AdjustClient();
}

void TScrollBox::AdjustClient() {
  const QSize visible = static_cast<QScrollArea*>(Widget())->viewport()->size();
  // Starting from the visible size gives the lower limit. In a view of 200 x 100, a control at
  // Left 150 with width 100 makes the client area 250 x 100.
  int right = visible.width();
  int bottom = visible.height();
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    // A control aligned to the client takes its size from this area. Counting it would hold the
    // area at its old size and keep it from shrinking.
    if (!control->Visible() || control->Align() == alClient) continue;
    right = std::max(right, control->Left() + control->Width());
    bottom = std::max(bottom, control->Top() + control->Height());
  }
  if (content_->size() != QSize(right, bottom)) content_->resize(right, bottom);
}

// ---------------------------------------------------------------------------

TLabelEffect::TLabelEffect(TWinControl* parent)
    : TControl(parent, new LabelEffectWidget(ParentWidget(parent), *this)) {}

void TLabelEffect::SetCaption(const std::string& value) {
  caption_ = value;
  Adjust();
}
void TLabelEffect::SetColorHighlight(TColorValue value) {
  highlight_ = value;
  Invalidate();
}
void TLabelEffect::SetColorShadow(TColorValue value) {
  shadow_ = value;
  Invalidate();
}
void TLabelEffect::SetEffectFont(const TControlFont& font) {
  // The font's colour is kept apart because Paint draws three colours with the one font. A new
  // font also changes the size of the text, so the bounds follow.
  face_ = font.Color;
  SetFont(font);
  Adjust();
}
void TLabelEffect::SetTransparent(bool value) {
  transparent_ = value;
  Widget()->setAutoFillBackground(!value);
  Invalidate();
}

void TLabelEffect::Adjust() {
  const QFontMetrics metrics(Widget()->font());
  const QSize text = metrics.size(Qt::TextSingleLine, QString::fromStdString(caption_));
  // The lowest layer is shifted by twice the depth, so the bounds grow by that much: text of 80 x
  // 16 at depth 1 needs 82 x 18.
  SetBounds(Left(), Top(), text.width() + 2 * depth_, text.height() + 2 * depth_);
  Invalidate();
}

void TLabelEffect::Paint(QPainter& painter) {
  const QString text = QString::fromStdString(caption_);
  const QRect area = Widget()->rect();
  painter.setFont(Widget()->font());
  const auto layer = [&](TColorValue color, int offset) {
    painter.setPen(ToQColor(color));
    painter.drawText(area.translated(offset, offset), Qt::AlignLeft | Qt::AlignTop, text);
  };
  // The order matters, as later layers cover earlier ones: the face comes last and lies on top,
  // halfway between the other two.
  layer(highlight_, 0);
  layer(shadow_, 2 * depth_);
  layer(face_, depth_);
}
