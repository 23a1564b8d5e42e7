/*
 * Runs forms, MDI windows and the application object on top of Qt. A form's window turns Qt events
 * into the form's handlers, mostly through Dispatch, which reports an exception instead of letting
 * it unwind through Qt. A modeless form closes by CloseQuery, OnClose and a close action; a modal
 * one closes by setting a modal result, which passes the same two handlers before the loop ends.
 * An MDI child sits inside a QMdiSubWindow, and its geometry, state and visibility then belong to
 * that frame. The global Application must be set before events reach a form's handlers.
 */
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "platform/classes/Application.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

TApplication* Application = nullptr;

namespace {

TScreen theScreen;

// The property under which a child's QMdiSubWindow carries the address of its form; SetFormStyle
// writes it and FormOf reads it.
const char* const kFormProperty = "pelisko.form";

// A null window, or a subwindow without the property, gives nullptr, so callers have to check the
// answer.
TForm* FormOf(QMdiSubWindow* window) {
  return window ? static_cast<TForm*>(window->property(kFormProperty).value<void*>()) : nullptr;
}

// The client area of an MDI frame: the part that its aligned controls leave.
class TMDIClient : public TWinControl {
public:
  explicit TMDIClient(TWinControl* parent) : TWinControl(parent, new QMdiArea(parent->ClientWidget())) {
    auto* area = static_cast<QMdiArea*>(Widget());
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tool bars and other aligned controls take their edges first, and the MDI area gets what is
    // left.
    SetAlign(alClient);
  }
};

}  // namespace

// ---------------------------------------------------------------------------

void TPaintCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  // The corners may come in either order. After the swap x2 and y2 are exclusive: the rectangle
  // ends at the pixel before them.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const bool pen = Pen.Style != PenStyle::Clear;
  const bool brush = Brush.Style != BrushStyle::Clear;
  if (!pen) {
    // The inside runs to the pixel before the right column and bottom row.
    if (brush && x2 - x1 > 1 && y2 - y1 > 1)
      painter_.fillRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), ToQColor(Brush.Color));
    return;
  }
  const int width = std::max(Pen.Width, 1);
  // With a pen the inside starts one pixel further in on each side. For (0, 0, 10, 10) the outline
  // takes columns 0 and 9 and the fill covers 1 to 8.
  if (brush && x2 - x1 > 2 && y2 - y1 > 2)
    painter_.fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), ToQColor(Brush.Color));
  if (x2 > x1 && y2 > y1) {
    QPen qpen(ToQColor(Pen.Color));
    qpen.setWidth(width);
    // Mitred joins keep the corners of a wide outline square.
    qpen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(qpen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  }
}

// ---------------------------------------------------------------------------

class TForm::Window : public QWidget {
public:
  explicit Window(TForm& form) : form_(form) {}

protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // is not a show by the program.
    if (!event->spontaneous() && form_.OnShow)
      Application->Dispatch([this] { form_.OnShow(&form_); });
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The client area is placed first, so that the OnResize handler sees its new size.
    form_.PlaceClient();
    if (form_.OnResize) Application->Dispatch([this] { form_.OnResize(&form_); });
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.Paint(painter);
  }
  void closeEvent(QCloseEvent* event) override {
    // The form decides: closing goes through its close check and action.
    event->ignore();
    Application->Dispatch([this] { form_.Close(); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    bool handled = false;
    // KeyPressed marks the key as handled before it clicks a control. If the click's handler
    // throws, the key is therefore still not passed on to Qt.
    Application->Dispatch([&] { form_.KeyPressed(event->key(), handled); });
    if (!handled) QWidget::keyPressEvent(event);
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The event also comes when the window loses activation, hence the check. An MDI child is left
    // out because the MDI area's subWindowActivated signal reports it; otherwise OnActivate would
    // run twice.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !form_.subWindow_)
      form_.Activated();
  }

private:
  TForm& form_;
};

TForm::TForm() : TWinControl(nullptr, new Window(*this)) {
  // A form starts hidden and waits for SetVisible or ShowModal; an MDI child is shown by
  // SetFormStyle.
  SetVisibleFlag(false);
  client_ = new QWidget(Widget());
  client_->setGeometry(Widget()->rect());
}

TForm::~TForm() {
  // An MDI child's frame goes with it (and takes the form's window along).
  delete subWindow_.data();
}

QWidget* TForm::ClientWidget() const { return client_; }

// The widget that the outside sees as the form: the MDI frame for a child, otherwise the form's
// own window. Showing, hiding and window states must go through it.
QWidget* TForm::Frame() const {
  return subWindow_ ? static_cast<QWidget*>(subWindow_.data()) : Widget();
}

// No layout manages the menu bar and the client area, so they are placed by hand after a resize or
// a new menu. In a window of 400 x 300 with a bar 22 high, the client area is 400 x 278 at (0,
// 22).
void TForm::PlaceClient() {
  QWidget* window = Widget();
  int top = 0;
  if (menu_) {
    QMenuBar* bar = menu_->Bar();
    top = bar->sizeHint().height();
    bar->setGeometry(0, 0, window->width(), top);
  }
  client_->setGeometry(0, top, window->width(), std::max(window->height() - top, 0));
}

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }
void TForm::SetCaption(const std::string& value) {
  Widget()->setWindowTitle(QString::fromStdString(value));
  if (subWindow_) subWindow_->setWindowTitle(QString::fromStdString(value));
}

TWindowState TForm::WindowState() const {
  // A hidden window's state is the one stored for its next show; a visible one is asked directly,
  // since the user may have changed it.
  if (!Frame()->isVisible()) return windowState_;
  const Qt::WindowStates state = Frame()->windowState();
  if (state & Qt::WindowMinimized) return wsMinimized;
  if (state & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState value) {
  windowState_ = value;
  if (Visible()) ApplyWindowState();
}

void TForm::ApplyWindowState() {
  QWidget* frame = Frame();
  switch (windowState_) {
    case wsMaximized: frame->showMaximized(); break;
    case wsMinimized: frame->showMinimized(); break;
    case wsNormal: frame->showNormal(); break;
  }
}

void TForm::SetVisible(bool value) {
  SetVisibleFlag(value);
  if (value) {
    // Centring happens on the first show alone, so a form that is hidden and shown again stays
    // where the user moved it. In a work area of 1920 x 1040, a form of 400 x 300 goes to (760,
    // 370).
    if (!placed_ && position_ == poScreenCenter && !subWindow_) {
      const TScreenArea area = Screen->WorkAreaRect();
      SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2,
                Width(), Height());
    }
    placed_ = true;
    // This is also what makes the window appear, since Qt's showNormal, showMaximized and
    // showMinimized set the state and show.
    ApplyWindowState();
  } else {
    // Must be read before hide, while WindowState still gets the real state from the window. The
    // next show then brings back a maximised form as maximised.
    windowState_ = WindowState();
    Frame()->hide();
  }
}

void TForm::BringToFront() {
  if (subWindow_) {
    if (QMdiArea* area = subWindow_->mdiArea()) area->setActiveSubWindow(subWindow_);
    subWindow_->raise();
  } else {
    Widget()->raise();
    Widget()->activateWindow();
  }
}

Integer TForm::Left() const {
  return subWindow_ ? subWindow_->geometry().x() : Widget()->frameGeometry().x();
}
Integer TForm::Top() const {
  return subWindow_ ? subWindow_->geometry().y() : Widget()->frameGeometry().y();
}
Integer TForm::Width() const {
  return subWindow_ ? subWindow_->geometry().width() : Widget()->frameGeometry().width();
}
Integer TForm::Height() const {
  return subWindow_ ? subWindow_->geometry().height() : Widget()->frameGeometry().height();
}
Integer TForm::ClientWidth() const { return client_->width(); }
Integer TForm::ClientHeight() const { return client_->height(); }

void TForm::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (subWindow_) {
    subWindow_->setGeometry(left, top, std::max(width, 1), std::max(height, 1));
    return;
  }
  QWidget* window = Widget();
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  // move places the outer frame while resize counts the inside alone, so the frame's share is
  // taken off. A width of 400 with 8 pixels of frame resizes the window to 392.
  const int extraWidth = frame.width() - client.width();
  const int extraHeight = frame.height() - client.height();
  window->move(left, top);
  window->resize(std::max(width - extraWidth, 1), std::max(height - extraHeight, 1));
}

// For a top-level form this is the area without the frame, the same rectangle that SetInnerBounds
// sets, so the two can save and restore a place.
TScreenArea TForm::InnerBounds() const {
  const QRect place = subWindow_ ? subWindow_->geometry() : Widget()->geometry();
  return {place.x(), place.y(), place.x() + place.width(), place.y() + place.height()};
}

void TForm::SetInnerBounds(const TScreenArea& place) {
  const QRect bounds(place.Left, place.Top, std::max(place.Width(), 1), std::max(place.Height(), 1));
  if (subWindow_)
    subWindow_->setGeometry(bounds);
  else
    Widget()->setGeometry(bounds);
}

void TForm::SetClientSize(Integer width, Integer height) {
  // The menu bar lies inside the window, so its height is added and the client area gets the full
  // height asked for once PlaceClient has run.
  const int menuHeight = menu_ ? menu_->Bar()->sizeHint().height() : 0;
  if (subWindow_) {
    // What the MDI frame adds around the form's window, measured from the current sizes.
    const QSize extra = subWindow_->size() - Widget()->size();
    subWindow_->resize(width + extra.width(), height + menuHeight + extra.height());
  } else {
    Widget()->resize(width, height + menuHeight);
  }
}

void TForm::SetMinimumSize(Integer width, Integer height) { Frame()->setMinimumSize(width, height); }

TColorValue TForm::Color() const { return FromQColor(Widget()->palette().color(QPalette::Window)); }

void TForm::SetBorderStyle(TBorderStyle value) {
  borderStyle_ = value;
  if (subWindow_) return;
  QWidget* window = Widget();
  Qt::WindowFlags flags = Qt::Window;
  switch (value) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsSingle:
      flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
      break;
    case bsSizeable: break;
  }
  // Qt hides a window when its flags change, so one that was visible has to be shown again.
  const bool visible = window->isVisible();
  window->setWindowFlags(flags);
  if (visible) window->show();
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  if (menu) {
    // Giving the bar a new parent hides it, hence the show that follows.
    menu->Bar()->setParent(Widget());
    menu->Bar()->show();
  }
  PlaceClient();
}

// ---------------------------------------------------------------------------
// MDI

void TForm::SetFormStyle(TFormStyle value) {
  if (value == formStyle_) return;
  if (value == fsMDIForm) {
    mdiArea_ = static_cast<QMdiArea*>(Add<TMDIClient>(this)->Widget());
    QObject::connect(mdiArea_, &QMdiArea::subWindowActivated, [](QMdiSubWindow* window) {
      if (TForm* child = FormOf(window)) child->Activated();
    });
  } else if (value == fsMDIChild) {
    // A child attaches to the main form, which must already be an MDI form. The check throws
    // before anything is changed, so formStyle_ keeps its old value.
    TForm* frame = Application ? Application->MainForm() : nullptr;
    if (!frame || frame == this || !frame->mdiArea_)
      throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    auto* window = new QMdiSubWindow;
    // The form owns its frame and deletes it in its destructor; Qt must not delete it on closing
    // as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setProperty(kFormProperty, QVariant::fromValue(static_cast<void*>(this)));
    window->setWidget(Widget());
    window->setWindowTitle(Widget()->windowTitle());
    frame->mdiArea_->addSubWindow(window);
    subWindow_ = window;
    // An MDI child appears at once, without SetVisible. The visible flag is therefore set by hand
    // here, and placed_ keeps a later show from treating it as the first.
    Widget()->show();
    SetVisibleFlag(true);
    placed_ = true;
    window->show();
    frame->mdiArea_->setActiveSubWindow(window);
  }
  formStyle_ = value;
}

Integer TForm::MDIChildCount() const {
  return mdiArea_ ? static_cast<Integer>(mdiArea_->subWindowList().size()) : 0;
}

TForm* TForm::MDIChildren(Integer index) const {
  // ListIndexError must not return, as the lines below use the area unchecked.
  if (!mdiArea_) ListIndexError(index);
  QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::StackingOrder);
  // Qt lists the stack from back to front. Reversed, index 0 is the front child.
  std::reverse(windows.begin(), windows.end());
  if (index < 0 || index >= windows.size()) ListIndexError(index);
  return FormOf(windows[index]);
}

TForm* TForm::ActiveMDIChild() const {
  if (!mdiArea_) return nullptr;
  QMdiSubWindow* window = mdiArea_->activeSubWindow();
  // No subwindow counts as active while another top-level window has the focus; the current one is
  // then still the child the user last worked in.
  if (!window) window = mdiArea_->currentSubWindow();
  return FormOf(window);
}

namespace {

// The children that Cascade and Tile lay out, the shown ones that are not
// minimised, in the order asked for.
std::vector<QMdiSubWindow*> LaidOutChildren(QMdiArea& area, QMdiArea::WindowOrder order) {
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : area.subWindowList(order))
    if (window->isVisible() && !window->isMinimized()) windows.push_back(window);
  return windows;
}

}  // namespace

void TForm::Cascade() {
  if (!mdiArea_) return;
  // From the back one to the front one.
  const std::vector<QMdiSubWindow*> windows = LaidOutChildren(*mdiArea_, QMdiArea::StackingOrder);
  if (windows.empty()) return;
  const QSize area = mdiArea_->viewport()->size();
  // One step is the frame above a child's client: its title bar shows
  // above the next child.
  const int step = std::max(windows.front()->contentsMargins().top(), 1);
  const int count = static_cast<int>(windows.size());
  // At most as many steps as leave each child two thirds of the area's
  // height; beyond that the stagger starts again at the top-left.
  const int steps = std::min(count - 1, std::max(area.height() / (3 * step), 0));
  // With an area of 900 x 600, a step of 30 and ten children, 600 / 90 allows 6 steps. Children
  // are then 720 x 420, and the eighth (i = 7) starts again at offset 0.
  const int width = std::max(area.width() - steps * step, 1);
  const int height = std::max(area.height() - steps * step, 1);
  for (int i = 0; i < count; ++i) {
    const int offset = (i % (steps + 1)) * step;
    // A maximised child has to leave that state before it is given a place.
    windows[i]->showNormal();
    windows[i]->setGeometry(offset, offset, width, height);
  }
}

void TForm::Tile() {
  if (!mdiArea_) return;
  // From the first made: the first on top.
  const std::vector<QMdiSubWindow*> windows = LaidOutChildren(*mdiArea_, QMdiArea::CreationOrder);
  if (windows.empty()) return;
  const QSize area = mdiArea_->viewport()->size();
  const int count = static_cast<int>(windows.size());
  // The shares cover the area's whole height: row i runs from i * H / n.
  for (int i = 0; i < count; ++i) {
    // Multiplying before dividing spreads the remainder over the rows: a height of 100 for three
    // children gives 0 to 33, 33 to 66 and 66 to 100, without a gap.
    const int top = i * area.height() / count;
    const int bottom = (i + 1) * area.height() / count;
    windows[i]->showNormal();
    windows[i]->setGeometry(0, top, area.width(), std::max(bottom - top, 1));
  }
}

void TForm::ArrangeIcons() {
  if (!mdiArea_) return;
  const QSize area = mdiArea_->viewport()->size();
  int x = 0;
  // y is the bottom edge of the current row, and rows fill from the bottom up. In an area of 500 x
  // 400, icons of 200 x 30 go to (0, 370), (200, 370) and then (0, 340).
  int y = area.height();
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    const QSize size = window->size();
    // The test for x > 0 lets an icon wider than the area have a row to itself instead of leaving
    // an empty one below it.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= size.height();
    }
    window->move(x, y - size.height());
    x += size.width();
  }
}

void TForm::Next() {
  if (!mdiArea_) return;
  QMdiSubWindow* active = mdiArea_->activeSubWindow();
  QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::StackingOrder);
  if (!active || windows.size() < 2) return;
  // The child just behind the active one comes to the front; the active one
  // goes to the back, so that repeated calls visit every child.
  const qsizetype index = windows.indexOf(active);
  // An active child that is already at the back wraps round to the front of the list. With A, B, C
  // from back to front and C active, B comes forward and the stack becomes C, A, B.
  QMdiSubWindow* next = windows[index > 0 ? index - 1 : windows.size() - 1];
  mdiArea_->setActiveSubWindow(next);
  next->raise();
  active->lower();
}

void TForm::Previous() {
  if (!mdiArea_) return;
  QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::StackingOrder);
  if (windows.size() < 2) return;
  // The child at the back comes to the front.
  mdiArea_->setActiveSubWindow(windows.front());
  windows.front()->raise();
}

Integer TForm::MDIClientWidth() const { return mdiArea_ ? mdiArea_->viewport()->width() : 0; }
Integer TForm::MDIClientHeight() const { return mdiArea_ ? mdiArea_->viewport()->height() : 0; }

void TForm::Activated() {
  if (OnActivate) Application->Dispatch([this] { OnActivate(this); });
}

// ---------------------------------------------------------------------------
// Closing and the modal state

bool TForm::CloseQuery() {
  // The children are asked before the frame itself. The first refusal ends the question, and the
  // frame's own OnCloseQuery is then not called.
  if (mdiArea_)
    for (QMdiSubWindow* window : mdiArea_->subWindowList())
      if (TForm* child = FormOf(window); child && !child->CloseQuery()) return false;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (modal_) {
    // Closing a modal form means cancelling it. SetModalResult asks CloseQuery and OnClose itself,
    // so returning here keeps them from running twice.
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  // The action a form takes unless OnClose changes it: an MDI child is minimised, other forms are
  // hidden.
  TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
  if (OnClose) OnClose(this, action);
  DoCloseAction(action);
}

void TForm::DoCloseAction(TCloseAction action) {
  const bool main = Application && Application->MainForm() == this;
  switch (action) {
    case caNone: return;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caHide: Hide(); break;
    case caFree:
      Hide();
      // The form's own code is still running here, so it is released later rather than deleted
      // now. The main form, or one the application does not own, is just hidden.
      if (!main && Application && Application->OwnsForm(this)) Application->Release(this);
      break;
  }
  // Hiding or freeing the main form ends the program; caNone has returned above, and minimising
  // leaves it running.
  if (main && action != caMinimize) Application->Terminate();
}

int TForm::ShowModal() {
  if (modal_ || Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  modalResult_ = mrNone;
  modal_ = true;
  try {
    Dialogs().ShowModal(*this);
  } catch (...) {
    // Without this a failed dialog would leave the form modal and on screen, and the next
    // ShowModal would be refused.
    EndModal(mrCancel);
    throw;
  }
  // A service may return without having ended the modal state. The form is then closed here with
  // the result set so far, or mrCancel if there is none.
  if (modal_) EndModal(modalResult_ == mrNone ? mrCancel : modalResult_);
  return modalResult_;
}

void TForm::SetModalResult(int value) {
  modalResult_ = value;
  // On a form that is not modal the value is just stored. Setting mrNone on a modal form clears
  // the result and leaves it open.
  if (!modal_ || value == mrNone) return;
  bool canClose = false;
  TCloseAction action = caHide;
  try {
    canClose = CloseQuery();
    if (canClose && OnClose) OnClose(this, action);
  } catch (...) {
    // A handler that throws or refuses leaves the form modal, and the result goes back to mrNone
    // so that the user can answer again.
    modalResult_ = mrNone;
    throw;
  }
  // Of the close actions only caNone counts for a modal form, as a veto; with the others the form
  // is hidden and not freed.
  if (!canClose || action == caNone) {
    modalResult_ = mrNone;
    return;
  }
  EndModal(value);
}

void TForm::EndModal(int result) {
  modalResult_ = result;
  modal_ = false;
  Hide();
  // The loop pointer is null when the service runs the form without a loop.
  if (modalLoop_) modalLoop_->quit();
}

void TForm::KeyPressed(int key, bool& handled) {
  // Escape acts on modal forms alone, while Enter reaches the default control of modeless ones
  // too. If the cancel control is missing or disabled, Escape sets mrCancel directly.
  if (key == Qt::Key_Escape && modal_) {
    handled = true;
    if (cancelControl_ && cancelControl_->Enabled())
      cancelControl_->Click();
    else
      SetModalResult(mrCancel);
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && defaultControl_ &&
             defaultControl_->Enabled()) {
    handled = true;
    defaultControl_->Click();
  }
}

TPaintCanvas* TForm::Canvas() const {
  // The canvas exists just while OnPaint runs, so drawing from elsewhere has to go through a
  // repaint.
  if (!canvas_) throw EInvalidOperation("Canvas does not allow drawing");
  return canvas_;
}

void TForm::Paint(QPainter& painter) {
  if (!OnPaint) return;
  TPaintCanvas canvas(painter);
  canvas_ = &canvas;
  // Dispatch lets no exception out, so canvas_ is cleared even when the handler fails; it would
  // otherwise point to a local that has gone.
  Application->Dispatch([this] { OnPaint(this); });
  canvas_ = nullptr;
}

// ---------------------------------------------------------------------------

TScreen* Screen = &theScreen;

void TScreen::SetCursor(TCursor value) {
  if (value == cursor_) return;
  if (QGuiApplication::instance()) {
    // Qt stacks override cursors. Taking the old one off before pushing the new keeps at most one
    // of ours on the stack. Without a Qt application just the value is remembered.
    if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
    if (value != crDefault) QGuiApplication::setOverrideCursor(QCursor(QtCursorShape(value)));
  }
  cursor_ = value;
}

TScreenArea TScreen::WorkAreaRect() const {
  const QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return {0, 0, 640, 480};
  const QRect area = screen->availableGeometry();
  // Right and Bottom are exclusive here, whereas QRect's own right() and bottom() are one less.
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

// Remembers the cursor in force, so nested overrides unwind correctly as long as they are
// destroyed in reverse order.
TCursorOverride::TCursorOverride(TCursor cursor) : previous_(Screen->Cursor()) {
  Screen->SetCursor(cursor);
}

TCursorOverride::~TCursorOverride() { Screen->SetCursor(previous_); }

// ---------------------------------------------------------------------------

namespace {

// QApplication keeps a reference to argc and the argv pointer for its whole life, so they need
// static storage.
int argc = 1;
char programName[] = "pelisko";
char* argv[] = {programName, nullptr};

class TGuardedApplication : public QApplication {
public:
  using QApplication::QApplication;
  // Qt delivers events through here, which makes it the outermost place to catch what a handler
  // throws. A failed delivery answers false.
  bool notify(QObject* receiver, QEvent* event) override {
    bool result = false;
    if (Application) {
      Application->Dispatch([&] { result = QApplication::notify(receiver, event); });
      return result;
    }
    // Before the application object exists or after it has gone there is
    // no one to show the message to.
    try {
      result = QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
    }
    return result;
  }
};

}  // namespace

std::unique_ptr<QApplication> MakeQtApplication(int& argc, char** argv) {
  return std::make_unique<TGuardedApplication>(argc, argv);
}

TApplication::TApplication() {
  // A Qt application made earlier is used as it is and stays with its owner; qt_ then remains
  // empty.
  if (!QApplication::instance()) qt_ = MakeQtApplication(argc, argv);
  // Forms are hidden rather than destroyed when closed, so the program ends by Terminate and not
  // by the last window going away.
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
  // Waits deep inside drawing calls pump Qt's events and the hand-off; a
  // call handed over by another thread wakes the loop with a posted event.
  CustomApplication.ResetTerminated();
  InstallQtClipboard();
  CustomApplication.SetProcessMessagesHook([] {
    QApplication::processEvents();
    CheckSynchronize();
  });
  CustomApplication.SetWakeMainThreadHook([] {
    QMetaObject::invokeMethod(QApplication::instance(), [] { CheckSynchronize(); }, Qt::QueuedConnection);
  });
}

TApplication::~TApplication() {
  while (!forms_.empty()) {
    std::unique_ptr<TForm> form = std::move(forms_.back());
    // The form leaves the list before it is destroyed, so its destructor does not find a half-dead
    // entry there. Going from the back frees the main form last if it was added first.
    forms_.pop_back();
    if (form.get() == mainForm_) mainForm_ = nullptr;
    form.reset();
  }
  Screen->SetCursor(crDefault);
  CustomApplication.SetProcessMessagesHook(nullptr);
  CustomApplication.SetWakeMainThreadHook(nullptr);
  RemoveQtClipboard();
  // Cleared after the forms have gone, because their destructors may still use it. Events that
  // come later take the path in notify that works without an application.
  if (Application == this) Application = nullptr;
}

std::string TApplication::ParamStr(Integer index) const {
  return index >= 0 && index < static_cast<Integer>(arguments_.size()) ? arguments_[static_cast<size_t>(index)]
                                                                       : std::string();
}

void TApplication::SetTitle(const std::string& value) {
  title_ = value;
}

void TApplication::SetIcon(const std::string& pictureName) {
  QApplication::setWindowIcon(NamedPicture(pictureName));
}

TForm* TApplication::Forms(Integer index) const {
  if (index < 0 || index >= FormCount()) ListIndexError(index);
  return forms_[static_cast<size_t>(index)].get();
}

TForm* TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm* raw = form.get();
  // The main form goes first so that it is freed last.
  if (!mainForm_) mainForm_ = raw;
  forms_.push_back(std::move(form));
  return raw;
}

bool TApplication::OwnsForm(const TForm* form) const {
  return std::any_of(forms_.begin(), forms_.end(), [&](const auto& f) { return f.get() == form; });
}

// The pointer is compared and not followed, so a form freed in the meantime is simply not found.
// The form dies at the end of the function, when the list and mainForm_ no longer mention it.
void TApplication::FreeForm(TForm* form) {
  const auto it = std::find_if(forms_.begin(), forms_.end(), [&](const auto& f) { return f.get() == form; });
  if (it == forms_.end()) return;
  std::unique_ptr<TForm> owned = std::move(*it);
  forms_.erase(it);
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Release(TForm* form) {
  // The zero timer runs once control is back in the event loop, after the form's handlers have
  // returned. By then this application may have gone, so it is compared with the global before
  // use.
  QTimer::singleShot(0, QApplication::instance(), [this, form] {
    if (Application == this) FreeForm(form);
  });
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  // A handler run by Show may already have called Terminate. Its quit came before the loop existed
  // and would have no effect, so the flag is checked.
  if (!terminated_) QApplication::exec();
}

void TApplication::Terminate() {
  // The flag covers a call made before Run enters its loop, and the quit below ends a loop that is
  // running.
  terminated_ = true;
  CustomApplication.Terminate();
  QApplication::quit();
}

void TApplication::ProcessMessages() { CustomApplication.ProcessMessages(); }

void TApplication::SetHint(const std::string& value) {
  if (value == hint_) return;
  hint_ = value;
  if (OnHint) Dispatch([this] { OnHint(nullptr); });
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  return Dialogs().MessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& error) {
  // EAbort ends an operation silently, so no message is shown for it.
  if (dynamic_cast<const EAbort*>(&error)) return;
  std::string caption = title_;
  if (caption.empty() && mainForm_) caption = mainForm_->Caption();
  Dialogs().MessageBox(error.what(), caption, MB_OK | MB_ICONERROR);
}

// Answers whether the handler ran to its end. Since the function is noexcept, an exception that
// escaped would end the program; that is why showing the message has its own try. Exceptions not
// derived from std::exception are dropped without a message.
bool TApplication::Dispatch(const std::function<void()>& handler) noexcept {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    try {
      ShowException(error);
    } catch (...) {
      // a failing message box has nowhere else to report
    }
  } catch (...) {
  }
  return false;
}
