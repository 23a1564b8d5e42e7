#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/Dialogs.h"

TApplication* Application = nullptr;

// ---------------------------------------------------------------------------

void TPaintCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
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
  if (brush && x2 - x1 > 2 && y2 - y1 > 2)
    painter_.fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), ToQColor(Brush.Color));
  if (x2 > x1 && y2 > y1) {
    QPen qpen(ToQColor(Pen.Color));
    qpen.setWidth(width);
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
    if (!event->spontaneous() && form_.OnShow)
      Application->Dispatch([this] { form_.OnShow(&form_); });
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (form_.OnResize) Application->Dispatch([this] { form_.OnResize(&form_); });
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.Paint(painter);
  }
  void closeEvent(QCloseEvent* event) override {
    bool canClose = false;
    const bool done = Application->Dispatch([&] { canClose = form_.CloseQuery(); });
    if (!done || !canClose) {
      event->ignore();
      return;
    }
    event->accept();
    form_.SetVisibleFlag(false);
    if (Application->MainForm() == &form_) Application->Terminate();
  }

private:
  TForm& form_;
};

TForm::TForm() : TWinControl(nullptr, new Window(*this)) { SetVisibleFlag(false); }

TForm::~TForm() = default;

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }
void TForm::SetCaption(const std::string& value) {
  Widget()->setWindowTitle(QString::fromStdString(value));
}

void TForm::SetWindowState(TWindowState value) {
  windowState_ = value;
  if (Visible()) ApplyWindowState();
}

void TForm::ApplyWindowState() {
  switch (windowState_) {
    case wsMaximized: Widget()->showMaximized(); break;
    case wsMinimized: Widget()->showMinimized(); break;
    case wsNormal: Widget()->showNormal(); break;
  }
}

void TForm::SetVisible(bool value) {
  SetVisibleFlag(value);
  if (value)
    ApplyWindowState();
  else
    Widget()->hide();
}

Integer TForm::Left() const { return Widget()->frameGeometry().x(); }
Integer TForm::Top() const { return Widget()->frameGeometry().y(); }
Integer TForm::Width() const { return Widget()->frameGeometry().width(); }
Integer TForm::Height() const { return Widget()->frameGeometry().height(); }
Integer TForm::ClientWidth() const { return Widget()->width(); }
Integer TForm::ClientHeight() const { return Widget()->height(); }

void TForm::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  QWidget* window = Widget();
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  const int extraWidth = frame.width() - client.width();
  const int extraHeight = frame.height() - client.height();
  window->move(left, top);
  window->resize(std::max(width - extraWidth, 1), std::max(height - extraHeight, 1));
}

TColorValue TForm::Color() const { return FromQColor(Widget()->palette().color(QPalette::Window)); }

void TForm::Close() { Widget()->close(); }

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

TPaintCanvas* TForm::Canvas() const {
  if (!canvas_) throw EInvalidOperation("Canvas does not allow drawing");
  return canvas_;
}

void TForm::Paint(QPainter& painter) {
  if (!OnPaint) return;
  TPaintCanvas canvas(painter);
  canvas_ = &canvas;
  Application->Dispatch([this] { OnPaint(this); });
  canvas_ = nullptr;
}

// ---------------------------------------------------------------------------

namespace {
int argc = 1;
char programName[] = "pelisko";
char* argv[] = {programName, nullptr};
}  // namespace

TApplication::TApplication() {
  if (!QApplication::instance()) qt_ = std::make_unique<QApplication>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  if (!terminated_) QApplication::exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  QApplication::quit();
}

void TApplication::ProcessMessages() { QApplication::processEvents(); }

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  return Dialogs().MessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error)) return;
  std::string caption = title_;
  if (caption.empty() && mainForm_) caption = mainForm_->Caption();
  Dialogs().MessageBox(error.what(), caption, MB_OK | MB_ICONERROR);
}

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
