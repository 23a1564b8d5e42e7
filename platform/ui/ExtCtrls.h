// Containers: the control bar that holds tool bars, and the scroll box; the
// rectangle shape and the decorative three-dimensional label.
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

// A label drawn three times for a raised look: the highlight colour up and
// to the left, the shadow colour down and to the right, the font's colour
// between them. A transparent one shows its parent behind the text.
class TLabelEffect : public TControl {
public:
  explicit TLabelEffect(TWinControl* parent);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  TColorValue ColorHighlight() const { return highlight_; }
  void SetColorHighlight(TColorValue value);
  TColorValue ColorShadow() const { return shadow_; }
  void SetColorShadow(TColorValue value);
  // The font's colour, the face of the text.
  TColorValue FaceColor() const { return face_; }
  void SetEffectFont(const TControlFont& font);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // The depth of the highlight and the shadow in pixels.
  Integer Depth() const { return depth_; }

  void Paint(QPainter& painter);

private:
  void Adjust();
  std::string caption_;
  TColorValue highlight_ = clBtnHighlight;
  TColorValue shadow_ = clBtnShadow;
  TColorValue face_ = clWindowText;
  bool transparent_ = false;
  Integer depth_ = 1;
};
