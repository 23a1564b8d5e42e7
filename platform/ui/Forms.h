// Forms, their painting canvas, and the application object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QApplication;
class QPainter;

// ---------------------------------------------------------------------------
// TPaintCanvas: what a form's OnPaint draws on. Rectangle follows the
// graphics interface: the box's right column and bottom row are outside it,
// the pen draws the outline and the brush fills the inside; with a clear pen
// the fill stops one pixel short on the right and at the bottom.
// ---------------------------------------------------------------------------
class TPaintCanvas {
public:
  enum class PenStyle { Solid, Clear };
  enum class BrushStyle { Solid, Clear };
  struct TPenState {
    TColorValue Color = 0;
    PenStyle Style = PenStyle::Solid;
    Integer Width = 1;
  };
  struct TBrushState {
    TColorValue Color = 0xFFFFFF;
    BrushStyle Style = BrushStyle::Solid;
  };

  explicit TPaintCanvas(QPainter& painter) : painter_(painter) {}
  TPenState Pen;
  TBrushState Brush;
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);

private:
  QPainter& painter_;
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
using TCloseQueryEvent = std::function<void(TPersistent* Sender, bool& CanClose)>;

// ---------------------------------------------------------------------------
// TForm: a top-level window. Left, Top, Width and Height are its outer
// bounds, frame included. A new form is hidden.
// ---------------------------------------------------------------------------
class TForm : public TWinControl {
public:
  TForm();
  ~TForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& value);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value);
  Integer Width() const override;
  Integer Height() const override;
  Integer Left() const override;
  Integer Top() const override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  Integer ClientWidth() const;
  Integer ClientHeight() const;
  void SetVisible(bool value) override;
  // The background colour behind what OnPaint draws.
  TColorValue Color() const;

  // Asks OnCloseQuery; when it allows, hides the form (the main form's
  // close ends the application).
  void Close();
  bool CloseQuery();
  // The canvas of the paint in progress; EInvalidOperation outside OnPaint.
  TPaintCanvas* Canvas() const;

  TNotifyEvent OnShow;
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;
  TCloseQueryEvent OnCloseQuery;

private:
  class Window;
  friend class Window;
  void Paint(QPainter& painter);
  void ApplyWindowState();

  TWindowState windowState_ = wsNormal;
  TPaintCanvas* canvas_ = nullptr;
};

// ---------------------------------------------------------------------------
// TApplication: the program's Qt application, its forms and its default
// exception handler. Exactly one exists at a time, reachable as Application.
// ---------------------------------------------------------------------------
class TApplication {
public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize() {}
  std::string Title() const { return title_; }
  void SetTitle(const std::string& value) { title_ = value; }

  // Creates a form owned by the application; the first becomes the main form.
  template <class F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>();
    reference = form.get();
    if (!mainForm_) mainForm_ = reference;
    forms_.push_back(std::move(form));
  }
  TForm* MainForm() const { return mainForm_; }
  // Shows the main form and runs the message loop until it closes.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Lets pending events run (painting, input), then returns.
  void ProcessMessages();

  // Through the dialog service.
  int MessageBox(const std::string& text, const std::string& caption, int flags);
  // The default handler: shows the exception's message; EAbort is silent.
  void ShowException(const std::exception& error);
  // Runs an event handler so that no exception leaves it: the default
  // handler shows it. Answers whether the handler completed.
  bool Dispatch(const std::function<void()>& handler) noexcept;

private:
  std::unique_ptr<QApplication> qt_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  std::string title_;
  bool terminated_ = false;
};

extern TApplication* Application;
