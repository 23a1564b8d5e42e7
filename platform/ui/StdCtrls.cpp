/*
 * Puts Qt widgets behind the standard controls. Constructors create the widget, hand it to
 * TWinControl and connect a Qt signal to the control's event, so the methods can cast Widget()
 * back to that type. Captions, check marks and entries live in the widget alone; the objects keep
 * little more than the modal result, the spin bounds and the drawing handler. Code that changes a
 * combo box blocks its signals, while check boxes and radio buttons let theirs through. Both
 * halves of an owner-drawn combo box, list and closed box, get their pixels from
 * TComboBox::DrawItem.
 */
#include "platform/ui/StdCtrls.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <climits>

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

// ---------------------------------------------------------------------------

TButton::TButton(TWinControl* parent) : TWinControl(parent, new QPushButton(ParentWidget(parent))) {
  auto* button = static_cast<QPushButton*>(Widget());
  // Inside a dialog Qt makes push buttons auto-default, so the focused one would take over Enter
  // from the button chosen with SetDefault.
  button->setAutoDefault(false);
  // The handler runs before modalResult_ is read, so an OnClick that sets the modal result to 0
  // keeps the form open, and one that sets another value closes it with that value.
  QObject::connect(button, &QPushButton::clicked, [this] {
    DoClick();
    if (modalResult_ != 0)
      if (TForm* form = ParentForm())
        if (Application) Application->Dispatch([&] { form->SetModalResult(modalResult_); });
  });
}

std::string TButton::Caption() const {
  return static_cast<QPushButton*>(Widget())->text().toStdString();
}
void TButton::SetCaption(const std::string& value) {
  static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(value));
}

// The default is kept in two places, the Qt button and the form, and both are changed here
// together.
void TButton::SetDefault(bool value) {
  static_cast<QPushButton*>(Widget())->setDefault(value);
  if (TForm* form = ParentForm()) form->SetDefaultControl(value ? this : nullptr);
}

// A Qt push button has no cancel role, so the form alone is told; a button outside a form ignores
// the call.
void TButton::SetCancel(bool value) {
  if (TForm* form = ParentForm()) form->SetCancelControl(value ? this : nullptr);
}

void TButton::SetGlyph(const std::string& picture) {
  auto* button = static_cast<QPushButton*>(Widget());
  button->setIcon(NamedPicture(picture));
  button->setIconSize(QSize(16, 16));
}

// QPushButton::click() itself refuses a disabled button but not a hidden one, hence the test. It
// emits clicked, so the constructor's handler runs OnClick and passes on the modal result as for a
// real click.
void TButton::Click() {
  if (Widget()->isVisible() && Widget()->isEnabled()) static_cast<QPushButton*>(Widget())->click();
}

// ---------------------------------------------------------------------------

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent, new QCheckBox(ParentWidget(parent))) {
  // Qt emits toggled when the state really changes, whoever changes it: SetChecked(true) on a box
  // already checked runs nothing.
  QObject::connect(static_cast<QCheckBox*>(Widget()), &QCheckBox::toggled, [this] {
    RunEvent(this, OnClick);
  });
}

std::string TCheckBox::Caption() const {
  return static_cast<QCheckBox*>(Widget())->text().toStdString();
}
void TCheckBox::SetCaption(const std::string& value) {
  auto* box = static_cast<QCheckBox*>(Widget());
  box->setText(QString::fromStdString(value));
  // Fits the widget to the new caption, replacing the size it had.
  box->adjustSize();
}
bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }
void TCheckBox::SetChecked(bool value) { static_cast<QCheckBox*>(Widget())->setChecked(value); }

void TCheckBox::Click() {
  if (Widget()->isVisible() && Widget()->isEnabled()) static_cast<QCheckBox*>(Widget())->click();
}

// ---------------------------------------------------------------------------

TRadioButton::TRadioButton(TWinControl* parent)
    : TWinControl(parent, new QRadioButton(ParentWidget(parent))) {
  // Moving the check from one button to another emits toggled on both. The one that loses it is
  // ignored here, so OnClick runs once, on the newly checked button.
  QObject::connect(static_cast<QRadioButton*>(Widget()), &QRadioButton::toggled, [this](bool checked) {
    if (checked) RunEvent(this, OnClick);
  });
}

std::string TRadioButton::Caption() const {
  return static_cast<QRadioButton*>(Widget())->text().toStdString();
}
void TRadioButton::SetCaption(const std::string& value) {
  auto* button = static_cast<QRadioButton*>(Widget());
  button->setText(QString::fromStdString(value));
  button->adjustSize();
}
bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Widget())->isChecked(); }
void TRadioButton::SetChecked(bool value) {
  auto* button = static_cast<QRadioButton*>(Widget());
  if (value) {
    button->setChecked(true);
    return;
  }
  // Qt keeps one button of a group checked; unchecking leaves none.
  button->setAutoExclusive(false);
  // This emits toggled(false), which the constructor's handler ignores, so unchecking in code does
  // not run OnClick.
  button->setChecked(false);
  // Without this the button would drop out of its group, and checking a sibling would no longer
  // uncheck it.
  button->setAutoExclusive(true);
}

// In a group of several, clicking the button already checked changes no state, so OnClick does not
// run.
void TRadioButton::Click() {
  if (Widget()->isVisible() && Widget()->isEnabled()) static_cast<QRadioButton*>(Widget())->click();
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent, new QGroupBox(ParentWidget(parent))) {}

std::string TGroupBox::Caption() const { return static_cast<QGroupBox*>(Widget())->title().toStdString(); }
void TGroupBox::SetCaption(const std::string& value) {
  static_cast<QGroupBox*>(Widget())->setTitle(QString::fromStdString(value));
}

// ---------------------------------------------------------------------------

Integer TComboItems::Count() const { return static_cast<QComboBox*>(box_)->count(); }
// Qt would answer a bad index with an empty text; here it is reported through ListIndexError.
std::string TComboItems::operator[](Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return static_cast<QComboBox*>(box_)->itemText(index).toStdString();
}
// Qt selects the first entry added to an empty box. Saving and restoring the index undoes that: in
// an empty box the index is -1, addItem makes it 0, and it is set back to -1 before 0 is returned
// as the new entry's position.
Integer TComboItems::Add(const std::string& text) {
  auto* box = static_cast<QComboBox*>(box_);
  const QSignalBlocker quiet(box);
  const int index = box->currentIndex();
  box->addItem(QString::fromStdString(text));
  box->setCurrentIndex(index);  // adding selects nothing
  return box->count() - 1;
}
void TComboItems::Clear() {
  const QSignalBlocker quiet(box_);
  static_cast<QComboBox*>(box_)->clear();
}

TComboBox::TComboBox(TWinControl* parent)
    : TWinControl(parent, new QComboBox(ParentWidget(parent))), items_(Widget()) {
  auto* box = static_cast<QComboBox*>(Widget());
  box->setEditable(false);
  box->setCurrentIndex(-1);
  // Qt emits activated for a choice of the user, even of the entry already shown, and not for
  // setCurrentIndex, so code can select without running OnChange.
  QObject::connect(box, &QComboBox::activated, [this] { RunEvent(this, OnChange); });
}

// Lets the style add frame and arrow to the size of the label: a text 50 pixels wide asks for the
// box around 52.
Integer TComboBox::WidthFor(const std::string& text) const {
  auto* box = static_cast<QComboBox*>(Widget());
  // A box not shown yet may still lack its final font and style, which the measurement depends on.
  box->ensurePolished();
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.editable = box->isEditable();
  option.frame = box->hasFrame();
  // The label is drawn a pixel in from each side of the text field.
  const QSize label(box->fontMetrics().horizontalAdvance(QString::fromStdString(text)) + 2, box->fontMetrics().height());
  return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, label, box).width();
}

Integer TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }

// An index outside the list selects nothing: with three entries, 3 becomes -1.
void TComboBox::SetItemIndex(Integer value) {
  auto* box = static_cast<QComboBox*>(Widget());
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

std::string TComboBox::Text() const {
  return static_cast<QComboBox*>(Widget())->currentText().toStdString();
}

// SetItemIndex is silent, so the signal is emitted by hand afterwards, and the constructor's
// connection runs OnChange. Choosing the current entry again runs it too.
void TComboBox::Choose(Integer index) {
  auto* box = static_cast<QComboBox*>(Widget());
  if (!box->isEnabled() || index < 0 || index >= box->count()) return;
  SetItemIndex(index);
  emit box->activated(index);
}

// ---------------------------------------------------------------------------

namespace {
// Exists to reach lineEdit(), which QSpinBox keeps protected; Text and SetText work on that inner
// editor.
class SpinBox : public QSpinBox {
public:
  using QSpinBox::QSpinBox;
  QLineEdit* Edit() const { return lineEdit(); }
};
}  // namespace

TSpinEdit::TSpinEdit(TWinControl* parent) : TWinControl(parent, new SpinBox(ParentWidget(parent))) {
  auto* box = static_cast<SpinBox*>(Widget());
  // Replaces Qt's default range of 0 to 99 by the one in the fields, 0 to 100 at first.
  ApplyBounds();
  QObject::connect(box, &QSpinBox::textChanged, [this] { RunEvent(this, OnChange); });
}

// Narrowing the range can move the value, and the blocked signals keep that from running OnChange.
// A maximum below the minimum is raised to it: SetMinValue(200) with the maximum still 100 gives
// 200 to 200, until SetMaxValue(300) opens it to 300.
void TSpinEdit::ApplyBounds() {
  auto* box = static_cast<SpinBox*>(Widget());
  const QSignalBlocker quiet(box);
  if (minValue_ == 0 && maxValue_ == 0)
    box->setRange(INT_MIN, INT_MAX);
  else
    box->setRange(minValue_, std::max(minValue_, maxValue_));
}

// Reads the text rather than Qt's own value, so text that is no number counts as 0, even where the
// bounds exclude 0.
Integer TSpinEdit::Value() const { return StrToIntDef(Text(), 0); }

// A value outside the range becomes the nearest bound: with 0 to 100, 150 is set as 100.
void TSpinEdit::SetValue(Integer value) {
  auto* box = static_cast<SpinBox*>(Widget());
  if (box->minimum() <= value && value <= box->maximum())
    box->setValue(value);
  else
    box->setValue(std::clamp(value, box->minimum(), box->maximum()));
}

std::string TSpinEdit::Text() const {
  return static_cast<SpinBox*>(Widget())->Edit()->text().toStdString();
}

// Bypasses the clamping of SetValue: "abc" stays in the box, and Value() then reads 0.
void TSpinEdit::SetText(const std::string& value) {
  static_cast<SpinBox*>(Widget())->Edit()->setText(QString::fromStdString(value));
}

void TSpinEdit::SetMinValue(Integer value) {
  minValue_ = value;
  ApplyBounds();
}
void TSpinEdit::SetMaxValue(Integer value) {
  maxValue_ = value;
  ApplyBounds();
}
void TSpinEdit::SetIncrement(Integer value) { static_cast<SpinBox*>(Widget())->setSingleStep(value); }

namespace {

// Needs a pf32bit bitmap, as DrawItem makes, because each row is copied as width * 4 bytes. The
// image owns its pixels and does not depend on the bitmap afterwards.
QImage ImageOf(TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (Integer y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.ScanLine(y), static_cast<size_t>(bitmap.Width()) * 4);
  return image;
}

// The entries of the drop-down list, drawn by the box's handler.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
  OwnerDrawDelegate(TComboBox& box, int height, QObject* parent)
      : QStyledItemDelegate(parent), box_(box), height_(height) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (auto bitmap = box_.DrawItem(index.row(), option.rect.width(), option.rect.height()))
      painter->drawImage(option.rect.topLeft(), ImageOf(*bitmap));
    // The handler is not told which entry is selected, so the mark goes on top of its drawing. The
    // pen is 2 wide and the rectangle inset by 1, which keeps the frame inside the entry.
    if (option.state & QStyle::State_Selected) {
      painter->setPen(QPen(option.palette.highlight().color(), 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), height_};
  }

private:
  TComboBox& box_;
  int height_;
};

// The closed box: its frame by the style, its entry by the handler.
class OwnerDrawPainter : public QObject {
public:
  explicit OwnerDrawPainter(TComboBox& box) : box_(box) {}
  // Returning true keeps QComboBox from painting over this with its own text. Without a current
  // entry, only the style's part is drawn.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* combo = static_cast<QComboBox*>(object);
    QStylePainter painter(combo);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = false;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    if (combo->currentIndex() >= 0 && field.width() > 0 && field.height() > 0)
      if (auto bitmap = box_.DrawItem(combo->currentIndex(), field.width(), field.height()))
        painter.drawImage(field.topLeft(), ImageOf(*bitmap));
    return true;
  }

private:
  TComboBox& box_;
};

}  // namespace

// The combo box takes ownership of the delegate, while ownerPainter_ owns the event filter. A
// second call destroys the previous filter, and Qt removes a destroyed filter from the widget by
// itself.
void TComboBox::SetOwnerDraw(Integer itemHeight) {
  auto* box = static_cast<QComboBox*>(Widget());
  box->setItemDelegate(new OwnerDrawDelegate(*this, itemHeight, box));
  ownerPainter_ = std::make_unique<OwnerDrawPainter>(*this);
  box->installEventFilter(ownerPainter_.get());
  box->update();
}

// Returns null without a handler or for an empty area, so callers must test the result. The 32-bit
// format is what ImageOf relies on.
std::unique_ptr<TBitmap> TComboBox::DrawItem(Integer index, Integer width, Integer height) {
  if (!OnDrawItem || width <= 0 || height <= 0) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(width, height);
  bitmap->Canvas()->Brush()->SetColor(clWhite);
  bitmap->Canvas()->FillRect(TRect{0, 0, width, height});
  TBitmap* target = bitmap.get();
  // The lambda refers to locals, so it has to finish before Dispatch returns.
  Application->Dispatch([&] { OnDrawItem(this, *target->Canvas(), index, TRect{0, 0, width, height}); });
  return bitmap;
}
