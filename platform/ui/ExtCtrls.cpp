#include "platform/ui/ExtCtrls.h"

#include <QEvent>
#include <QScrollArea>
#include <algorithm>

namespace {

// Keeps the scroll box's client area in step with its visible area.
class ViewportFilter : public QObject {
public:
  explicit ViewportFilter(TScrollBox& box) : box_(box) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) box_.AdjustClient();
    return false;
  }

private:
  TScrollBox& box_;
};

}  // namespace

TControlBar::TControlBar(TWinControl* parent) : TWinControl(parent, new QWidget(ParentWidget(parent))) {
  Widget()->resize(100, 2);
}

void TControlBar::ChildBoundsChanged(TControl* control) {
  TWinControl::ChildBoundsChanged(control);
  AdjustSize();
}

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
  area->setWidget(content_);
  area->setWidgetResizable(false);
  content_->resize(1, 1);
  auto* filter = new ViewportFilter(*this);
  filter->setParent(area);
  area->viewport()->installEventFilter(filter);
}

QWidget* TScrollBox::ClientWidget() const { return content_; }

void TScrollBox::ChildBoundsChanged(TControl* control) {
  TWinControl::ChildBoundsChanged(control);
  AdjustClient();
}

void TScrollBox::AdjustClient() {
  const QSize visible = static_cast<QScrollArea*>(Widget())->viewport()->size();
  int right = visible.width();
  int bottom = visible.height();
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    if (!control->Visible() || control->Align() == alClient) continue;
    right = std::max(right, control->Left() + control->Width());
    bottom = std::max(bottom, control->Top() + control->Height());
  }
  if (content_->size() != QSize(right, bottom)) content_->resize(right, bottom);
}
