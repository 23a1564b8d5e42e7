// TPaintBox: a control that its OnPaint handler draws, on a retained surface.
#pragma once

#include <memory>

#include "platform/graphics/Graphics.h"
#include "platform/ui/Controls.h"

class QPainter;

// A paint box. Its OnPaint handler draws on Canvas, the canvas of a layer
// bitmap of the control's size that the control shows; ClipRect is the part
// to be painted (the whole box, or the part that a paint asks for). Before
// OnPaint runs, the part to be painted is filled with the box's Color, as
// the parent's background shows through a paint box. The pointer's events
// run OnMouseDown, OnMouseMove (also without a button held) and OnMouseUp.
class TPaintBox : public TControl {
public:
  explicit TPaintBox(TWinControl* parent);
  ~TPaintBox() override;

  TCanvas* Canvas() { return surface_->Canvas(); }
  // The part being painted; the whole box outside a paint.
  TRect ClipRect() const;
  TColorValue Color() const { return color_; }
  void SetColor(TColorValue value);
  Integer ClientWidth() const { return Width(); }
  Integer ClientHeight() const { return Height(); }
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // Paints the whole box now; Invalidate paints it once the running handler
  // has returned.
  void Repaint() { PaintRect({0, 0, Width(), Height()}); }
  void Invalidate();
  // Paints the part of the box inside clip now.
  void PaintRect(const TRect& clip);
  // The retained surface (what the control shows).
  TBitmap& Surface() { return *surface_; }
  void Paint(QPainter& painter);

  // Act as the user's pointer: they run the handlers through the
  // application's dispatcher.
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  void MouseMove(TShiftState shift, Integer x, Integer y);
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);

  TNotifyEvent OnPaint;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

private:
  std::unique_ptr<TBitmap> surface_;
  TColorValue color_;
  TRect clip_{};
  bool painting_ = false;
  bool scheduled_ = false;
};
