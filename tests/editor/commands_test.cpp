// Command groups, status output, warnings, tool buttons, Paste and links.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <algorithm>
#include <ostream>
#include <vector>

#include "editor_support.h"
#include "platform/services/Shell.h"
#include "SharedData.h"

namespace editortest {
namespace {

// Runs the same lists through on and then off, so a command left out of the group fails in one of
// the two passes.
TEST_F(EditorTest, TheProjectGroupSwitchesTogether) {
  StartAndShow();
  for (bool on : {true, false}) {
    Rozora->EnableProjectCommands(on);
    for (TToolButton* b : {GifPreview->StopGif, GifPreview->RunGif, GifPreview->PrevFrameButton,
                           GifPreview->NextFrameButton, GifPreview->EditButton, GifPreview->DelButton,
                           GifPreview->AddButton, GifPreview->OptionButton, Rozora->ImportButton,
                           Rozora->SaveButton, Rozora->ExportFrameButton, Rozora->OptimizeButton,
                           Rozora->ScanButton})
      EXPECT_EQ(b->Enabled(), on) << b->Hint();
    EXPECT_EQ(Rozora->ToolBar3->Enabled(), on);
    // A Qt widget counts as disabled when its parent is, so this checks the state the user meets.
    EXPECT_EQ(Rozora->GlobalOption->Widget()->isEnabled(), on) << "inert with its disabled bar";
    for (TMenuItem* item : {Rozora->Save1, Rozora->Saveas1, Rozora->MapofGIF1, Rozora->Optimizepalette1,
                            Rozora->Optimize1, Rozora->Frame1, Rozora->Draw1, Rozora->GIF1, Rozora->Effect1,
                            Rozora->View1})
      EXPECT_EQ(item->Enabled(), on) << item->Caption();
    // Creating and opening must stay possible in both passes, since they are the way to get a
    // project.
    EXPECT_TRUE(Rozora->CreateButton->Enabled());
    EXPECT_TRUE(Rozora->Open1->Enabled());
  }
}

TEST_F(EditorTest, TheDrawingGroupAndTheToolButtons) {
  StartAndShow();
  EXPECT_FALSE(Rozora->Edit2->Enabled());
  EXPECT_FALSE(Rozora->PenButton->Enabled());
  EXPECT_FALSE(Rozora->UndoButton->Enabled());
  Rozora->EnableDrawingTools(true);
  for (TMenuItem* item : {Rozora->Edit2, Rozora->Cut1, Rozora->Copy1, Rozora->Paste1, Rozora->Delete2})
    EXPECT_TRUE(item->Enabled()) << item->Caption();
  // Enabling the drawing tools must not touch these two, which stay as disabled as they were at
  // the start.
  EXPECT_FALSE(Rozora->Undo1->Enabled()) << "Undo and Redo belong to neither group";
  EXPECT_FALSE(Rozora->RedoButton->Enabled());
  EXPECT_TRUE(Rozora->CursorlButton->Down());
  std::vector<TToolButton*> tools = {Rozora->CursorlButton, Rozora->SelectButton, Rozora->GetColorButton,
                                     Rozora->PenButton,     Rozora->LongPenButton, Rozora->LineButton,
                                     Rozora->QuadButton,    Rozora->EllipseButton, Rozora->FillButton};
  // The pen comes back after the line tool to show that a released button can be pressed again.
  // The cursor is clicked twice because a click on the pressed tool must leave it down, not
  // release it.
  for (TToolButton* clicked : {Rozora->PenButton, Rozora->LineButton, Rozora->PenButton, Rozora->FillButton,
                               Rozora->CursorlButton, Rozora->CursorlButton}) {
    clicked->Click();
    // Checks the whole group after each click: the clicked tool is down and the other eight are
    // up.
    for (TToolButton* tool : tools) EXPECT_EQ(tool->Down(), tool == clicked) << tool->Hint();
  }
  EXPECT_FALSE(Rozora->TextButton->Visible());
}

TEST_F(EditorTest, StatusPanelZeroFollowsTheWindowWidthAndTheHints) {
  StartAndShow();
  Rozora->SetBounds(Rozora->Left(), Rozora->Top(), 700, 400);
  // Panel 0 takes the window's width less 100: 700 - 100 = 600.
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Width(), 600);
  Application->SetHint("Open exist project file");
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "Open exist project file");
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), "Tavrel Pelisko") << "hints never cover panel 1";
  // Sends the signal Qt gives when the mouse is over a menu item, so the hint is tested without
  // moving a pointer.
  emit Rozora->Save1->Action()->hovered();
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "Save current project file");
}

TEST_F(EditorTest, ProgressGoesToTheBarAndPanelZeroAndTheEndClearsThem) {
  StartAndShow();
  Rozora->ImageProgress(nullptr, psStarting, 0, false, {}, "Loading...");
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "Loading...");
  Rozora->ImageProgress(nullptr, psRunning, 40, false, {}, "Loading...");
  EXPECT_EQ(Rozora->ProgressBar->Position(), 40);
  // The end clears both parts although the call still carries 100 percent and a message.
  Rozora->ImageProgress(nullptr, psEnding, 100, false, {}, "Loading...");
  EXPECT_EQ(Rozora->ProgressBar->Position(), 0);
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "");
}

// What the status bar shows: panel 0 and the progress bar's position.
struct Shown {
  std::string text;
  Integer position;
  // Compares text and position together. Both the searches through the recorded paints and the
  // expectations rely on it.
  bool operator==(const Shown&) const = default;
};
// Lets GoogleTest print both values when a comparison fails. It has to stand in the namespace of
// Shown to be found.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << '"' << shown.text << "\" at " << shown.position;
}
Shown StatusShown() { return {Rozora->StatusBar->Panels(0)->Text(), Rozora->ProgressBar->Position()}; }

// Records what the status bar shows each time it is painted.
class TStatusPaints : public QObject {
public:
  // The filter needs the editor's window, so an object of this class must be made after
  // StartAndShow and be gone before the window is.
  TStatusPaints() { Rozora->StatusBar->Widget()->installEventFilter(this); }
  ~TStatusPaints() override { Rozora->StatusBar->Widget()->removeEventFilter(this); }
  std::vector<Shown> painted;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The filter sees the event before the widget does, so the entry is the state about to be
    // painted. Changes between two paints leave no entry.
    if (event->type() == QEvent::Paint) painted.push_back(StatusShown());
    // False passes the event on, and the status bar paints as usual.
    return false;
  }
};

TEST_F(EditorTest, OpeningAndSteppingShowRederingWhileAFrameRendersThenReady) {
  const std::string gif = LoopingAnimation();
  if (gif.empty()) GTEST_SKIP() << kNoStandIn;
  StartAndShow();
  {
    // The open command: the preview renders its first frame while the
    // status bar, painted at once, shows "Redering" and the rendering's
    // progress, and "Ready" with an empty progress bar at the end.
    QApplication::processEvents();  // the window is on screen: painting at once reaches it
    // Made after the pending events are handled, so that paints left over from showing the window
    // are not recorded.
    TStatusPaints paints;
    Dialogs().ExpectFileDialog(gif, TFileDialogKind::Open);
    Rozora->OpenButton->Click();
    ASSERT_EQ(Rozora->Project.IsOpen(), true);
    // The list must hold something, since its last entry is read further down.
    ASSERT_FALSE(paints.painted.empty());
    const auto redering = std::find(paints.painted.begin(), paints.painted.end(), Shown{"Redering", 0});
    ASSERT_NE(redering, paints.painted.end()) << "\"Redering\" is painted before the frame renders";
    // The search starts at the "Redering" entry and not at the beginning, which proves the order
    // as well as the presence.
    const auto rendering = std::find_if(redering, paints.painted.end(),
                                        [](const Shown& shown) { return shown.text == "Rendering..."; });
    EXPECT_NE(rendering, paints.painted.end()) << "the rendering's progress is painted after \"Redering\"";
    EXPECT_EQ(paints.painted.back(), (Shown{"Ready", 0}));
  }
  EXPECT_EQ(StatusShown(), (Shown{"Ready", 0}));
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), " Frame 1 of 4");

  // Stepping to a frame not rendered yet: the preview copy's progress,
  // hooked as the editor hooks it, with what the status bar shows before
  // and after the editor's handler at each notification.
  TGIFImage* copy = GifPreview->PreviewCopy();
  ASSERT_NE(copy, nullptr);
  // The handler is wrapped below and called from the wrapper; calling an empty one would throw.
  ASSERT_TRUE(copy->OnProgress);
  struct Notification {
    TProgressStage stage;
    Byte percent;
    std::string message;
    Shown before, after;
  };
  std::vector<Notification> notified;
  // The capture takes a copy of the editor's handler before the assignment replaces it. The
  // wrapper calls that copy, so the status bar is still updated.
  copy->OnProgress = [&notified, editors = copy->OnProgress](TPersistent* sender, TProgressStage stage, Byte percent,
                                                              bool redraw, const TRect& r, const std::string& message) {
    const Shown before = StatusShown();
    editors(sender, stage, percent, redraw, r, message);
    // The second StatusShown call runs after the editor's handler, so each entry holds the state
    // on both sides of it.
    notified.push_back({stage, percent, message, before, StatusShown()});
  };
  GifPreview->NextFrameButton->Click();
  // A start and an end are the least a rendering reports. Stopping here also keeps front and back
  // from reading an empty list.
  ASSERT_GE(notified.size(), 2u);
  EXPECT_EQ(notified.front().stage, psStarting);
  EXPECT_EQ(notified.front().before, (Shown{"Redering", 0})) << "\"Redering\" stands while the frame renders";
  EXPECT_EQ(notified.back().stage, psEnding);
  for (const Notification& n : notified) {
    SCOPED_TRACE(testing::Message() << "stage " << n.stage << ", " << int(n.percent) << " %");
    EXPECT_EQ(n.message, "Rendering...");
    // The end empties the panel and the bar. At the other stages the bar stands at the reported
    // percentage, for instance 40 at 40 percent.
    if (n.stage == psEnding)
      EXPECT_EQ(n.after, (Shown{"", 0}));
    else
      EXPECT_EQ(n.after, (Shown{"Rendering...", n.percent}));
  }
  // The last notification left the panel empty, so "Ready" must have been set after the rendering
  // ended.
  EXPECT_EQ(StatusShown(), (Shown{"Ready", 0}));
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), " Frame 2 of 4");
}

TEST_F(EditorTest, GifWarningsGoOnOnlyWithIgnore) {
  StartAndShow();
  struct Case {
    Byte severity;
    int answer;
    const char* name;
    bool aborts;
  };
  // The severity picks the word in the text, while the dialog's type is mtWarning in every case.
  // mrAll aborts just as mrAbort does, although its button is offered beside Ignore.
  for (const Case& c : {Case{1, mrIgnore, "Warning", false}, Case{1, mrAll, "Warning", true},
                        Case{2, mrAbort, "Error", true}, Case{0, mrIgnore, "Info", false}}) {
    const std::string text = std::string("GIF Message:\rSeverity: ") + c.name + "\rMessage:  bad block";
    Dialogs().ExpectMessageDlg(text, c.answer, mtWarning, TMsgDlgButtons{mbAbort, mbIgnore, mbAll});
    if (c.aborts) {
      try {
        Rozora->ImageWarning(nullptr, c.severity, "bad block");
        // Reached when the call returns normally, which is the failure here. An exception of
        // another type is not caught and fails the test too.
        ADD_FAILURE() << "no exception";
      } catch (const GIFException& error) {
        EXPECT_STREQ(error.what(), "GIF file aborted");
      }
    } else {
      EXPECT_NO_THROW(Rozora->ImageWarning(nullptr, c.severity, "bad block"));
    }
  }
}

TEST_F(EditorTest, PasteIsOnExactlyWhileTheClipboardHoldsAPicture) {
  // Text is put on the clipboard before the start, so the first checks cover the state the editor
  // finds when it opens.
  QApplication::clipboard()->setText("text");
  StartAndShow();
  EXPECT_FALSE(Rozora->PasteButton->Enabled());
  // Item 5 of this menu is Paste, as the test of menu positions confirms.
  EXPECT_FALSE(Rozora->Edit2->Items(5)->Enabled());
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QApplication::clipboard()->setImage(image);
  // Gives the notice of the changed clipboard a chance to arrive before the buttons are looked at.
  QApplication::processEvents();
  EXPECT_TRUE(Rozora->PasteButton->Enabled());
  EXPECT_TRUE(Rozora->Paste1->Enabled());
  QApplication::clipboard()->setText("text again");
  QApplication::processEvents();
  EXPECT_FALSE(Rozora->PasteButton->Enabled());
}

TEST_F(EditorTest, TheLinksOpenTheirAddresses) {
  std::vector<std::string> opened;
  // Takes the addresses in place of the system, so that no browser or mail program starts. True
  // reports the address as opened.
  SetAddressHandler([&](const std::string& address) {
    opened.push_back(address);
    return true;
  });
  // Set before the editor starts, so that the value is there when the window is built.
  Setting("HomePage", "https://example.org/home");
  StartAndShow();
  Rozora->HomePage->Click();
  Rozora->Homepage1->Click();
  Rozora->Help2->Click();
  Rozora->Label6->Click();
  // The handler refers to a local list, so it is taken away before that list goes out of scope.
  SetAddressHandler(nullptr);
  // Comparing the whole list checks the order and the count too: four clicks give four entries,
  // the first two alike.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/home", "https://example.org/home",
                                              "https://tavrel.example/pelisko/help.html",
                                              "mailto:pelisko@tavrel.example"}));
  EXPECT_EQ(Rozora->Label6->Caption(), "pelisko@tavrel.example");
  EXPECT_EQ(Rozora->HomePage->Caption(), "Tavrel Pelisko Pro 1.0 Home Page");
}

// Pins the positions that code using Items with a number depends on. Inserting a menu item shifts
// those after it and shows up here.
TEST_F(EditorTest, MenusAreAddressedByPosition) {
  StartAndShow();
  EXPECT_EQ(Rozora->MainMenu1->Items(0), Rozora->File1);
  EXPECT_EQ(Rozora->MainMenu1->Items(1), Rozora->Edit2);
  EXPECT_EQ(Rozora->MainMenu1->Items(6), Rozora->View1);
  EXPECT_EQ(Rozora->Edit2->Items(5), Rozora->Paste1);
  EXPECT_EQ(Rozora->File1->Items(11), Rozora->Lastprojects1);
  EXPECT_EQ(Rozora->Redo1->ShortCut(), "Shift+Ctrl+Z");
  EXPECT_FALSE(Rozora->MapofGIF1->Enabled());
}

TEST_F(EditorTest, WindowCommandsArrangeTheChildren) {
  StartAndShow();
  GifPreview->SetWindowState(wsMinimized);
  Rozora->ArrangeIcons1->Click();
  // The minimised window's lower edge lies on the lower edge of the client area.
  EXPECT_EQ(GifPreview->Top() + GifPreview->Height(), Rozora->MDIClientHeight());
  Rozora->Tile1->Click();
  EXPECT_EQ(GifPreview->WindowState(), wsMinimized) << "tiling leaves minimised children";
  GifPreview->SetWindowState(wsNormal);
  // Tiling is repeated with the window restored, and now it does resize it: the preview takes the
  // full client width.
  Rozora->Tile1->Click();
  EXPECT_EQ(GifPreview->Width(), Rozora->MDIClientWidth());
}

}  // namespace
}  // namespace editortest
