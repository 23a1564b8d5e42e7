// The paint box, radio buttons in their containers, and the colour dialog.
#include <QApplication>
#include <QMouseEvent>

#include "platform/ui/Dialogs.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/StdCtrls.h"
#include "ui_support.h"

namespace uitest {
namespace {

// These tests drive a paint box, radio buttons and the colour dialog on a real form of 300 x 200
// that is shown before each test. The paint tests read pixels back from the box's retained surface
// and collect the clip of each paint. The pointer test turns Qt mouse events into strings, so one
// comparison checks their order and contents. Dialogs and error messages are answered by the
// scripted dialog service, so an expectation has to be queued before the call that opens the
// dialog.
class PaintBoxTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = Application->AddForm(std::make_unique<TForm>());
    form->SetBounds(0, 0, 300, 200);
    form->Show();
  }
  // Borrowed: the application took over the unique_ptr in SetUp.
  TForm* form = nullptr;
};

TEST_F(PaintBoxTest, OnPaintDrawsThePartAskedForOverTheBoxsColour) {
  TPaintBox* box = form->Add<TPaintBox>(form);
  box->SetBounds(10, 10, 40, 30);
  box->SetColor(clYellow);
  std::vector<TRect> clips;
  box->OnPaint = [&](TPersistent* sender) {
    EXPECT_EQ(sender, box);
    clips.push_back(box->ClipRect());
    box->Canvas()->Brush()->SetColor(clRed);
    box->Canvas()->FillRect({0, 0, 5, 5});
  };
  // Repaint runs the handler before it returns, so the clip can be checked without Settle.
  box->Repaint();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].Right, 40);
  EXPECT_EQ(clips[0].Bottom, 30);
  EXPECT_EQ(box->Surface().Canvas()->Pixels(2, 2), clRed);
  EXPECT_EQ(box->Surface().Canvas()->Pixels(20, 20), clYellow);
  // A part: the rest keeps what was painted before; the clip is cut to the box.
  box->Surface().Canvas()->SetPixels(30, 25, clBlue);
  // The right edge 100 is cut to the box's width of 40. The blue pixel at (30, 25) is within the
  // painted columns but below the bottom edge 10, so it shows that the rest of the surface is
  // kept.
  box->PaintRect({20, 0, 100, 10});
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[1].Left, 20);
  EXPECT_EQ(clips[1].Right, 40);
  EXPECT_EQ(box->Surface().Canvas()->Pixels(30, 25), clBlue);
  // Outside a paint the whole box is the clip; a resize paints again.
  EXPECT_EQ(box->ClipRect().Right, 40);
  box->SetBounds(10, 10, 60, 30);
  // The paint after a resize may wait for the event loop. The last clip is read because the number
  // of paints is not fixed here.
  Settle();
  EXPECT_EQ(box->Surface().Width(), 60);
  EXPECT_EQ(clips.back().Right, 60);
}

TEST_F(PaintBoxTest, ThePointersEventsCarryButtonKeysAndPlace) {
  TPaintBox* box = form->Add<TPaintBox>(form);
  box->SetBounds(0, 0, 100, 100);
  std::vector<std::string> seen;
  box->OnMouseDown = [&](TPersistent*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    seen.push_back("down " + IntToStr(b) + " " + IntToStr(s) + " " + IntToStr(x) + "," + IntToStr(y));
  };
  box->OnMouseMove = [&](TPersistent*, TShiftState s, Integer x, Integer y) {
    seen.push_back("move " + IntToStr(s) + " " + IntToStr(x) + "," + IntToStr(y));
  };
  box->OnMouseUp = [&](TPersistent*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    seen.push_back("up " + IntToStr(b) + " " + IntToStr(s) + " " + IntToStr(x) + "," + IntToStr(y));
  };
  const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at,
                        Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent event(type, at, box->Widget()->mapToGlobal(at), button, held, keys);
    QApplication::sendEvent(box->Widget(), &event);
  };
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 6}, Qt::ShiftModifier);
  send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, {7, 8});
  send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {9, 10});
  send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {11, 12});
  // The right button arrives as 1. Its held state counts 16 and Shift adds 1, hence 17 on the
  // press and 16 on the move. The release holds nothing more, so its state is 0.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 1 17 5,6", "move 16 7,8", "up 1 0 9,10", "move 0 11,12"}));
  // A handler's error is shown, and the pointer goes on.
  box->OnMouseUp = [](TPersistent*, TMouseButton, TShiftState, Integer, Integer) { throw Exception("no colour"); };
  Dialogs().ExpectMessage("no colour", IDOK);
  // Called directly, not through a Qt event: the control itself must catch the handler's
  // exception, or it would leave this call and fail the test.
  box->MouseUp(mbLeft, 0, 1, 1);
  EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(PaintBoxTest, RadioButtonsOfOneContainerExcludeEachOther) {
  TGroupBox* left = form->Add<TGroupBox>(form);
  left->SetCaption("Color");
  EXPECT_EQ(left->Caption(), "Color");
  TGroupBox* right = form->Add<TGroupBox>(form);
  TRadioButton* a = form->Add<TRadioButton>(left);
  TRadioButton* b = form->Add<TRadioButton>(left);
  TRadioButton* c = form->Add<TRadioButton>(right);
  int clicks = 0;
  for (TRadioButton* button : {a, b, c}) button->OnClick = [&](TPersistent*) { ++clicks; };
  a->SetChecked(true);
  c->SetChecked(true);
  EXPECT_TRUE(a->Checked());
  EXPECT_EQ(clicks, 2) << "checking in code runs OnClick";
  // Checking b unchecks a without running a's OnClick, so the count rises by one, from 2 to 3.
  b->Click();
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked()) << "another container's group";
  EXPECT_EQ(clicks, 3);
  b->Click();
  EXPECT_EQ(clicks, 3) << "a checked button stays checked";
  b->SetChecked(false);
  EXPECT_FALSE(a->Checked() || b->Checked()) << "unchecking in code leaves none";
}

TEST_F(PaintBoxTest, TheColourDialogGoesThroughTheService) {
  TColorDialog dialog;
  dialog.Color = clRed;
  dialog.FullOpen = true;
  Dialogs().ExpectColorDialog(clBlue);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color, clBlue);
  EXPECT_EQ(Dialogs().History().back().Flags, clRed) << "it opens on the colour given";
  EXPECT_EQ(Dialogs().History().back().Text, "full");
  // No colour stands for a cancelled dialog: Execute returns false and Color keeps the blue from
  // the first run.
  Dialogs().ExpectColorDialog(std::nullopt);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color, clBlue);
}

}  // namespace
}  // namespace uitest
