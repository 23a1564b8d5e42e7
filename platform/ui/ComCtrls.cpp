/*
 * Wraps Qt widgets as tool bars, status bars, paged controls and sliders; each constructor creates
 * the widget that later methods cast Widget() back to. Tool buttons hold their own style, caption,
 * picture index and down state, and after a change of size they call the bar's Arrange, which lays
 * out the row and tells the bar's parent. Status panels only store their values and invalidate the
 * bar, which draws them all in its next paint event. Tab sheets enter themselves in the page
 * control's list in the order of their tabs, so a tab index also serves as a page index.
 */
#include "platform/ui/ComCtrls.h"

#include <QFontMetrics>

#include <QApplication>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace {

constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kSeparatorWidth = 8;

// Hands its paint events to TStatusBar::Paint, where the panels are known.
class StatusBarWidget : public QWidget {
public:
  StatusBarWidget(QWidget* parent, TStatusBar& owner) : QWidget(parent), owner_(owner) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_.Paint(painter);
  }

private:
  TStatusBar& owner_;
};

// A bar of its own drawing: the separators leave a gap, and nothing else.
class ToolBarWidget : public QWidget {
public:
  using QWidget::QWidget;
};

}  // namespace

// ---------------------------------------------------------------------------

TToolButton::TToolButton(TToolBar* parent)
    : TControl(parent, new QToolButton(ParentWidget(parent))), bar_(parent) {
  auto* button = static_cast<QToolButton*>(Widget());
  button->setAutoRaise(true);
  // Every button is checkable so that SetDown can show it pressed whatever its style. Qt therefore
  // toggles the check mark on each click, and Clicked sets it right again.
  button->setCheckable(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->resize(kButtonWidth, kButtonHeight);
  QObject::connect(button, &QToolButton::clicked, [this] { Clicked(); });
  parent->Arrange();
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  style_ = value;
  auto* button = static_cast<QToolButton*>(Widget());
  const bool separator = value == tbsSeparator || value == tbsDivider;
  button->setEnabled(!separator);
  button->setAutoRaise(true);
  if (separator) button->setText(QString());
  // The width goes back to a fixed value here, so the style has to be set before the caption or
  // picture that widens the button.
  button->resize(separator ? kSeparatorWidth : kButtonWidth, kButtonHeight);
  bar_->Arrange();
}

void TToolButton::SetCaption(const std::string& value) {
  caption_ = value;
  auto* button = static_cast<QToolButton*>(Widget());
  button->setText(QString::fromStdString(value));
  // A button that shows only its picture keeps its width; the new text is stored for when captions
  // are shown again.
  if (button->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
  // A text 30 pixels wide gives max(23, 30 + 8) = 38; one of 10 pixels gives 18, so the button
  // stays at 23.
  const int width = std::max(kButtonWidth, button->fontMetrics().horizontalAdvance(button->text()) + 8);
  button->resize(width, kButtonHeight);
  bar_->Arrange();
}

void TToolButton::SetImageIndex(Integer value) {
  imageIndex_ = value;
  // Without an image list an empty icon is passed, which makes ShowPicture fall back to the
  // caption.
  ShowPicture(bar_->Images() ? bar_->Images()->Icon(value) : QIcon());
}

void TToolButton::ShowPicture(const QIcon& picture) {
  if (style_ == tbsSeparator || style_ == tbsDivider) return;
  auto* button = static_cast<QToolButton*>(Widget());
  button->setIcon(picture);
  button->setIconSize(QSize(16, 16));
  if (picture.isNull()) {
    // The text style must be set before SetCaption, which would otherwise return early on an
    // icon-only button and leave the width unchanged.
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SetCaption(caption_);
    return;
  }
  if (bar_->ShowCaptions()) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The size hint takes in the icon and the text, so this width depends on the caption already
    // being set.
    button->resize(std::max(kButtonWidth, button->sizeHint().width()), kButtonHeight);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->resize(kButtonWidth, kButtonHeight);
  }
  bar_->Arrange();
}

// Qt's setChecked does not emit clicked, so neither Clicked nor OnClick runs. The other buttons of
// a group keep their state; only a click releases them.
void TToolButton::SetDown(bool value) {
  down_ = value;
  static_cast<QToolButton*>(Widget())->setChecked(value);
}

// Works out the new down_ state and then runs OnClick. With A down in a group of A and B, a click
// on B releases A and sets B; another click on B leaves it down. An ungrouped check button flips
// each time.
void TToolButton::Clicked() {
  if (style_ == tbsCheck) {
    if (grouped_) {
      for (TToolButton* other : bar_->Group(this))
        if (other != this) other->SetDown(false);
      down_ = true;
    } else {
      down_ = !down_;
    }
  }
  // Qt has already toggled the button by now, so its check mark is forced back to down_; without
  // this a plain button would stay pressed. It comes before DoClick so that the handler sees the
  // final state.
  static_cast<QToolButton*>(Widget())->setChecked(down_);
  DoClick();
}

void TToolButton::Click() {
  auto* button = static_cast<QToolButton*>(Widget());
  // Qt reports a button as disabled when its parent is, so a disabled bar stops this too. The
  // click comes back through the clicked signal to Clicked.
  if (button->isVisible() && button->isEnabled()) button->click();
}

// ---------------------------------------------------------------------------

TToolBar::TToolBar(TWinControl* parent) : TWinControl(parent, new ToolBarWidget(ParentWidget(parent))) {
  Widget()->resize(kButtonWidth, kButtonHeight + 4);
}

Integer TToolBar::ButtonCount() const {
  Integer count = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++count;
  return count;
}

// Counts only the tool buttons, as a bar can hold other controls: with a button, an edit field and
// a button, Buttons(1) is the third control. The count moves on only when the cast succeeds, and
// an index out of range ends in ListIndexError.
TToolButton* TToolBar::Buttons(Integer index) const {
  Integer count = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(Controls(i)); button && count++ == index) return button;
  ListIndexError(index);
}

// Takes two passes, because centring needs the height of the tallest visible control before
// anything is placed. With heights 22 and 26 the row is 26 high and the lower control sits at y =
// 2. Hidden controls take no room.
void TToolBar::Arrange() {
  int x = 0;
  int height = kButtonHeight;
  for (Integer i = 0; i < ControlCount(); ++i) {
    QWidget* widget = Controls(i)->Widget();
    if (!Controls(i)->Visible()) continue;
    height = std::max(height, widget->height());
  }
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    if (!control->Visible()) continue;
    QWidget* widget = control->Widget();
    widget->move(x, (height - widget->height()) / 2);
    x += widget->width();
  }
  // A bar with nothing visible still keeps a width of 1.
  Widget()->resize(std::max(x, 1), height);
  if (Parent()) Parent()->ChildBoundsChanged(this);
}

// Walks outwards from the button in both directions until it meets one that is not a grouped check
// button. For grouped A and B, a separator and grouped C, the group of B is A and B. The button
// itself is part of the result, and controls that are not tool buttons do not split a group. A
// button that is not on this bar gives an empty list.
std::vector<TToolButton*> TToolBar::Group(const TToolButton* button) const {
  std::vector<TToolButton*> buttons;
  for (Integer i = 0; i < ButtonCount(); ++i) buttons.push_back(Buttons(i));
  const auto at = std::find(buttons.begin(), buttons.end(), button);
  if (at == buttons.end()) return {};
  const auto inGroup = [](const TToolButton* b) { return b->Style() == tbsCheck && b->Grouped(); };
  auto first = at;
  while (first != buttons.begin() && inGroup(*(first - 1))) --first;
  auto last = at + 1;
  while (last != buttons.end() && inGroup(*last)) ++last;
  return {first, last};
}

TToolButton* MakeToolButton(TComponent& owner, TToolBar* bar, TToolButtonStyle style,
                            const std::string& caption, const std::string& hint,
                            const std::string& picture) {
  TToolButton* button = owner.Add<TToolButton>(bar);
  // The style comes first because SetStyle resets the width, and the picture last because its
  // layout may use the caption.
  button->SetStyle(style);
  button->SetCaption(caption);
  button->SetHint(hint);
  if (bar->Images() && !picture.empty()) button->SetImageIndex(bar->Images()->IndexOf(picture));
  return button;
}

void TToolBar::SetImages(TImageList* value) {
  images_ = value;
  for (Integer i = 0; i < ButtonCount(); ++i)
    if (Buttons(i)->ImageIndex() >= 0) Buttons(i)->SetImageIndex(Buttons(i)->ImageIndex());
}

void TToolBar::SetShowCaptions(bool value) {
  showCaptions_ = value;
  // Setting the same list again makes each button with a picture choose its layout and width anew.
  SetImages(images_);
}

// ---------------------------------------------------------------------------

void TStatusPanel::SetText(const std::string& value) {
  text_ = value;
  // bar_ is null until AddPanel sets it; a panel outside a bar just stores the value.
  if (bar_) bar_->Invalidate();
}

void TStatusPanel::SetWidth(Integer value) {
  width_ = value;
  if (bar_) bar_->Invalidate();
}

// The widget receives *this before the bar is fully built, which works because its constructor
// only binds the reference.
TStatusBar::TStatusBar(TWinControl* parent)
    : TWinControl(parent, new StatusBarWidget(ParentWidget(parent), *this)) {
  Widget()->resize(100, 19);
  SetAlign(alBottom);
}

TStatusPanel* TStatusBar::AddPanel(Integer width, const std::string& text) {
  // Each panel is allocated on its own, so pointers handed out earlier stay valid when the vector
  // grows.
  auto panel = std::make_unique<TStatusPanel>();
  panel->bar_ = this;
  panel->width_ = width;
  panel->text_ = text;
  panels_.push_back(std::move(panel));
  Invalidate();
  return panels_.back().get();
}

TStatusPanel* TStatusBar::Panels(Integer index) {
  if (index < 0 || index >= PanelCount()) ListIndexError(index);
  return panels_[static_cast<size_t>(index)].get();
}

// Sums the widths before the panel. With widths 50, 80 and 40 in a bar 300 wide, panel 1 spans 50
// to 130 and panel 2 spans 130 to 300, its own 40 unused. The index is not checked here and must
// be from 0 to PanelCount() - 1.
void TStatusBar::PanelBounds(Integer index, Integer& left, Integer& right) const {
  left = 0;
  for (Integer i = 0; i < index; ++i) left += panels_[static_cast<size_t>(i)]->width_;
  right = index + 1 == PanelCount() ? Widget()->width()
                                    : left + panels_[static_cast<size_t>(index)]->width_;
}

Integer TStatusBar::PanelWidthFor(const std::string& text) const {
  // The text is drawn 2 pixels inside the panel's frame, which takes 2; the
  // font is the one the bar paints with once polished.
  Widget()->ensurePolished();
  // A text of 60 pixels asks for 68: Paint takes off 2 for the gap between panels and 4 for the
  // margins, which leaves 62 for the text.
  return QFontMetrics(Widget()->font()).horizontalAdvance(QString::fromStdString(text)) + 8;
}

// Panels only grow: one of width 50 with texts that need 40 and 68 ends at 68. Lists beyond the
// last panel are ignored, and panels without a list do not count in the total.
Integer TStatusBar::FitPanels(const std::vector<std::vector<std::string>>& widest) {
  Integer total = 0;
  for (size_t i = 0; i < widest.size() && i < panels_.size(); ++i) {
    TStatusPanel& panel = *panels_[i];
    for (const std::string& text : widest[i]) panel.SetWidth(std::max(panel.Width(), PanelWidthFor(text)));
    total += panel.Width();
  }
  return total;
}

void TStatusBar::Paint(QPainter& painter) {
  const QPalette palette = QApplication::palette();
  painter.fillRect(Widget()->rect(), palette.color(QPalette::Window));
  for (Integer i = 0; i < PanelCount(); ++i) {
    Integer left = 0, right = 0;
    PanelBounds(i, left, right);
    // The box stops 2 pixels short of the next panel. The lower limit of 0 matters for the last
    // panel, whose right edge is the bar's and can lie left of its start in a narrow bar.
    const QRect box(left, 1, std::max(right - left - 2, 0), Widget()->height() - 2);
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    painter.setPen(palette.color(QPalette::WindowText));
    // A long text is cut off inside the frame; the clip is lifted afterwards so that the next
    // panel's frame can be drawn.
    painter.setClipRect(box.adjusted(2, 1, -2, -1));
    painter.drawText(box.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(panels_[static_cast<size_t>(i)]->text_));
    painter.setClipping(false);
  }
}

// ---------------------------------------------------------------------------

TPageControl::TPageControl(TWinControl* parent)
    : TWinControl(parent, new QTabWidget(ParentWidget(parent))) {
  static_cast<QTabWidget*>(Widget())->setDocumentMode(true);
}

void TPageControl::SetStyle(TTabStyle value) {
  style_ = value;
  auto* tabs = static_cast<QTabWidget*>(Widget());
  // Buttons: the tabs drawn as push buttons side by side, the pressed one
  // down; flat ones without a frame until the pointer is over them.
  static const char* const kButtons =
      "QTabBar::tab { border: 1px outset palette(mid); padding: 3px 8px; margin: 1px; }"
      "QTabBar::tab:selected { border: 1px inset palette(mid); background: palette(midlight); }";
  static const char* const kFlatButtons =
      "QTabBar::tab { border: 1px solid transparent; padding: 3px 8px; margin: 1px; }"
      "QTabBar::tab:hover { border: 1px outset palette(mid); }"
      "QTabBar::tab:selected { border: 1px inset palette(mid); background: palette(midlight); }";
  // The sheet is set on the tab bar alone, so the controls on the pages do not inherit it.
  tabs->tabBar()->setStyleSheet(value == tsTabs ? "" : value == tsButtons ? kButtons : kFlatButtons);
}

Integer TPageControl::PageCount() const { return static_cast<Integer>(pages_.size()); }

TTabSheet* TPageControl::Pages(Integer index) const {
  if (index < 0 || index >= PageCount()) ListIndexError(index);
  return pages_[static_cast<size_t>(index)];
}

// Qt gives -1 when there are no tabs. The upper check also covers the moment in the TTabSheet
// constructor when the tab exists but pages_ does not hold the sheet yet.
TTabSheet* TPageControl::ActivePage() const {
  const int index = static_cast<QTabWidget*>(Widget())->currentIndex();
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // The page is dereferenced, so it must not be null.
  static_cast<QTabWidget*>(Widget())->setCurrentWidget(page->Widget());
}

TTabSheet::TTabSheet(TPageControl* parent) : TWinControl(parent, new QWidget), control_(parent) {
  // The tab and the list entry are both added at the end, which keeps the two orders equal for
  // ActivePage. The tab widget becomes the parent of the sheet's widget.
  static_cast<QTabWidget*>(parent->Widget())->addTab(Widget(), QString());
  parent->pages_.push_back(this);
}

TTabSheet::~TTabSheet() {
  auto& pages = control_->pages_;
  // Takes the sheet out of the list so that Pages and ActivePage do not return a destroyed one.
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

void TTabSheet::SetCaption(const std::string& value) {
  caption_ = value;
  auto* tabs = static_cast<QTabWidget*>(control_->Widget());
  // The tab is looked up by its widget, since its index shifts when an earlier page is removed.
  tabs->setTabText(tabs->indexOf(Widget()), QString::fromStdString(value));
}

// ---------------------------------------------------------------------------

TTrackBar::TTrackBar(TWinControl* parent)
    : TWinControl(parent, new QSlider(Qt::Horizontal, ParentWidget(parent))) {
  auto* slider = static_cast<QSlider*>(Widget());
  slider->setTickPosition(QSlider::TicksBelow);
  // The signal comes for moves by the user and for changes from code alike, but not when the value
  // stays the same.
  QObject::connect(slider, &QSlider::valueChanged, [this] { RunEvent(this, OnChange); });
}

Integer TTrackBar::Min() const { return static_cast<QSlider*>(Widget())->minimum(); }
Integer TTrackBar::Max() const { return static_cast<QSlider*>(Widget())->maximum(); }
// Qt pulls the position into the new range: a value of 20 becomes 10 under a range of 0 to 10, and
// OnChange then runs.
void TTrackBar::SetRange(Integer min, Integer max) { static_cast<QSlider*>(Widget())->setRange(min, max); }
Integer TTrackBar::Position() const { return static_cast<QSlider*>(Widget())->value(); }
// A value outside the range is brought to the nearest end, so 15 in a range of 0 to 10 sets 10.
void TTrackBar::SetPosition(Integer value) { static_cast<QSlider*>(Widget())->setValue(value); }
void TTrackBar::SetFrequency(Integer value) { static_cast<QSlider*>(Widget())->setTickInterval(value); }
