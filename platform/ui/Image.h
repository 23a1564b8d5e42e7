// TImage: the picture control, on a retained surface.
#pragma once

#include <memory>

#include "platform/graphics/Graphics.h"
#include "platform/ui/Controls.h"

class QPainter;

// Shows a retained surface (a 32-bit layer bitmap) with its top-left corner
// at (left, top) of the widget: the paint event of the controls that draw
// outside Qt's painting.
void PaintSurface(QPainter& painter, TBitmap& surface, Integer left = 0, Integer top = 0);

// A picture control. All drawing goes to its retained surface, a layer
// bitmap of the control's size, outside Qt's paint event; the paint event
// only shows the surface. A change of the picture redraws the surface once
// the running handler has returned (Update redraws at once). Drawing a
// graphic may take long: an animation without a thread of its own plays
// inside the drawing call while the application's events run, and every
// change of the surface shows at the next paint.
class TImage : public TControl {
public:
  explicit TImage(TWinControl* parent);
  ~TImage() override;

  TPicture* Picture() { return picture_.get(); }
  // The canvas of the picture's bitmap (a picture of another kind becomes
  // an empty bitmap first), as the class library's TImage gives it.
  TCanvas* Canvas();
  // The control takes the picture's size.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  // The picture fills the control.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  // The picture's transparent parts show the control's background.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // Draws the picture on the surface now (a hidden control draws when it
  // is shown); Invalidate draws it once the running handler has returned.
  void Update();
  void Invalidate();
  // Whether a drawing call is running (an animation inside it, say).
  bool Drawing() const { return drawing_; }
  // The retained surface (what the control shows): the whole control, or,
  // for a control larger than kWholeSurfacePixels (a large picture in a
  // scroll box, of which a window shows only a part), only the part of it
  // that can be seen, whose place in the control SurfaceArea gives. A
  // hidden control keeps a surface of one pixel and draws when it is shown.
  TBitmap& Surface() { return *surface_; }
  static constexpr Int64 kWholeSurfacePixels = Int64(1) << 20;
  TRect SurfaceArea() const { return area_; }
  // The part of the control that the surface should cover now.
  TRect WantedArea() const;
  void Paint(QPainter& painter);
  // Runs OnDblClick, as a double click of the user does; its second press
  // then runs OnMouseDown as every press does.
  void DblClick();
  TNotifyEvent OnDblClick;

  // Act as the user's pointer: they run the handlers through the
  // application's dispatcher.
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  void MouseMove(TShiftState shift, Integer x, Integer y);
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);

  // The pointer over the control. After a press the control keeps receiving
  // the pointer, also outside itself, until the button is released.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

private:
  void PictureChanged();
  void Schedule();

  // Shared with a running drawing call, which keeps them while it runs,
  // even when the control goes meanwhile.
  std::shared_ptr<TPicture> picture_;
  std::shared_ptr<TBitmap> surface_;
  std::shared_ptr<bool> alive_;
  bool autoSize_ = false;
  bool stretch_ = false;
  bool transparent_ = false;
  bool drawing_ = false;
  bool pending_ = false;
  TRect area_{0, 0, 0, 0};
  bool scheduled_ = false;
};
