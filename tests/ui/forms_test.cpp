// The MDI frame and its children, closing, and modal forms.
#include <QApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/classes/Application.h"

#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "ui_support.h"

namespace uitest {
namespace {

class TFrame : public TForm {
public:
  TFrame() {
    SetFormStyle(fsMDIForm);
    SetBounds(0, 0, 640, 480);
  }
};

class TChild : public TForm {
public:
  explicit TChild(const std::string& caption) {
    SetFormStyle(fsMDIChild);
    SetCaption(caption);
    SetBounds(10, 10, 200, 150);
    OnCloseQuery = [this](TPersistent*, bool& canClose) {
      ++asked;
      canClose = allow;
    };
  }
  bool allow = true;
  int asked = 0;
};

class TOtherChild : public TChild {
public:
  TOtherChild() : TChild("other") {}
};

class MdiTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    frame = static_cast<TFrame*>(Application->AddForm(std::make_unique<TFrame>()));
    frame->Show();
  }
  template <class T, class... A>
  T* Child(A&&... args) {
    return static_cast<T*>(Application->AddForm(std::make_unique<T>(std::forward<A>(args)...)));
  }
  TFrame* frame = nullptr;
};

TEST_F(MdiTest, ChildrenShowWhenMadeAndTheNewestIsActive) {
  TChild* a = Child<TChild>("a");
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(a->Showing());
  TOtherChild* b = Child<TOtherChild>();
  EXPECT_EQ(frame->MDIChildCount(), 2);
  EXPECT_EQ(frame->ActiveMDIChild(), b);
  EXPECT_NE(dynamic_cast<TOtherChild*>(frame->ActiveMDIChild()), nullptr);
  a->BringToFront();
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  EXPECT_EQ(dynamic_cast<TOtherChild*>(frame->ActiveMDIChild()), nullptr);
  EXPECT_EQ(frame->MDIChildren(0), a);
}

TEST_F(MdiTest, ChildPlaceIsRelativeToTheClientArea) {
  TChild* a = Child<TChild>("a");
  a->SetBounds(30, 40, 210, 160);
  EXPECT_EQ(a->Left(), 30);
  EXPECT_EQ(a->Top(), 40);
  EXPECT_EQ(a->Width(), 210);
  EXPECT_EQ(a->Height(), 160);
  a->SetWindowState(wsMaximized);
  EXPECT_EQ(a->WindowState(), wsMaximized);
  a->SetWindowState(wsNormal);
  EXPECT_EQ(a->WindowState(), wsNormal);
  EXPECT_EQ(a->Left(), 30);
  EXPECT_EQ(a->Width(), 210);
}

// The children from the front one backwards, as the frame lists them.
std::vector<TForm*> Stacking(const TForm& frame) {
  std::vector<TForm*> forms;
  for (Integer i = 0; i < frame.MDIChildCount(); ++i) forms.push_back(frame.MDIChildren(i));
  return forms;
}

TEST_F(MdiTest, CascadeStaggersTheChildrenFromTheBackOneByATitleBarInsideTheClientArea) {
  // Three children fit the stagger; twenty take more steps than a third of
  // the client area's height and start again at the top-left.
  for (int count : {3, 20}) {
    SCOPED_TRACE(count);
    std::vector<TChild*> made;
    for (int i = 0; i < count; ++i) {
      made.push_back(Child<TChild>(std::string(1, static_cast<char>('a' + i))));
      made.back()->SetBounds(5 * i, 7 * i, 150 + i, 100 + i);
    }
    made[1]->SetWindowState(wsMaximized);
    made[0]->BringToFront();
    Settle();
    const std::vector<TForm*> before = Stacking(*frame);
    frame->Cascade();
    Settle();
    EXPECT_EQ(Stacking(*frame), before) << "the stacking stays";
    EXPECT_EQ(frame->ActiveMDIChild(), made[0]);
    // One step: the frame above a child's client, where its title bar is.
    const int step = made[0]->Widget()->mapTo(made[0]->Frame(), QPoint(0, 0)).y();
    ASSERT_GT(step, 0);
    const int width = frame->MDIClientWidth();
    const int height = frame->MDIClientHeight();
    const int steps = std::min(count - 1, height / (3 * step));
    for (int i = 0; i < count; ++i) {
      TForm* child = before[count - 1 - i];  // from the back one to the front one
      SCOPED_TRACE(child->Caption());
      const int offset = (i % (steps + 1)) * step;
      EXPECT_EQ(child->WindowState(), wsNormal);
      EXPECT_EQ(child->Left(), offset);
      EXPECT_EQ(child->Top(), offset);
      EXPECT_EQ(child->Width(), width - steps * step);
      EXPECT_EQ(child->Height(), height - steps * step);
      EXPECT_LE(child->Left() + child->Width(), width);
      EXPECT_LE(child->Top() + child->Height(), height);
    }
    for (TChild* child : made) Application->FreeForm(child);
  }
}

TEST_F(MdiTest, TileGivesEachChildItsShareOfTheClientArea) {
  // Heights that the count divides and that it does not.
  for (int count : {2, 3, 7}) {
    SCOPED_TRACE(count);
    std::vector<TChild*> made;
    for (int i = 0; i < count; ++i) made.push_back(Child<TChild>(std::string(1, static_cast<char>('a' + i))));
    made[0]->SetWindowState(wsMaximized);
    TChild* icon = Child<TChild>("icon");
    icon->SetWindowState(wsMinimized);
    made[1]->BringToFront();
    const std::vector<TForm*> before = Stacking(*frame);
    frame->Tile();
    Settle();
    EXPECT_EQ(Stacking(*frame), before) << "the stacking stays";
    EXPECT_EQ(frame->ActiveMDIChild(), made[1]);
    EXPECT_EQ(icon->WindowState(), wsMinimized) << "tiling leaves minimised children";
    int top = 0;
    for (TChild* child : made) {  // one above the other from the first made
      SCOPED_TRACE(child->Caption());
      EXPECT_EQ(child->WindowState(), wsNormal);
      EXPECT_EQ(child->Left(), 0);
      EXPECT_EQ(child->Width(), frame->MDIClientWidth());
      EXPECT_EQ(child->Top(), top) << "no gap and no overlap";
      EXPECT_NEAR(child->Height(), frame->MDIClientHeight() / count, 1);
      top = child->Top() + child->Height();
    }
    EXPECT_EQ(top, frame->MDIClientHeight()) << "the shares cover the client area";
    for (TChild* child : made) Application->FreeForm(child);
    Application->FreeForm(icon);
  }
}

TEST_F(MdiTest, NextAndPreviousVisitEveryChildAndWrapAround) {
  TChild* a = Child<TChild>("a");
  TChild* b = Child<TChild>("b");
  TChild* c = Child<TChild>("c");
  ASSERT_EQ(Stacking(*frame), (std::vector<TForm*>{c, b, a}));
  struct Step {
    bool next;
    std::vector<TForm*> stacking;  // from the front one; the front one is active
  };
  // Next brings the one behind the active child forward and sends the active
  // one to the back; Previous brings the back one forward.
  const Step steps[] = {
      {true, {b, a, c}},  {true, {a, c, b}},  {true, {c, b, a}},  {false, {a, c, b}},
      {false, {b, a, c}}, {false, {c, b, a}}, {true, {b, a, c}},  {false, {c, b, a}},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << ++n << (step.next ? " Next" : " Previous"));
    if (step.next)
      frame->Next();
    else
      frame->Previous();
    EXPECT_EQ(frame->ActiveMDIChild(), step.stacking.front());
    EXPECT_EQ(Stacking(*frame), step.stacking);
  }
}

TEST_F(MdiTest, ArrangeIconsLinesUpTheMinimisedChildrenAtTheBottom) {
  TChild* a = Child<TChild>("a");
  TChild* b = Child<TChild>("b");
  TChild* normal = Child<TChild>("normal");
  TChild* c = Child<TChild>("c");
  normal->SetBounds(30, 40, 210, 160);
  for (TChild* icon : {c, b, a}) icon->SetWindowState(wsMinimized);
  frame->ArrangeIcons();
  Settle();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(a->Top() + a->Height(), frame->MDIClientHeight());
  EXPECT_EQ(b->Top(), a->Top());
  EXPECT_EQ(b->Left(), a->Left() + a->Width()) << "in a row in the order they were made";
  EXPECT_EQ(c->Top(), a->Top());
  EXPECT_EQ(c->Left(), b->Left() + b->Width());
  EXPECT_EQ(normal->Left(), 30) << "a child that is not minimised stays";
  EXPECT_EQ(normal->Top(), 40);
  EXPECT_EQ(normal->Width(), 210);
  EXPECT_EQ(normal->WindowState(), wsNormal);
  // Room for two icons in a row: the third starts a row above the first.
  frame->SetBounds(0, 0, frame->Width() - frame->MDIClientWidth() + 2 * a->Width() + a->Width() / 2, 480);
  frame->ArrangeIcons();
  Settle();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(a->Top() + a->Height(), frame->MDIClientHeight());
  EXPECT_EQ(b->Left(), a->Width());
  EXPECT_EQ(b->Top(), a->Top());
  EXPECT_EQ(c->Left(), 0);
  EXPECT_EQ(c->Top() + c->Height(), a->Top());
}

TEST_F(MdiTest, ClosingTheFrameAsksEveryChildAndOneRefusalKeepsItOpen) {
  TChild* a = Child<TChild>("a");
  TChild* b = Child<TChild>("b");
  int frameClosed = 0;
  frame->OnClose = [&](TPersistent*, TCloseAction&) { ++frameClosed; };
  b->allow = false;
  frame->Close();
  EXPECT_EQ(frameClosed, 0);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_GE(a->asked + b->asked, 1);
  b->allow = true;
  frame->Close();
  EXPECT_EQ(frameClosed, 1);
  EXPECT_EQ(a->asked, 2);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(MdiTest, AChildClosedWithFreeIsReleased) {
  TChild* a = Child<TChild>("a");
  a->OnClose = [](TPersistent*, TCloseAction& action) { action = caFree; };
  a->Close();
  Settle();
  EXPECT_FALSE(Application->OwnsForm(a));
  EXPECT_EQ(frame->MDIChildCount(), 0);
  TChild* b = Child<TChild>("b");
  b->Close();  // the default action of an MDI child minimises it
  EXPECT_EQ(b->WindowState(), wsMinimized);
  EXPECT_TRUE(Application->OwnsForm(b));
}

TEST_F(UiTest, AnMdiChildNeedsAnMdiFrame) {
  Application->AddForm(std::make_unique<TForm>());
  EXPECT_THROW(TChild("x"), EInvalidOperation);
}

// A modal form with a close check: it may close only when allow is set.
class TModalForm : public TForm {
public:
  TModalForm() {
    SetCaption("Modal");
    Ok = Add<TButton>(this);
    Ok->SetModalResult(mrOk);
    Ok->SetDefault(true);
    Cancel = Add<TButton>(this);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    OnCloseQuery = [this](TPersistent*, bool& canClose) {
      ++checks;
      canClose = allow;
    };
  }
  TButton* Ok;
  TButton* Cancel;
  bool allow = false;
  int checks = 0;
};

TEST_F(UiTest, EveryWayOfClosingAModalFormPassesItsCloseCheck) {
  struct Case {
    const char* name;
    std::function<void(TModalForm&)> close;
    int result;
  };
  const auto key = [](TForm& form, int k) {
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(form.Widget(), &event);
  };
  const Case cases[] = {
      {"ok button", [](TModalForm& f) { f.Ok->Click(); }, mrOk},
      {"cancel button", [](TModalForm& f) { f.Cancel->Click(); }, mrCancel},
      {"escape", [&](TModalForm& f) { key(f, Qt::Key_Escape); }, mrCancel},
      {"enter", [&](TModalForm& f) { key(f, Qt::Key_Return); }, mrOk},
      {"close box", [](TModalForm& f) { f.Widget()->close(); }, mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModalForm form;
    Dialogs().ExpectModal("Modal", [&](TForm&) {
      c.close(form);
      EXPECT_TRUE(form.Modal()) << "closed although the check refused";
      EXPECT_EQ(form.ModalResult(), mrNone);
      form.allow = true;
      c.close(form);
      EXPECT_FALSE(form.Modal());
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(form.checks, 2);
    EXPECT_FALSE(form.Visible());
  }
}

TEST_F(UiTest, AFailingCloseCheckKeepsTheModalFormOpenAndReportsTheError) {
  TModalForm form;
  form.OnCloseQuery = [](TPersistent*, bool&) { throw EConvertError("'x' is not a valid integer value"); };
  Dialogs().ExpectModal("Modal", [&](TForm&) {
    Dialogs().ExpectMessage("'x' is not a valid integer value", IDOK);
    form.Ok->Click();
    EXPECT_TRUE(form.Modal());
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.OnCloseQuery = nullptr;
    form.Ok->Click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST_F(UiTest, TheMenuBarSitsAboveTheClientArea) {
  TForm* form = Application->AddForm(std::make_unique<TForm>());
  TMainMenu* menu = form->Add<TMainMenu>();
  menu->Add("File")->Add("Open");
  form->SetMenu(menu);
  form->SetBounds(0, 0, 300, 200);
  form->Show();
  EXPECT_GT(form->Widget()->height() - form->ClientHeight(), 0);
  EXPECT_EQ(form->ClientWidget()->y(), form->Widget()->height() - form->ClientHeight());
}

TEST_F(UiTest, ThePlaceInsideTheFrameIsExactBeforeAndAfterTheWindowIsFramed) {
  // The off-screen display gives windows a frame once they are shown, as a
  // window manager does: set before the show and again as it happens (as a
  // first show restores places), the place inside the frame is what was
  // set, and the outer bounds hold the frame around it.
  const TScreenArea place{130, 90, 830, 610};
  for (const bool duringTheShow : {false, true}) {
    SCOPED_TRACE(duringTheShow ? "set as the window is shown" : "set before the show");
    TForm* form = Application->AddForm(std::make_unique<TForm>());
    if (duringTheShow)
      form->OnShow = [&](TPersistent*) { form->SetInnerBounds(place); };
    else
      form->SetInnerBounds(place);
    form->Show();
    Application->ProcessMessages();
    const TScreenArea inner = form->InnerBounds();
    EXPECT_EQ(inner.Left, place.Left);
    EXPECT_EQ(inner.Top, place.Top);
    EXPECT_EQ(inner.Width(), place.Width());
    EXPECT_EQ(inner.Height(), place.Height());
    EXPECT_GT(form->Width(), place.Width());
    EXPECT_LT(form->Top(), place.Top);
    form->Hide();
  }
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A thread that hands the main thread one call.
class THandingThread : public TThread {
public:
  std::atomic<bool> handed{false};
  bool ranOnMain = false;

protected:
  void Execute() override {
    Synchronize([this] { ranOnMain = InMainThread(); });
    handed = true;
  }
};

TEST_F(UiTest, TheEventLoopServesCallsThatOtherThreadsHandOver) {
  THandingThread thread;
  thread.Resume();
  // Only Qt's loop runs here: the hand-off wakes it with a posted event.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (thread.handed) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(thread.handed);
  EXPECT_TRUE(thread.ranOnMain);
  thread.WaitFor();
}

TEST_F(UiTest, ProcessMessagesAndTerminateReachTheHeadlessHooks) {
  EXPECT_FALSE(CustomApplication.Terminated());
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  CustomApplication.ProcessMessages();
  EXPECT_TRUE(ran) << "a wait deep inside a drawing call lets Qt's events run";
  Application->Terminate();
  EXPECT_TRUE(CustomApplication.Terminated());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// An object whose own events fail, as a handler of the layer could.
class TFailingObject : public QObject {
public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw EConvertError("'x' is not a valid integer value");
    return QObject::event(event);
  }
};

// Whatever Qt calls, an exception that leaves it is shown by the
// application's default handler, and the program goes on.
TEST_F(UiTest, AnExceptionLeavingAnyEventIsShownByTheDefaultHandler) {
  Dialogs().ExpectMessage("timer", IDOK, Application->Title());
  QTimer::singleShot(0, [] { throw Exception("timer"); });
  Dialogs().ExpectMessage("queued call", IDOK);
  QMetaObject::invokeMethod(QApplication::instance(), [] { throw EOutOfResources("queued call"); },
                            Qt::QueuedConnection);
  Dialogs().ExpectMessage("'x' is not a valid integer value", IDOK);
  TFailingObject failing;
  QApplication::postEvent(&failing, new QEvent(QEvent::User));
  Settle();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  // A silent abort stays silent there too.
  QTimer::singleShot(0, [] { throw EAbort("silent"); });
  Settle();
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  Settle();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace uitest
