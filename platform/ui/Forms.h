// Forms, their painting canvas, the screen and the application object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMdiSubWindow>

#include "platform/ui/Controls.h"

class QApplication;
class QEventLoop;
class QMdiArea;
class QPainter;
class TMainMenu;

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

// A rectangle on the screen; Right and Bottom lie just outside it.
struct TScreenArea {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm };
enum TPosition { poDesigned, poDefault, poScreenCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
};
using TCloseQueryEvent = std::function<void(TPersistent* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TPersistent* Sender, TCloseAction& Action)>;

// ---------------------------------------------------------------------------
// TForm: a window. Left, Top, Width and Height are its outer bounds, frame
// included; an MDI child's are relative to its frame's client area. A new
// form is hidden, except an MDI child, which shows itself when it is made.
// ---------------------------------------------------------------------------
class TForm : public TWinControl {
public:
  TForm();
  ~TForm() override;

  QWidget* ClientWidget() const override;
  std::string Caption() const;
  void SetCaption(const std::string& value);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState value);
  Integer Width() const override;
  Integer Height() const override;
  Integer Left() const override;
  Integer Top() const override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  // The place of the window without the window manager's frame: its client
  // area with the menu bar, on the screen (an MDI child's is its outer
  // bounds, as above). A window manager frames a window only once it is
  // shown, so outer bounds set before cannot allow for the frame; this place
  // is exact from the start, and a place read from it comes back unchanged.
  TScreenArea InnerBounds() const;
  void SetInnerBounds(const TScreenArea& place);
  Integer ClientWidth() const;
  Integer ClientHeight() const;
  void SetClientSize(Integer width, Integer height);
  void SetMinimumSize(Integer width, Integer height);
  void SetVisible(bool value) override;
  // The background colour behind what OnPaint draws.
  TColorValue Color() const;
  void SetBorderStyle(TBorderStyle value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  // Where the form appears when it is first shown.
  void SetPosition(TPosition value) { position_ = value; }
  // Raises the form above its siblings and activates it.
  void BringToFront();

  // The menu bar across the top of the form.
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return menu_; }

  // An MDI frame holds its MDI children in the client area that its aligned
  // controls leave free; making a form an MDI child needs the application's
  // main form to be an MDI frame (EInvalidOperation otherwise).
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle value);
  Integer MDIChildCount() const;
  // The children from the front one backwards.
  TForm* MDIChildren(Integer index) const;
  TForm* ActiveMDIChild() const;
  // Cascade, Tile and ArrangeIcons keep the stacking and the active child.
  // Cascade restores the children that are not minimised and staggers them
  // from the back one to the front one: the back one at the client area's
  // top-left, each next one a step (the frame above a child's client: its
  // title bar) further right and down. All get the client area's size less
  // the steps taken, so each lies inside the client area; the stagger takes
  // at most a third of the area's height in steps and then starts again at
  // the top-left.
  void Cascade();
  // Tiles the children that are not minimised horizontally: restored, one
  // above the other from the first made, each the client area's full width
  // and its share of the height, the shares covering the whole height.
  void Tile();
  // Lines the minimised children up from the left along the bottom of the
  // client area, in the order they were made; a full row starts another
  // above it.
  void ArrangeIcons();
  // Next activates the child just behind the active one and sends the
  // active one to the back; Previous brings the child at the back to the
  // front. Either way, repeated calls visit every child and wrap around.
  void Next();
  void Previous();
  // The size of the MDI client area.
  Integer MDIClientWidth() const;
  Integer MDIClientHeight() const;

  // Asks OnCloseQuery (an MDI frame first asks each MDI child) and OnClose,
  // then acts on the close action. The main form's close ends the
  // application; a modal form's close is its Cancel.
  void Close();
  bool CloseQuery();

  // Shows the form modally through the dialog service; answers the modal
  // result that ended it.
  int ShowModal();
  bool Modal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  // A modal form closes when its close check allows; otherwise the result
  // returns to mrNone and the form stays.
  void SetModalResult(int value);
  // Registers the buttons that Enter and Escape press.
  void SetDefaultControl(TControl* control) { defaultControl_ = control; }
  void SetCancelControl(TControl* control) { cancelControl_ = control; }
  // Ends the modal state without the close check (used by the dialog
  // service when a modal loop must be left).
  void EndModal(int result);
  // The dialog service runs the modal loop through this.
  void SetModalLoop(QEventLoop* loop) { modalLoop_ = loop; }

  // The canvas of the paint in progress; EInvalidOperation outside OnPaint.
  TPaintCanvas* Canvas() const;

  TNotifyEvent OnShow;
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;
  TNotifyEvent OnActivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  // The frame of an MDI child (the layer's own use).
  QWidget* Frame() const;
  QMdiArea* MdiArea() const { return mdiArea_; }

private:
  class Window;
  friend class Window;
  void Paint(QPainter& painter);
  void ApplyWindowState();
  void KeyPressed(int key, bool& handled);
  void Activated();
  void PlaceClient();
  void DoCloseAction(TCloseAction action);

  QWidget* client_ = nullptr;
  TMainMenu* menu_ = nullptr;
  QMdiArea* mdiArea_ = nullptr;
  QPointer<QMdiSubWindow> subWindow_;
  TFormStyle formStyle_ = fsNormal;
  TBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  bool placed_ = false;
  TWindowState windowState_ = wsNormal;
  TPaintCanvas* canvas_ = nullptr;
  bool modal_ = false;
  int modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
  TControl* defaultControl_ = nullptr;
  TControl* cancelControl_ = nullptr;
};

// ---------------------------------------------------------------------------
// TScreen: the screen's work area and the cursor shown over the whole
// application (crDefault: each control's own).
// ---------------------------------------------------------------------------
class TScreen {
public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // The area that windows may take: the screen less panels and docks.
  TScreenArea WorkAreaRect() const;

private:
  TCursor cursor_ = crDefault;
};
extern TScreen* Screen;

// Sets the screen's cursor for a scope and puts the previous one back when
// the scope ends, also when an exception leaves it.
class TCursorOverride {
public:
  explicit TCursorOverride(TCursor cursor);
  ~TCursorOverride();
  TCursorOverride(const TCursorOverride&) = delete;
  TCursorOverride& operator=(const TCursorOverride&) = delete;

private:
  TCursor previous_;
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
  // The program's command line: ParamStr(0) is the program, 1.. the parameters.
  void SetCommandLine(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  Integer ParamCount() const { return arguments_.empty() ? 0 : static_cast<Integer>(arguments_.size()) - 1; }
  std::string ParamStr(Integer index) const;
  std::string Title() const { return title_; }
  void SetTitle(const std::string& value);
  // The programs' picture called name becomes the icon of every window.
  void SetIcon(const std::string& pictureName);

  // Creates a form owned by the application; the first becomes the main form.
  template <class F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>();
    reference = form.get();
    AddForm(std::move(form));
  }
  // Takes a form made elsewhere into the application's care.
  TForm* AddForm(std::unique_ptr<TForm> form);
  // Frees a form that the application owns: at once, or (Release) once the
  // running event handler has returned.
  void FreeForm(TForm* form);
  void Release(TForm* form);
  bool OwnsForm(const TForm* form) const;
  // The forms that the application owns, in the order they came.
  Integer FormCount() const { return static_cast<Integer>(forms_.size()); }
  TForm* Forms(Integer index) const;
  TForm* MainForm() const { return mainForm_; }
  // Shows the main form and runs the message loop until it closes.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Lets pending events run (painting, input), then returns.
  void ProcessMessages();

  // The hint of the control or menu item under the pointer (its long part);
  // every change runs OnHint.
  std::string Hint() const { return hint_; }
  void SetHint(const std::string& value);
  TNotifyEvent OnHint;

  // The folder of the file chosen last in a file dialog while this
  // application runs (empty before the first).
  std::string LastDialogFolder;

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
  std::string hint_;
  std::vector<std::string> arguments_;
  bool terminated_ = false;
  TScreen screen_;
};

extern TApplication* Application;

// The Qt application that the programs (and their tests) run on: an
// exception that leaves anything Qt calls (a paint, a resize, a timer, a
// queued or handed-over call, an event of a dialog) reaches the
// application's default handler instead of ending the program.
std::unique_ptr<QApplication> MakeQtApplication(int& argc, char** argv);
