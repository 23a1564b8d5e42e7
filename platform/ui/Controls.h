// Components and controls: thin wrappers that own a Qt widget and offer the
// class library's properties and events. Form code uses only these classes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/classes/Classes.h"

class QWidget;
class QPainter;
class TWinControl;

// A colour value: red in bits 0-7, green in 8-15, blue in 16-23.
using TColorValue = Cardinal;

using TNotifyEvent = std::function<void(TPersistent* Sender)>;

// ---------------------------------------------------------------------------
// TComponent: owns the components created through Add, and frees them in the
// reverse order of their creation.
// ---------------------------------------------------------------------------
class TComponent : public TPersistent {
public:
  TComponent() = default;
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    components_.push_back(std::move(component));
    return raw;
  }
  Integer ComponentCount() const { return static_cast<Integer>(components_.size()); }

private:
  std::vector<std::unique_ptr<TComponent>> components_;
};

// A font as the controls take it. Height is in pixels (0: from Size);
// Size is in points (0: the parent's size). An empty Name keeps the parent's.
struct TControlFont {
  std::string Name;
  Integer Height = 0;
  Integer Size = 0;
  bool Bold = false;
  bool Italic = false;
  TColorValue Color = 0;
};

enum class TStandardGlyph { None, Back, Forward, Close, Folder };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle { bsNone, bsSingle };

// ---------------------------------------------------------------------------
// TControl: a component with a widget. Left and Top are relative to the
// parent's client area. Visible is the control's own flag: a control on a
// hidden parent may be Visible without showing.
// ---------------------------------------------------------------------------
class TControl : public TComponent {
public:
  TControl(TWinControl* parent, QWidget* widget);
  ~TControl() override;

  QWidget* Widget() const { return widget_.data(); }
  TWinControl* Parent() const { return parent_; }

  virtual Integer Left() const;
  virtual Integer Top() const;
  virtual Integer Width() const;
  virtual Integer Height() const;
  void SetLeft(Integer value) { SetBounds(value, Top(), Width(), Height()); }
  void SetTop(Integer value) { SetBounds(Left(), value, Width(), Height()); }
  void SetWidth(Integer value) { SetBounds(Left(), Top(), value, Height()); }
  void SetHeight(Integer value) { SetBounds(Left(), Top(), Width(), value); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const;
  void SetEnabled(bool value);
  std::string Hint() const;
  void SetHint(const std::string& value);
  void SetFont(const TControlFont& font);

  // Repaint paints at once; Invalidate asks for a paint.
  void Repaint();
  void Invalidate();

  TNotifyEvent OnClick;

protected:
  // Runs OnClick through the application's event dispatcher.
  void DoClick();
  virtual void FontChanged() {}
  // Records the Visible flag without touching the widget.
  void SetVisibleFlag(bool value) { visible_ = value; }

private:
  TWinControl* parent_;
  QPointer<QWidget> widget_;
  bool visible_ = true;
};

// A control that holds other controls in its client area.
class TWinControl : public TControl {
public:
  using TControl::TControl;
  // The widget that child controls are placed in.
  virtual QWidget* ClientWidget() const { return Widget(); }
};

// ---------------------------------------------------------------------------
// The controls
// ---------------------------------------------------------------------------
class TPanel : public TWinControl {
public:
  explicit TPanel(TWinControl* parent);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  TColorValue Color() const { return color_; }
  void SetColor(TColorValue value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  Integer BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(Integer value);

  void Paint(QPainter& painter);

private:
  std::string caption_;
  TColorValue color_;
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  Integer bevelWidth_ = 1;
};

class TLabel : public TControl {
public:
  explicit TLabel(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  // A transparent label shows what its parent painted behind it.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TColorValue Color() const { return color_; }
  void SetColor(TColorValue value);
  // An auto-sized label takes the size of its text.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

protected:
  void FontChanged() override { Adjust(); }

private:
  void Adjust();
  bool transparent_ = false;
  bool autoSize_ = true;
  TColorValue color_;
};

// A button that may be flat and carry a glyph beside its caption.
class TSpeedButton : public TControl {
public:
  explicit TSpeedButton(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  bool Flat() const;
  void SetFlat(bool value);
  void SetGlyph(TStandardGlyph glyph);
  // Acts as a click of the user: a disabled or hidden button does nothing.
  void Click();
};

class TEdit : public TWinControl {
public:
  explicit TEdit(TWinControl* parent);
  std::string Text() const;
  // Fires OnChange, as typing does.
  void SetText(const std::string& value);
  TNotifyEvent OnChange;
};

class TMemo : public TWinControl {
public:
  explicit TMemo(TWinControl* parent);
  std::string Text() const;
  void SetText(const std::string& value);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  void SetScrollBars(TScrollStyle value);
  void SetBorderStyle(TBorderStyle value);
};

class TProgressBar : public TWinControl {
public:
  explicit TProgressBar(TWinControl* parent);
  Integer Min() const;
  Integer Max() const;
  void SetMin(Integer value);
  void SetMax(Integer value);
  Integer Position() const;
  // Clamped to Min..Max.
  void SetPosition(Integer value);
};

// Conversions between colour values and Qt colours, for the layer's own use.
class QColor;
QColor ToQColor(TColorValue color);
TColorValue FromQColor(const QColor& color);
