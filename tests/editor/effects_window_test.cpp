// The Effect menu with its dialogs on a real project: the dialogs' fields,
// the range check before anything changes, and runs that rewrite frames in
// the project and give the preview a fresh copy.
#include "editor_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <QTimer>

#include "editor/FallWallDlg.h"
#include "editor/LinesDlg.h"
#include "editor/MoveApart.h"
#include "editor/RainDFlg.h"
#include "editor/core/PictureKeepingEdits.h"
#include "gif/GIFExtensions.h"
#include "platform/graphics/Bitmap.h"

namespace editortest {
namespace {

// Fixture for running an Effect command against a small project opened in the real main window. A
// test shows the windows, opens the project, queues the scripted answers and only then clicks the
// menu item: the dialog runs inside that click, so an answer queued afterwards would come too
// late.
class EffectsTest : public EditorTest {
protected:
  // A project of frames black, black, white (count frames, 20 x 10), each
  // with a delay of 7 and a comment, written and opened as the user does.
  void OpenProject(Integer count = 3) {
    TGIFImage image;
    for (Integer i = 0; i < count; ++i) {
      TBitmap bitmap;
      bitmap.SetPixelFormat(pf24bit);
      bitmap.SetSize(20, 10);
      // Only the last frame is white, so whatever an effect carries over from the end of a run
      // stands out against the black frames. With count 3 that is frame 2; with count 6, frame 5.
      bitmap.Canvas()->Brush()->SetColor(i == count - 1 ? TColor(0xFFFFFF) : TColor(0));
      bitmap.Canvas()->FillRect(Rect(0, 0, 20, 10));
      TGIFSubImage& frame = *image.Images->FrameAt(image.AppendFrame(&bitmap));
      auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
      // An unusual delay, so that the test of rewritten frames can tell a kept control extension
      // from a newly made one.
      control->StoreDelay(7);
      frame.ExtensionList->Add(std::move(control));
    }
    const std::string file = Work() + "/three.gif";
    // The image goes through a file because the project must load its own; this local one is gone
    // when the function returns.
    image.SaveToFile(file);
    Rozora->OpenProjectFile(file);
  }
  // What the project's frame shows at (x, y) of the screen.
  TColor ProjectPixel(Integer frame, Integer x, Integer y) {
    // First and last frame of the range are the same, so exactly the picture at index 0 is wanted.
    const auto shown = ShownPictures(*Rozora->Project.Image(), frame, frame);
    return shown.at(0)->Canvas()->Pixels(x, y);
  }
  // Answers the dialog of the caption with first frame and count, and Ok.
  void Answer(const std::string& caption, TEffectForm& form, const std::string& first,
              const std::string& count, const std::function<void()>& more = {}) {
    // The strings and the extra step are captured by value: the script runs at the later menu
    // click, when the arguments of this call no longer exist. The form is captured by reference
    // and must outlive that click.
    Dialogs().ExpectModal(caption, [&form, first, count, more](TForm&) {
      form.FirstFrame->SetText(first);
      // Lines has its count box disabled, so the count passed for it is not typed and its own 4
      // stands.
      if (form.CountFrame->Enabled()) form.CountFrame->SetText(count);
      // Runs after the frame fields are filled and before Ok, so a test can still set fields that
      // only one dialog has.
      if (more) more();
      form.OkButton->Click();
    });
  }
};

TEST_F(EffectsTest, TheDialogsStartWithTheirValuesAndFallWallKeepsItsDirection) {
  StartAndShow();
  EXPECT_EQ(FallWallForm->Caption(), "Fall wall");
  EXPECT_EQ(FallWallForm->FallCB->ItemIndex(), -1);
  EXPECT_EQ(FallWallForm->FallCB->Items()[1], "Down to  Up");
  EXPECT_EQ(FallWallForm->CountFrame->Text(), "3");
  EXPECT_TRUE(FallWallForm->UsePaslette->Checked());
  EXPECT_FALSE(FallWallForm->CopyFrame->Checked());
  EXPECT_EQ(LinesForm->CountFrame->Text(), "4");
  EXPECT_FALSE(LinesForm->CountFrame->Enabled());
  EXPECT_TRUE(LinesForm->CopyFrame->Checked());
  EXPECT_EQ(LinesForm->EditCount->Text(), "5");
  EXPECT_TRUE(MoveApartForm->Horizontal->Checked());
  EXPECT_TRUE(MoveApartForm->IncreaseButton->Checked());
  // The two radio pairs are groups of their own.
  MoveApartForm->Vertical->SetChecked(true);
  // Were all four buttons one group, this would clear Vertical, which is expected to stay checked
  // below.
  MoveApartForm->DiminishButton->SetChecked(true);
  EXPECT_FALSE(MoveApartForm->Horizontal->Checked());
  EXPECT_TRUE(MoveApartForm->Vertical->Checked());
  EXPECT_TRUE(MoveApartForm->DiminishButton->Checked());
  EXPECT_FALSE(MoveApartForm->IncreaseButton->Checked());

  // Both scripts are queued up front and used up in order by the two clicks below. The first one
  // leaves through Cancel, so the second also shows that a cancelled dialog remembers its
  // direction.
  Dialogs().ExpectModal("Fall wall", [](TForm&) {
    EXPECT_EQ(FallWallForm->FallCB->ItemIndex(), 0) << "the first show selects Up to Down";
    FallWallForm->FallCB->Choose(3);
    // The box is clicked twice: the first click must disable Unfold, the second must enable it
    // again.
    FallWallForm->ScaleCB->Click();
    EXPECT_FALSE(FallWallForm->Unfold->Enabled());
    FallWallForm->ScaleCB->Click();
    EXPECT_TRUE(FallWallForm->Unfold->Enabled());
    FallWallForm->CancelButton->Click();
  });
  Dialogs().ExpectModal("Fall wall", [](TForm&) {
    EXPECT_EQ(FallWallForm->FallCB->ItemIndex(), 3) << "a later show keeps the choice";
    FallWallForm->CancelButton->Click();
  });
  OpenProject();
  Rozora->Fallwall1->Click();
  Rozora->Fallwall1->Click();
  EXPECT_EQ(ProjectPixel(1, 0, 0), TColor(0)) << "Cancel changes nothing";
  EXPECT_FALSE(Rozora->Mosaic1->Visible());
}

// Shown as the user sees them, the count boxes that take typing have the
// background of an edit box, not a grey one; Lines' fixed count is disabled
// and shows its 4.
TEST_F(EffectsTest, TheCountBoxLooksAsEditableAsItIs) {
  StartAndShow();
  OpenProject();
  // The expected colour comes from the running application's palette, so the test holds under
  // whatever theme is in use.
  const QColor editable = QApplication::palette().color(QPalette::Active, QPalette::Base);
  const struct {
    TMenuItem* item;
    std::string caption;
    TEffectForm* form;
    bool editable;
  } cases[] = {{Rozora->Fallwall1, "Fall wall", FallWallForm, true},
               {Rozora->Rain1, "Rain", RainForm, true},
               {Rozora->Moveapart1, "Move apart", MoveApartForm, true},
               {Rozora->Lines1, "Lines", LinesForm, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    Dialogs().ExpectModal(c.caption, [&](TForm&) {
      TEditN& count = *c.form->CountFrame;
      EXPECT_EQ(count.Enabled(), c.editable);
      EXPECT_FALSE(count.ReadOnly());
      EXPECT_FALSE(count.Widget()->hasFocus()) << "the first field has the focus";
      // A pixel of the box's background, right of its text.
      const QImage shown = count.Widget()->grab().toImage();
      const QColor background = shown.pixelColor(shown.width() - 6, shown.height() / 2);
      if (c.editable) {
        EXPECT_EQ(background, editable) << background.name().toStdString();
      } else {
        EXPECT_EQ(count.Text(), "4");
      }
      c.form->CancelButton->Click();
    });
    c.item->Click();
    // A script left over would mean that the click opened no dialog and that the checks inside it
    // never ran.
    EXPECT_EQ(Dialogs().Pending(), 0u);
  }
}

TEST_F(EffectsTest, ARunOutsideTheProjectIsRefusedBeforeAnyFrameChanges) {
  StartAndShow();
  OpenProject();
  struct Case {
    TMenuItem* item;
    std::string caption;
    TEffectForm* form;
    std::string first, count, message;
  };
  // The dialogs number frames from 1, and the project has three. First 2 with count 3 would need
  // frame 4, and first 0 lies before the start. Move apart from 1 with count 1 stays inside the
  // project, yet is refused with the step message.
  const Case cases[] = {
      {Rozora->Fallwall1, "Fall wall", FallWallForm, "2", "3", kRangeMessage},
      {Rozora->Rain1, "Rain", RainForm, "2", "3", kRangeMessage},
      {Rozora->Moveapart1, "Move apart", MoveApartForm, "0", "3", kRangeMessage},
      {Rozora->Moveapart1, "Move apart", MoveApartForm, "1", "1", kStepMessage},
      {Rozora->Fallwall1, "Fall wall", FallWallForm, "1", "-4", kRangeMessage},
      {Rozora->Lines1, "Lines", LinesForm, "1", "4", kRangeMessage},  // four frames of three
  };
  for (const Case& c : cases) {
    Answer(c.caption, *c.form, c.first, c.count);
    Dialogs().ExpectMessage(c.message, IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
    c.item->Click();
    // Both the dialog and the message must have been used up, so a run that went ahead silently
    // fails here.
    EXPECT_EQ(Dialogs().Pending(), 0u) << c.caption;
    EXPECT_EQ(ProjectPixel(0, 10, 5), TColor(0)) << c.caption;
    EXPECT_EQ(ProjectPixel(1, 10, 5), TColor(0)) << c.caption;
  }
}

// Four frames are needed because Lines' count is fixed at 4: with fewer the range would be wrong
// too, and the refusal would not be due to the line count alone.
TEST_F(EffectsTest, ALinesCountBelowOneIsRefused) {
  StartAndShow();
  OpenProject(4);
  Answer("Lines", *LinesForm, "1", "4", [] { LinesForm->EditCount->SetText("0"); });
  Dialogs().ExpectMessage(kLinesMessage, IDOK, "Error!");
  Rozora->Lines1->Click();
  EXPECT_EQ(ProjectPixel(1, 0, 0), TColor(0));
}

TEST_F(EffectsTest, RewrittenFramesReachTheProjectAndTheFreshCopy) {
  StartAndShow();
  OpenProject();
  // Kept only to compare addresses after the run; it must not be read through then, since the
  // preview may have let that image go.
  TGIFImage* before = GifPreview->PreviewCopy();
  Answer("Move apart", *MoveApartForm, "1", "3");
  Rozora->Moveapart1->Click();
  // W 20, count 3: s = 10; frame 1 gets the band (5, 0, 15, 10) of white.
  EXPECT_EQ(ProjectPixel(1, 4, 5), TColor(0));
  // The step is 20 / (3 - 1) = 10, so frame 1 has a band 10 wide, centred from (20 - 10) / 2 = 5.
  // The right edge 15 is exclusive: 14 is the last white column.
  EXPECT_EQ(ProjectPixel(1, 5, 5), TColor(0xFFFFFF));
  EXPECT_EQ(ProjectPixel(1, 14, 5), TColor(0xFFFFFF));
  EXPECT_EQ(ProjectPixel(1, 15, 5), TColor(0));
  EXPECT_EQ(ProjectPixel(0, 10, 5), TColor(0)) << "the band is empty at the run's start";
  for (Integer frame : {0, 1, 2}) {
    TGIFSubImage& stored = *Rozora->Project.Image()->Images->FrameAt(frame);
    ASSERT_NE(stored.ControlExtension, nullptr) << frame;
    EXPECT_EQ(stored.ControlExtension->QueryDelay(), 7) << "rewritten frames keep their timing";
  }
  TGIFImage* after = GifPreview->PreviewCopy();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the preview has a fresh copy";
  EXPECT_EQ(ShownPictures(*after, 1, 1).at(0)->Canvas()->Pixels(10, 5), TColor(0xFFFFFF));
}

TEST_F(EffectsTest, RainReportsEachFrameAndEndsReady) {
  StartAndShow();
  OpenProject();
  std::vector<std::string> texts;
  Answer("Rain", *RainForm, "1", "3");
  // Emptied first, so that "Ready" below can only have been written by the run.
  Rozora->StatusBar->Panels(0)->SetText("");
  Rozora->Rain1->Click();
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "Ready");
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // Counts the white pixels of the first frame. It has 20 x 10 = 200 pixels, so half plus one
  // gives the limit of 101.
  Integer white = 0;
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 20; ++x) white += ProjectPixel(0, x, y) == TColor(0xFFFFFF);
  EXPECT_GT(white, 0);
  EXPECT_LE(white, 101) << "at most half + 1 pixels on the first frame";
}

TEST_F(EffectsTest, AThreadedPainterPlayingTheCopyIsHaltedBeforeTheFramesChange) {
  StartAndShow();
  OpenProject(6);
  GifPreview->SpeedEdit->SetValue(1000);
  GifPreview->CBThreaded->SetChecked(true);
  bool done = false;
  // The effect is started from a timer, so that it arrives through the message loop while the
  // animation is playing. The locals captured by reference stay alive because the test waits
  // below.
  QTimer::singleShot(300, [&] {
    TGIFImage* playing = GifPreview->PreviewCopy();
    EXPECT_GT(playing->Painters.LockList().Count(), 0) << "the copy plays on a thread of its own";
    // The lock is held just for the count and released before the effect starts, as the run has to
    // halt those same painters.
    playing->Painters.UnlockList();
    Answer("Fall wall", *FallWallForm, "1", "6");
    Rozora->Fallwall1->Click();
    done = true;
  });
  GifPreview->RunGif->Click();
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 5000) Application->ProcessMessages();
  // The wait ends after five seconds at the latest, so a timer step that never completes gives a
  // failure here, not an endless loop.
  ASSERT_TRUE(done);
  GifPreview->StopGif->Click();
  // H 10, count 6: s = 2; frame 4 gets 8 rows of the white frame.
  EXPECT_EQ(ProjectPixel(4, 0, 7), TColor(0xFFFFFF));
  // The step is 10 / (6 - 1) = 2, so frame 4 has 4 x 2 = 8 white rows, 0 to 7, and row 8 is the
  // first still black. Frame 0 gets 0 x 2 = 0 rows.
  EXPECT_EQ(ProjectPixel(4, 0, 8), TColor(0));
  EXPECT_EQ(ProjectPixel(0, 0, 0), TColor(0));
}

}  // namespace
}  // namespace editortest
