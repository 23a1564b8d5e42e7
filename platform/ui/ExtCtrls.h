// Containers: the control bar that holds tool bars, and the scroll box.
#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/ui/Controls.h"

// A control bar: its bars stay where their Left and Top put them; the
// control bar takes the height of its lowest bar.
class TControlBar : public TWinControl {
public:
  explicit TControlBar(TWinControl* parent);
  void ChildBoundsChanged(TControl* control) override;
  void AdjustSize();
};

// A scroll box: its client area grows with the controls in it and scrolls.
class TScrollBox : public TWinControl {
public:
  explicit TScrollBox(TWinControl* parent);
  QWidget* ClientWidget() const override;
  void ChildBoundsChanged(TControl* control) override;
  // Sizes the client area to the controls (at least the visible area).
  void AdjustClient();

private:
  QWidget* content_;
};

// A rectangle shape: its outline in the pen (colour and style, one pixel
// wide) around its inside in the brush (solid, hatched or clear).
class TShape : public TControl {
public:
  explicit TShape(TWinControl* parent);
  TColor PenColor() const { return penColor_; }
  void SetPenColor(TColor value);
  TPenStyle PenStyle() const { return penStyle_; }
  void SetPenStyle(TPenStyle value);
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor value);
  TBrushStyle BrushStyle() const { return brushStyle_; }
  void SetBrushStyle(TBrushStyle value);
  void Paint(class QPainter& painter);

private:
  TColor penColor_ = clBlack;
  TPenStyle penStyle_ = psSolid;
  TColor brushColor_ = clWhite;
  TBrushStyle brushStyle_ = bsSolid;
};
