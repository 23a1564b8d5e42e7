/*
 * Wraps Qt widgets as the controls that form code works with. A control passes its new widget to
 * the TControl base, which registers it with its parent; that parent keeps plain pointers in
 * creation order and uses them for layout. Property calls go down to the widget, while user input
 * comes back through event filters and signal connections and reaches the handlers through
 * Application's dispatcher. Widgets may be freed by Qt along with their parent widget, so the base
 * tracks its widget with a pointer that turns null, and teardown tests it.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/ImgList.h"
#include "platform/ui/Forms.h"

// System colours are resolved to plain RGB first, since the shifts below need red in the low byte.
// For example 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ToQColor(TColorValue color) {
  color = ColorToRGB(color);
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The reverse packing, with alpha dropped: red 64, green 128, blue 255 gives 0xFF8040. A system
// colour that went through ToQColor comes back as its RGB value.
TColorValue FromQColor(const QColor& color) {
  return static_cast<TColorValue>(color.red()) | static_cast<TColorValue>(color.green()) << 8 |
         static_cast<TColorValue>(color.blue()) << 16;
}

// On false, button keeps whatever the caller had in it, so test the result before reading it.
bool MouseButtonOf(const QMouseEvent& event, TMouseButton& button) {
  switch (event.button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
  }
}

TShiftState ShiftStateOf(const QMouseEvent& event) {
  TShiftState shift = 0;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  // buttons() is the state after the event: a press includes the button that went down, a release
  // leaves out the one that came up. Ctrl held during a left press gives 0x04 | 0x08 = 0x0C.
  const Qt::MouseButtons buttons = event.buttons();
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }
std::string FromQString(const QString& text) { return text.toStdString(); }

TColorValue PaletteColor(QPalette::ColorRole role) {
  return FromQColor(QApplication::palette().color(role));
}

// Draws one bevel of the given cut, width pixels deep, and shrinks the box.
void DrawBevel(QPainter& painter, QRect& box, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  const QPalette palette = QApplication::palette();
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  const QColor& topLeft = cut == bvRaised ? light : dark;
  const QColor& bottomRight = cut == bvRaised ? dark : light;
  // One pixel ring per pass, each drawn inside the last because box shrinks by a pixel on every
  // side. A 10x10 box with width 2 comes back as 6x6. The loop stops early once the box is used
  // up, so a deep bevel on a tiny panel is harmless.
  for (int i = 0; i < width && box.width() > 0 && box.height() > 0; ++i) {
    painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), topLeft);
    painter.fillRect(QRect(box.left(), box.top(), 1, box.height()), topLeft);
    // Drawn after the top and left edges, so the shared top-right and bottom-left corner pixels
    // take this colour.
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), bottomRight);
    painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), bottomRight);
    box.adjust(1, 1, -1, -1);
  }
}

class PanelWidget : public QWidget {
public:
  // Runs while the TPanel base is still being built, so it may store the reference to owner but
  // must not use it.
  PanelWidget(QWidget* parent, TPanel& owner) : QWidget(parent), owner_(owner) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_.Paint(painter);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (made_ && owner_.OnResize) owner_.OnResize(&owner_);
  }

public:
  // The panel is made: its OnResize may run (showing the widget while the
  // panel is still being made sends a resize as well).
  void Made() { made_ = true; }

private:
  TPanel& owner_;
  bool made_ = false;
};

// Passes the long part of a control's hint to the application while the
// pointer is over the control.
class HintFilter : public QObject {
public:
  explicit HintFilter(TControl& control) : control_(control) {}
  // Returns false throughout, so the widget still handles its own enter and leave. The hint is
  // read at the moment of entry, which lets SetHint change the text without a new filter.
  bool eventFilter(QObject*, QEvent* event) override {
    if (!Application) return false;
    if (event->type() == QEvent::Enter) Application->SetHint(GetLongHint(control_.Hint()));
    if (event->type() == QEvent::Leave) Application->SetHint("");
    return false;
  }

private:
  TControl& control_;
};

// Lays out a parent's aligned controls whenever its client area changes size.
class AlignFilter : public QObject {
public:
  explicit AlignFilter(TWinControl& control) : control_(control) {}
  // A filter runs before the widget's own resizeEvent. That is why a panel's children are already
  // laid out when its OnResize runs.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) control_.AlignControls();
    return false;
  }

private:
  TWinControl& control_;
};

// Turns a press and release of the left button on a label into its click.
class ClickFilter : public QObject {
public:
  explicit ClickFilter(TControl& control) : control_(control) {}
  // Click is virtual, so the control decides what a click means. Returning true ends the event
  // here, and the label's own release handling does not run.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      control_.Click();
      return true;
    }
    return false;
  }

private:
  TControl& control_;
};

Qt::CursorShape CursorShape(TCursor cursor) {
  switch (cursor) {
    case crCross: return Qt::CrossCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crArrow:
    case crDefault:
    default: return Qt::ArrowCursor;
  }
}

// A speed button's widget. A caption may begin with blanks that set its
// text off from the glyph; the button shows as many of them as fit beside
// the glyph, so that the text itself always shows whole.
class SpeedButtonWidget : public QToolButton {
public:
  using QToolButton::QToolButton;
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) {
    caption_ = caption;
    Fit();
  }
  // Starts again from the full caption each time, so blanks dropped while the button was narrow
  // return when it widens. With "  Save" and room for one blank, it shows " Save". The text is set
  // before each measurement because sizeHint depends on it. The loop ends when the blanks run out,
  // even if the text is still too wide.
  void Fit() {
    QString shown = caption_;
    setText(shown);
    while (shown.startsWith(' ') && sizeHint().width() > width()) {
      shown.remove(0, 1);
      setText(shown);
    }
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QToolButton::resizeEvent(event);
    Fit();
  }

private:
  QString caption_;
};

}  // namespace

// Gives the client widget, not the outer one, so that child coordinates are relative to the area
// that children are placed in. A null result makes the new widget a top-level window.
QWidget* ParentWidget(TWinControl* parent) { return parent ? parent->ClientWidget() : nullptr; }

void RunEvent(TPersistent* sender, const TNotifyEvent& handler) {
  if (handler && Application) Application->Dispatch([&] { handler(sender); });
}

// Splits at the first bar only: "Open|Opens a file" gives "Open" here and "Opens a file" from
// GetLongHint, while "a|b|c" has the long part "b|c".
std::string GetShortHint(const std::string& hint) {
  const size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
  const size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

Qt::CursorShape QtCursorShape(TCursor cursor) { return CursorShape(cursor); }

// ---------------------------------------------------------------------------

TComponent* TComponent::Components(Integer index) const {
  // The range is checked while index is still signed; after the cast a negative index would be a
  // huge one.
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return components_[static_cast<size_t>(index)].get();
}

// Popping one by one fixes the reverse order, which the vector's own destructor does not promise.
// When the owner is itself a control, this runs after ~TControl has deleted its widget, so owned
// controls placed inside that widget find their own widget pointers already null.
TComponent::~TComponent() {
  while (!components_.empty()) components_.pop_back();
}

// The place in the parent's list is the order in which controls of the same alignment are laid
// out. No layout is needed yet, since a new control starts as alNone.
TControl::TControl(TWinControl* parent, QWidget* widget) : parent_(parent), widget_(widget) {
  if (parent) parent->InsertControl(this);
}

// visible_ may have been cleared by a constructor, and then the widget stays hidden. A control
// without a parent is not shown from here.
void TControl::AfterConstruction() {
  if (parent_ && visible_) widget_->show();  // shown with its parent, as a new control is
}

// The order matters: leave the parent's list first so no layout meets a dying control, then detach
// the hint filter, which refers to this control, before the widget goes.
TControl::~TControl() {
  if (parent_) parent_->RemoveControl(this);
  if (hintFilter_ && widget_) widget_->removeEventFilter(hintFilter_.get());
  delete widget_.data();  // null when Qt has already freed it with its parent
}

bool TControl::Showing() const { return widget_ && widget_->isVisible(); }

// The search begins with the control itself and climbs the parents; it gives null when no form is
// among them.
TForm* TControl::ParentForm() const {
  for (const TControl* control = this; control; control = control->parent_)
    if (auto* form = dynamic_cast<const TForm*>(control)) return const_cast<TForm*>(form);
  return nullptr;
}

void TControl::SetCursor(TCursor value) {
  cursor_ = value;
  widget_->setCursor(CursorShape(value));
}

// Runs for alNone too, so that the remaining aligned controls take over the space this one gives
// up.
void TControl::SetAlign(TAlign value) {
  align_ = value;
  if (parent_) parent_->AlignControls();
}

Integer TControl::Left() const { return widget_->x(); }
Integer TControl::Top() const { return widget_->y(); }
Integer TControl::Width() const { return widget_->width(); }
Integer TControl::Height() const { return widget_->height(); }
Integer TControl::PreferredWidth() const { return widget_->sizeHint().width(); }

// Negative sizes become 0. For an aligned control the parent then lays out again and overrides
// part of the request: an alTop control keeps its new height, but its place and width come from
// the layout.
void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  if (parent_) parent_->ChildBoundsChanged(this);
}

// The flag must be set before the layout, because AlignControls skips controls by Visible(), not
// by the widget's state.
void TControl::SetVisible(bool value) {
  visible_ = value;
  widget_->setVisible(value);
  if (parent_ && align_ != alNone) parent_->AlignControls();
}

// Qt sets this attribute when the widget itself is disabled, not when it is merely disabled
// through its parent. isEnabled() would mix the two.
bool TControl::Enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(bool value) { widget_->setEnabled(value); }

// The filter is installed once and stays for the control's life; later calls change only the
// stored text and the tooltip.
void TControl::SetHint(const std::string& value) {
  hint_ = value;
  widget_->setToolTip(ToQString(GetShortHint(value)));
  if (!hintFilter_) {
    hintFilter_ = std::make_unique<HintFilter>(*this);
    widget_->installEventFilter(hintFilter_.get());
  }
}

// ---------------------------------------------------------------------------

TWinControl::TWinControl(TWinControl* parent, QWidget* widget) : TControl(parent, widget) {}

// Children can outlive this object, so their back pointers are cleared; otherwise their
// destructors would call RemoveControl on a destroyed parent.
TWinControl::~TWinControl() {
  for (TControl* control : controls_) control->parent_ = nullptr;
  controls_.clear();
  if (alignFilter_ && ClientWidget()) ClientWidget()->removeEventFilter(alignFilter_.get());
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::ChildBoundsChanged(TControl* control) {
  if (control->Align() != alNone) AlignControls();
}

// The tab reason makes Qt treat this as focus reached by keyboard. The null test covers a widget
// that Qt has already freed.
void TWinControl::SetFocus() {
  if (Widget()) Widget()->setFocus(Qt::TabFocusReason);
}

// Compares with the window's remembered focus widget, so the answer can be true while the window
// is inactive, where hasFocus() would be false.
bool TWinControl::Focused() const { return Widget() && Widget()->window()->focusWidget() == Widget(); }

void TWinControl::WatchClientSize() {
  if (alignFilter_) return;
  alignFilter_ = std::make_unique<AlignFilter>(*this);
  ClientWidget()->installEventFilter(alignFilter_.get());
}

// Gives out the client area from the edges inward, with rest holding what is left. In a 200x100
// area, an alTop of height 20, an alBottom of height 10 and an alLeft of width 50 leave the
// alClient control 150x70 at (50, 20).
void TWinControl::AlignControls() {
  if (aligning_ || !ClientWidget()) return;
  WatchClientSize();
  // Placing a child can run a panel's OnResize, whose handler may move a sibling and arrive back
  // here; the flag makes that nested call return at once.
  aligning_ = true;
  QRect rest = ClientWidget()->rect();
  const auto place = [&](TAlign align) {
    for (TControl* control : controls_) {
      if (control->Align() != align || !control->Visible()) continue;
      QWidget* widget = control->Widget();
      switch (align) {
        case alTop:
          // Sets the widget's geometry directly, not through SetBounds, so the layout does not
          // report its own moves back through ChildBoundsChanged.
          widget->setGeometry(rest.left(), rest.top(), rest.width(), widget->height());
          rest.setTop(rest.top() + widget->height());
          break;
        case alBottom:
          // QRect's bottom() and right() are the last pixel inside, hence the + 1: with rows 0 to
          // 99 and a height of 10, the control starts at 100 - 10 = 90.
          widget->setGeometry(rest.left(), rest.bottom() + 1 - widget->height(), rest.width(),
                              widget->height());
          rest.setBottom(rest.bottom() - widget->height());
          break;
        case alLeft:
          widget->setGeometry(rest.left(), rest.top(), widget->width(), rest.height());
          rest.setLeft(rest.left() + widget->width());
          break;
        case alRight:
          widget->setGeometry(rest.right() + 1 - widget->width(), rest.top(), widget->width(),
                              rest.height());
          rest.setRight(rest.right() - widget->width());
          break;
        case alClient:
          // The edges may have used more than the whole area, so the remainder can be negative and
          // is held at 0.
          widget->setGeometry(rest.left(), rest.top(), std::max(rest.width(), 0),
                              std::max(rest.height(), 0));
          break;
        case alNone: break;
      }
    }
  };
  // The alignment decides first and creation order second: an alTop control made last still spans
  // the full width above an alLeft one made first.
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) place(align);
  aligning_ = false;
}

void TControl::SetFont(const TControlFont& font) {
  // Starts from the widget's present font, so an empty Name, or Height and Size both 0, leaves
  // that part as it is. Height wins over Size: with Height 16 and Size 10 the font is 16 pixels
  // high.
  QFont qfont = widget_->font();
  if (!font.Name.empty()) qfont.setFamily(ToQString(font.Name));
  if (font.Height > 0)
    qfont.setPixelSize(font.Height);
  else if (font.Size > 0)
    qfont.setPointSize(font.Size);
  qfont.setBold(font.Bold);
  qfont.setItalic(font.Italic);
  qfont.setUnderline(font.Underline);
  widget_->setFont(qfont);
  QPalette palette = widget_->palette();
  // Widgets draw their text with different palette roles: labels use WindowText, edit boxes Text
  // and buttons ButtonText. Setting all three lets one method serve every kind of control.
  palette.setColor(QPalette::WindowText, ToQColor(font.Color));
  palette.setColor(QPalette::Text, ToQColor(font.Color));
  palette.setColor(QPalette::ButtonText, ToQColor(font.Color));
  widget_->setPalette(palette);
  // Comes last so that an auto-sized label measures itself with the new font.
  FontChanged();
}

void TControl::Repaint() { widget_->repaint(); }
void TControl::Invalidate() { widget_->update(); }

void TControl::DoClick() {
  if (OnClick && Application) Application->Dispatch([this] { OnClick(this); });
}

// ---------------------------------------------------------------------------

TPanel::TPanel(TWinControl* parent)
    : TWinControl(parent, new PanelWidget(ParentWidget(parent), *this)),
      color_(PaletteColor(QPalette::Button)) {
  // The panel's members, OnResize among them, exist from here on, so the widget may now use them.
  static_cast<PanelWidget*>(Widget())->Made();
}

void TPanel::SetCaption(const std::string& value) {
  caption_ = value;
  Invalidate();
}
void TPanel::SetColor(TColorValue value) {
  color_ = value;
  Invalidate();
}
void TPanel::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  Invalidate();
}
void TPanel::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  Invalidate();
}
void TPanel::SetBevelWidth(Integer value) {
  bevelWidth_ = std::max(value, 1);
  Invalidate();
}

// Both bevels shrink the same box, so the inner one nests in the outer and the caption is centred
// in what remains. A 100x40 panel with both bevels at width 2 leaves 96x36, then 92x32.
void TPanel::Paint(QPainter& painter) {
  QRect box = Widget()->rect();
  painter.fillRect(box, ToQColor(color_));
  DrawBevel(painter, box, bevelOuter_, bevelWidth_);
  DrawBevel(painter, box, bevelInner_, bevelWidth_);
  if (!caption_.empty()) painter.drawText(box, Qt::AlignCenter, ToQString(caption_));
}

// ---------------------------------------------------------------------------

TLabel::TLabel(TWinControl* parent)
    : TControl(parent, new QLabel(ParentWidget(parent))), color_(PaletteColor(QPalette::Window)) {
  // Also applies color_ to the palette through SetColor, so the label begins with its background
  // filled.
  SetTransparent(false);
  clickFilter_ = std::make_unique<ClickFilter>(*this);
  Widget()->installEventFilter(clickFilter_.get());
}

std::string TLabel::Caption() const {
  return FromQString(static_cast<QLabel*>(Widget())->text());
}

void TLabel::SetCaption(const std::string& value) {
  auto* label = static_cast<QLabel*>(Widget());
  // Without this, Qt would guess the format and could render a caption such as "<b>x</b>" as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(ToQString(value));
  Adjust();
}

void TLabel::SetTransparent(bool value) {
  transparent_ = value;
  Widget()->setAutoFillBackground(!value);
  SetColor(color_);
}

// The colour is stored and put in the palette even while the label is transparent; it shows once
// the background fill is turned on again.
void TLabel::SetColor(TColorValue value) {
  color_ = value;
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::Window, ToQColor(value));
  Widget()->setPalette(palette);
}

void TLabel::SetAutoSize(bool value) {
  autoSize_ = value;
  Adjust();
}

void TLabel::SetWordWrap(bool value) {
  static_cast<QLabel*>(Widget())->setWordWrap(value);
  // Wrapping needs a width that stays put, so it ends auto-sizing. Turning wrapping off does not
  // bring auto-sizing back; call SetAutoSize for that.
  if (value) autoSize_ = false;
}

void TLabel::Adjust() {
  if (autoSize_) Widget()->adjustSize();
}

// ---------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TWinControl* parent)
    : TControl(parent, new SpeedButtonWidget(ParentWidget(parent))) {
  auto* button = static_cast<QToolButton*>(Widget());
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Clicking the button leaves the keyboard focus where it was, for instance in an edit box.
  button->setFocusPolicy(Qt::NoFocus);
  // Calls DoClick and not Click: Click presses the Qt button, which emits this same signal, and
  // would go round in a loop.
  QObject::connect(button, &QToolButton::clicked, [this] { DoClick(); });
}

// Reads the stored caption, not the button's text, which may have lost leading blanks in Fit.
std::string TSpeedButton::Caption() const {
  return FromQString(static_cast<SpeedButtonWidget*>(Widget())->Caption());
}
void TSpeedButton::SetCaption(const std::string& value) {
  static_cast<SpeedButtonWidget*>(Widget())->SetCaption(ToQString(value));
}
bool TSpeedButton::Flat() const { return static_cast<QToolButton*>(Widget())->autoRaise(); }
void TSpeedButton::SetFlat(bool value) { static_cast<QToolButton*>(Widget())->setAutoRaise(value); }

void TSpeedButton::SetGlyph(const std::string& picture) {
  auto* button = static_cast<QToolButton*>(Widget());
  button->setIcon(NamedPicture(picture));
  button->setIconSize(QSize(16, 16));
  // The icon changes the size hint, so the number of blanks that fit has to be worked out again.
  static_cast<SpeedButtonWidget*>(button)->Fit();
}

// Qt's click() already ignores a disabled button; the hidden case is tested here. OnClick then
// runs through the clicked signal.
void TSpeedButton::Click() {
  if (Widget()->isVisible()) static_cast<QToolButton*>(Widget())->click();
}

// ---------------------------------------------------------------------------

TEdit::TEdit(TWinControl* parent) : TWinControl(parent, new QLineEdit(ParentWidget(parent))) {
  // The lambda reads OnChange when the signal fires, so a handler assigned later still works. Qt
  // sends no signal when the new text equals the old.
  QObject::connect(static_cast<QLineEdit*>(Widget()), &QLineEdit::textChanged,
                   [this] { RunEvent(this, OnChange); });
}

bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Widget())->isReadOnly(); }
void TEdit::SetReadOnly(bool value) { static_cast<QLineEdit*>(Widget())->setReadOnly(value); }

TEdit::~TEdit() = default;

void TEdit::SetFocus() {
  TWinControl::SetFocus();
  // Needed when the box already has the focus: Qt then sends no focus event that would select the
  // text.
  static_cast<QLineEdit*>(Widget())->selectAll();
}

void TEdit::SetInputPattern(const std::string& pattern) {
  auto* edit = static_cast<QLineEdit*>(Widget());
  // The box owns the validator as its Qt parent. It checks editing by the user, not setText, and
  // lets through text that could still grow into a match.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromStdString(pattern)), edit));
}

TEditN::TEditN(TWinControl* parent) : TEdit(parent) {
  // Allows "-12" and refuses "1-2". An empty box and a lone "-" also match, so code that converts
  // the text must expect both.
  SetInputPattern("-?[0-9]*");
}

std::string TEdit::Text() const { return FromQString(static_cast<QLineEdit*>(Widget())->text()); }
void TEdit::SetText(const std::string& value) {
  static_cast<QLineEdit*>(Widget())->setText(ToQString(value));
}

// ---------------------------------------------------------------------------

TMemo::TMemo(TWinControl* parent) : TWinControl(parent, new QPlainTextEdit(ParentWidget(parent))) {
  QObject::connect(static_cast<QPlainTextEdit*>(Widget()), &QPlainTextEdit::textChanged,
                   [this] { RunEvent(this, OnChange); });
}

TStrings TMemo::Lines() const {
  TStrings lines;
  const QString text = static_cast<QPlainTextEdit*>(Widget())->toPlainText();
  // Splitting an empty string would give one empty line, but an empty box should count as no
  // lines. A text ending in a break, such as "a\n", does give a last empty line.
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split('\n')) lines.Add(FromQString(line));
  return lines;
}

// Breaks go between the lines, with none after the last. A list holding just one empty line
// therefore becomes an empty text, which Lines reads back as no lines.
void TMemo::SetLines(const TStrings& lines) {
  QStringList text;
  for (Integer i = 0; i < lines.Count(); ++i) text.append(ToQString(lines[i]));
  static_cast<QPlainTextEdit*>(Widget())->setPlainText(text.join('\n'));
}

// Sets the same wrap mode as SetScrollBars, so the later of the two calls decides.
void TMemo::SetWordWrap(bool value) {
  static_cast<QPlainTextEdit*>(Widget())->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth
                                                                : QPlainTextEdit::NoWrap);
}

namespace {
// Keeps Return from typing a line break.
class NoReturnFilter : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // True swallows the key before the edit sees it. Key_Enter is the keypad's key. Breaks in
    // pasted text or in text set by code still get in.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
  }
};
}  // namespace

void TMemo::SetWantReturns(bool value) {
  if (value) {
    // Destroying the filter is enough, as Qt drops a destroyed filter object from the widget by
    // itself.
    returnFilter_.reset();
  } else if (!returnFilter_) {
    returnFilter_ = std::make_unique<NoReturnFilter>();
    Widget()->installEventFilter(returnFilter_.get());
  }
}

std::string TMemo::Text() const {
  return FromQString(static_cast<QPlainTextEdit*>(Widget())->toPlainText());
}
void TMemo::SetText(const std::string& value) {
  static_cast<QPlainTextEdit*>(Widget())->setPlainText(ToQString(value));
}
bool TMemo::ReadOnly() const { return static_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }
void TMemo::SetReadOnly(bool value) { static_cast<QPlainTextEdit*>(Widget())->setReadOnly(value); }

void TMemo::SetScrollBars(TScrollStyle value) {
  auto* memo = static_cast<QPlainTextEdit*>(Widget());
  const bool vertical = value == ssVertical || value == ssBoth;
  const bool horizontal = value == ssHorizontal || value == ssBoth;
  memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // With a horizontal bar the lines must stay unwrapped, or there would be nothing to scroll;
  // without one they wrap so that long lines stay readable.
  memo->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TMemo::SetBorderStyle(TBorderStyle value) {
  static_cast<QPlainTextEdit*>(Widget())->setFrameShape(value == bsNone ? QFrame::NoFrame
                                                                        : QFrame::StyledPanel);
}

// ---------------------------------------------------------------------------

TProgressBar::TProgressBar(TWinControl* parent)
    : TWinControl(parent, new QProgressBar(ParentWidget(parent))) {
  auto* bar = static_cast<QProgressBar*>(Widget());
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
}

Integer TProgressBar::Min() const { return static_cast<QProgressBar*>(Widget())->minimum(); }
Integer TProgressBar::Max() const { return static_cast<QProgressBar*>(Widget())->maximum(); }
// Qt keeps the range in order: a minimum above the maximum raises the maximum with it. A position
// left outside the new range is reset, so set the limits before the position.
void TProgressBar::SetMin(Integer value) { static_cast<QProgressBar*>(Widget())->setMinimum(value); }
void TProgressBar::SetMax(Integer value) { static_cast<QProgressBar*>(Widget())->setMaximum(value); }
Integer TProgressBar::Position() const { return static_cast<QProgressBar*>(Widget())->value(); }
void TProgressBar::SetPosition(Integer value) {
  // QProgressBar ignores a value outside its range, so without the clamp a position of 150 in
  // 0..100 would leave the bar unchanged instead of full.
  static_cast<QProgressBar*>(Widget())->setValue(std::clamp(value, Min(), Max()));
}
