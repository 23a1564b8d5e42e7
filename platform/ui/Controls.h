// Components and controls: thin wrappers that own a Qt widget and offer the
// class library's properties and events. Form code uses only these classes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "platform/classes/Classes.h"
#include "platform/classes/Threads.h"
#include "platform/graphics/Colors.h"

class QWidget;
class QPainter;
class TWinControl;

// The controls take the graphics layer's colours (red in bits 0-7, green
// in 8-15, blue in 16-23, or a system colour).
using TColorValue = TColor;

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
    static_cast<TComponent*>(raw)->AfterConstruction();
    return raw;
  }
  Integer ComponentCount() const { return static_cast<Integer>(components_.size()); }
  // The components in the order of their creation.
  TComponent* Components(Integer index) const;

protected:
  // Runs once the last constructor of a component made by Add has run:
  // whatever would reach the whole component (a shown widget sends its
  // events to the control) waits for it.
  virtual void AfterConstruction() {}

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
  bool Underline = false;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TCursor { crDefault = 0, crArrow = -2, crCross = -3, crHourGlass = -11, crHandPoint = -21,
               crAppStart = -19 };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// The pointer's events: the button, the keys and buttons held, the place in
// the control's client area.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 0x01, ssAlt = 0x02, ssCtrl = 0x04, ssLeft = 0x08, ssRight = 0x10,
                             ssMiddle = 0x20;
using TMouseEvent =
    std::function<void(TPersistent* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TPersistent* Sender, TShiftState Shift, Integer X, Integer Y)>;

// ---------------------------------------------------------------------------
// TControl: a component with a widget. Left and Top are relative to the
// parent's client area. Visible is the control's own flag: a control on a
// hidden parent may be Visible without showing. A control is made by its
// owner's Add, which shows its widget on the parent once the control is
// whole, never while a constructor of it still runs.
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
  // The width that shows the control's content (its caption, say) whole at
  // its font.
  Integer PreferredWidth() const;

  bool Visible() const { return visible_; }
  // Whether the control is shown on the screen: it and all its parents visible.
  bool Showing() const;
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // The control's own flag; a control on a disabled parent is inert
  // whatever its own flag says.
  bool Enabled() const;
  void SetEnabled(bool value);
  // The hint in the "short|long" form: the short part is the tooltip, the
  // long part becomes the application's hint while the pointer is over it.
  std::string Hint() const { return hint_; }
  void SetHint(const std::string& value);
  void SetFont(const TControlFont& font);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // Aligned controls are laid out by their parent, in the class library's
  // order: top, bottom, left, right, then the client control.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  // The first form above the control (the control itself when it is one).
  class TForm* ParentForm() const;

  // Repaint paints at once; Invalidate asks for a paint.
  void Repaint();
  void Invalidate();
  // Acts as a click of the user.
  virtual void Click() { DoClick(); }

  TNotifyEvent OnClick;

protected:
  void AfterConstruction() override;
  // Runs OnClick through the application's event dispatcher.
  void DoClick();
  virtual void FontChanged() {}
  // Records the Visible flag without touching the widget.
  void SetVisibleFlag(bool value) { visible_ = value; }

private:
  friend class TWinControl;
  TWinControl* parent_;
  QPointer<QWidget> widget_;
  bool visible_ = true;
  TAlign align_ = alNone;
  TCursor cursor_ = crDefault;
  std::string hint_;
  std::unique_ptr<QObject> hintFilter_;
};

// A control that holds other controls in its client area.
class TWinControl : public TControl {
public:
  TWinControl(TWinControl* parent, QWidget* widget);
  ~TWinControl() override;
  // The widget that child controls are placed in.
  virtual QWidget* ClientWidget() const { return Widget(); }
  Integer ControlCount() const { return static_cast<Integer>(controls_.size()); }
  TControl* Controls(Integer index) const { return controls_.at(static_cast<size_t>(index)); }
  // Lays out the aligned child controls in the client area.
  void AlignControls();
  // Runs when a child control has changed its place or size.
  virtual void ChildBoundsChanged(TControl* control);
  // The keyboard's input goes to the control, as when the user tabs into it
  // (an edit box selects its text); in a window that is not active it goes
  // there once the window is activated.
  virtual void SetFocus();
  bool Focused() const;

private:
  friend class TControl;
  void InsertControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);
  void WatchClientSize();
  std::vector<TControl*> controls_;
  std::unique_ptr<QObject> alignFilter_;
  bool aligning_ = false;
};

// The parts of a "short|long" hint; without "|" both are the whole text.
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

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
  // Runs after the panel changed size, once its aligned controls are laid
  // out again.
  TNotifyEvent OnResize;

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
  // A word-wrapped label breaks its text into lines of its width.
  void SetWordWrap(bool value);
  // A click on the label runs OnClick.
  void Click() override { DoClick(); }

protected:
  void FontChanged() override { Adjust(); }

private:
  void Adjust();
  bool transparent_ = false;
  bool autoSize_ = true;
  TColorValue color_;
  std::unique_ptr<QObject> clickFilter_;
};

// A button that may be flat and carry a glyph beside its caption.
class TSpeedButton : public TControl {
public:
  explicit TSpeedButton(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  bool Flat() const;
  void SetFlat(bool value);
  // The picture called picture of the programs' set (ImgList.h) beside
  // the caption; a name without a picture shows the caption alone.
  void SetGlyph(const std::string& picture);
  // Acts as a click of the user: a disabled or hidden button does nothing.
  void Click() override;
};

class TEdit : public TWinControl {
public:
  explicit TEdit(TWinControl* parent);
  ~TEdit() override;
  std::string Text() const;
  // Fires OnChange, as typing does.
  void SetText(const std::string& value);
  // Takes the focus with its whole text selected, so that typing replaces it.
  void SetFocus() override;
  // A read-only box shows its text and takes no typing.
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  TNotifyEvent OnChange;

protected:
  // Lets the user type only what matches pattern (a regular expression).
  void SetInputPattern(const std::string& pattern);
};

// An edit box for whole numbers: typing takes only digits and a leading
// minus; text set by code stays as it is.
class TEditN : public TEdit {
public:
  explicit TEditN(TWinControl* parent);
};

// A multi-line edit box. OnChange runs on every change of the text, by
// typing or by code.
class TMemo : public TWinControl {
public:
  explicit TMemo(TWinControl* parent);
  std::string Text() const;
  void SetText(const std::string& value);
  // The text as lines, and the text set from lines.
  TStrings Lines() const;
  void SetLines(const TStrings& lines);
  // Long lines wrap at the box's width (on by default).
  void SetWordWrap(bool value);
  // Whether Return types a line break (on by default).
  void SetWantReturns(bool value);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  void SetScrollBars(TScrollStyle value);
  void SetBorderStyle(TBorderStyle value);
  TNotifyEvent OnChange;

private:
  std::unique_ptr<QObject> returnFilter_;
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
Qt::CursorShape QtCursorShape(TCursor cursor);
// The button of a widget's mouse event (false for a button other than left,
// right and middle) and the keys and buttons held during it.
class QMouseEvent;
bool MouseButtonOf(const QMouseEvent& event, TMouseButton& button);
TShiftState ShiftStateOf(const QMouseEvent& event);
// The widget that a control made on parent goes into (none without a parent).
QWidget* ParentWidget(TWinControl* parent);
// Runs an event handler, when set, through the application's dispatcher.
void RunEvent(TPersistent* sender, const TNotifyEvent& handler);
