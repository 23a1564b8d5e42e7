// The layer's own: the widget of a control drawn on a retained surface.
#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/Controls.h"

// The widget of a control with Paint, MouseDown, MouseMove and MouseUp: the
// paint event shows the control's surface; presses and releases of the left,
// right and middle buttons and every move go to the control, in the
// widget's coordinates; the second press of a double click is a press like
// any other. Qt grabs the pointer for the widget
// while a button is down, so the control keeps receiving it outside itself.
template <class Control>
class TSurfaceWidget : public QWidget {
public:
  using QWidget::QWidget;
  Control* Owner = nullptr;

protected:
  void paintEvent(QPaintEvent*) override {
    if (!Owner) return;
    QPainter painter(this);
    Owner->Paint(painter);
  }
  void mousePressEvent(QMouseEvent* event) override {
    TMouseButton button;
    if (Owner && MouseButtonOf(*event, button)) Owner->MouseDown(button, ShiftStateOf(*event), X(*event), Y(*event));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (Owner) Owner->MouseMove(ShiftStateOf(*event), X(*event), Y(*event));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    TMouseButton button;
    if (Owner && MouseButtonOf(*event, button)) Owner->MouseUp(button, ShiftStateOf(*event), X(*event), Y(*event));
  }

private:
  static Integer X(const QMouseEvent& event) { return static_cast<Integer>(event.position().x()); }
  static Integer Y(const QMouseEvent& event) { return static_cast<Integer>(event.position().y()); }
};
