// The frame editor's selection, clipboard, undo and redo, and storing the
// frame into the project: only on request, with the frame's timing and
// looping kept, read back by giflib.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QTest>

#include "editor/MapDlg.h"
#include "editor/Preview.h"
#include "frame_editor_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Clipbrd.h"

namespace editortest {
namespace {

// Drives the main window, frame editor, preview and import wizard through clicks, keys and mouse
// events, then checks pixels, clipboard, project frames and saved files. The fixture's frame is 40
// by 30, white with a red 4 by 4 square at the top-left and one pixel of 0x030201 at (6, 0). A
// stroke first changes only the editor's picture; storing takes it to the project frame, and from
// there to the preview and the file. The pen colours the pixel one up and left of the pointer, so
// a press at (10, 7) paints (9, 6). Answers to dialogs are registered before the step that raises
// them.
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// The press is lowered by one, the release is taken as it is, then the two are sorted and clamped
// to the frame. Going up and left, the press (20, 20) gives right and bottom 19 and the release
// (10, 5) gives left and top. Going down and right, the press (11, 6) gives (10, 5) and the
// release (21, 21) stays.
TEST_F(FrameEditorTest, TheSelectionRectangleInEveryDirection) {
  OpenEditor();
  Rozora->SelectButton->Click();
  const struct {
    int pressX, pressY, releaseX, releaseY;
    TRect rect;
  } cases[] = {
      {20, 20, 10, 5, {10, 5, 19, 19}},    // up and left
      {11, 6, 21, 21, {10, 5, 21, 21}},    // down and right
      {21, 6, 10, 21, {10, 5, 20, 21}},    // down and left
      {5, 5, 5, 5, {4, 4, 5, 5}},          // a click: the pixel up and left
      {-5, -5, 60, 50, {0, 0, 40, 30}},    // clamped to the frame
  };
  for (const auto& c : cases) {
    FrameMouse().Drag({{c.pressX, c.pressY}, {c.releaseX, c.releaseY}});
    ASSERT_TRUE(Editor()->HasFloatingSelection());
    EXPECT_EQ(Editor()->SelRect.Left, c.rect.Left);
    EXPECT_EQ(Editor()->SelRect.Top, c.rect.Top);
    EXPECT_EQ(Editor()->SelRect.Right, c.rect.Right);
    EXPECT_EQ(Editor()->SelRect.Bottom, c.rect.Bottom);
    // Right and bottom are exclusive, so plain differences give the size: 9 by 14 for the first
    // case, 1 by 1 for the click.
    const int w = c.rect.Right - c.rect.Left, h = c.rect.Bottom - c.rect.Top;
    // The picture shows over the pixels it came from, inside its dotted
    // frame, and lands there.
    EXPECT_EQ(Editor()->SelectImage->Left(), Editor()->FramePaint->Left() + c.rect.Left);
    EXPECT_EQ(Editor()->SelectImage->Top(), Editor()->FramePaint->Top() + c.rect.Top);
    EXPECT_EQ(Editor()->SelPanel->Left(), Editor()->SelectImage->Left() - 1);
    EXPECT_EQ(Editor()->SelPanel->Top(), Editor()->SelectImage->Top() - 1);
    // The dotted frame stands one pixel outside the picture on both sides, so the 9 wide first
    // case needs a panel 11 wide.
    EXPECT_EQ(Editor()->SelPanel->Width(), w + 2);
    EXPECT_EQ(Editor()->SelectionOrigin().X, c.rect.Left);
    EXPECT_EQ(Editor()->SelectionOrigin().Y, c.rect.Top);
    EXPECT_EQ(Editor()->SelectImage->Picture()->Bitmap()->Width(), w);
    EXPECT_EQ(Editor()->SelectImage->Picture()->Bitmap()->Height(), h);
    EXPECT_FALSE(Rozora->UndoButton->Enabled()) << "the release switches Undo off";
    // Puts the picture down, so that the next drag starts a selection of its own.
    Editor()->StampSelection();
  }
  EXPECT_EQ(Pixel(0, 0), kRed) << "stamping unmoved selections changes no pixel";
  // The three channels differ in value, so a copy that swapped red and blue would show here; on
  // white or black it would not.
  EXPECT_EQ(Pixel(6, 0), static_cast<TColor>(0x030201));
  EXPECT_EQ(Pixel(5, 5), kWhite) << "the rubber rectangle is gone";
}

TEST_F(FrameEditorTest, SelectingZoomedAsksForTheRealSize) {
  OpenEditor();
  Rozora->PenButton->Click();
  // Painted at (30, 20) before zooming, this pixel dates the undo state: if Undo went back further
  // than the press in the zoomed picture, it would be white again.
  FrameMouse().Drag({{31, 21}});
  Rozora->Scale100B->Click();
  Rozora->SelectButton->Click();
  Dialogs().ExpectMessage("This operation work in the image real size.", IDOK, "Error!",
                          MB_OK | MB_ICONINFORMATION);
  FrameMouse().Drag({{5, 5}, {30, 30}});
  EXPECT_FALSE(Editor()->HasFloatingSelection());
  // A completed selection switches Undo off on the release; a refused one leaves it on, so the
  // press can still be taken back.
  EXPECT_TRUE(Rozora->UndoButton->Enabled()) << "Undo stays on from the press";
  Rozora->UndoButton->Click();
  EXPECT_EQ(Pixel(30, 20), kBlack) << "Undo gives the frame as it was at the press";
  EXPECT_EQ(Pixel(10, 1), kWhite) << "the rubber rectangle was removed";
}

TEST_F(FrameEditorTest, CutAfterDraggingWhitensBothPlaces) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{12, 22}});  // black at (11, 21), under where the picture goes
  Rozora->SelectButton->Click();
  FrameMouse().Drag({{1, 1}, {4, 4}});  // the red square (0, 0, 4, 4)
  ASSERT_TRUE(Editor()->HasFloatingSelection());
  // Blanked by hand, so that the check after the drag sees a mark set by the drag itself and not
  // one left over from the pen stroke.
  Editor()->StatusBar1->Panels(7)->SetText("");
  // The points are relative to the picture, which stays put until the release. The shift is
  // therefore last minus first, (11 - 1, 21 - 1) = (10, 20), and the middle point adds nothing.
  // The picture then covers (10, 20) to (13, 23), with the black pixel beneath it.
  Mouse(Editor()->SelectImage).Drag({{1, 1}, {6, 11}, {11, 21}});
  EXPECT_EQ(Editor()->SelectionOrigin().X, 10);
  EXPECT_EQ(Editor()->SelectionOrigin().Y, 20);
  EXPECT_EQ(Editor()->SelPanel->Left(), Editor()->FramePaint->Left() + 9);
  EXPECT_EQ(Editor()->SelPanel->Top(), Editor()->FramePaint->Top() + 19);
  EXPECT_EQ(Editor()->SelectImage->Left(), Editor()->FramePaint->Left() + 10) << "moved on the release";
  EXPECT_EQ(Editor()->SelectImage->Top(), Editor()->FramePaint->Top() + 20);
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "") << "dragging does not mark the frame";

  // Cut leaves white both where the picture was lifted and where it floats now, while the
  // clipboard still gets the picture in its own colours.
  Rozora->CutButton->Click();
  EXPECT_FALSE(Editor()->HasFloatingSelection());
  EXPECT_EQ(Pixel(0, 0), kWhite);
  EXPECT_EQ(Pixel(3, 3), kWhite);
  EXPECT_EQ(Pixel(11, 21), kWhite) << "the stamp in whiteness";
  EXPECT_EQ(Pixel(6, 0), static_cast<TColor>(0x030201));
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "Modified") << "a cut is a change to store";
  TBitmap clip;
  clip.Assign(Clipboard());
  ASSERT_EQ(clip.Width(), 4);
  ASSERT_EQ(clip.Height(), 4);
  EXPECT_EQ(clip.Canvas()->Pixels(3, 3), kRed);
  // The whitening stamp needs another copy mode on this canvas. If that mode stayed on, pictures
  // drawn on the model later would come out white.
  EXPECT_EQ(Editor()->Model.Canvas().CopyMode(), cmSrcCopy);

  // One Undo takes back both whitened places but not the earlier pen stroke, so the pixel at (11,
  // 21) is black again.
  Rozora->UndoButton->Click();
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(11, 21), kBlack);
}

TEST_F(FrameEditorTest, DeleteAndCopyWithoutSelectionTakeTheWholeFrame) {
  OpenEditor();
  // Zooming first shows that Copy takes the frame's own pixels: the clipboard picture is 40 wide
  // whatever the scale on screen.
  Rozora->Scale100B->Click();
  Rozora->CopyButton->Click();
  TBitmap clip;
  clip.Assign(Clipboard());
  EXPECT_EQ(clip.Width(), 40);
  EXPECT_EQ(clip.Canvas()->Pixels(0, 0), kRed);
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "") << "Copy changes nothing";

  Rozora->DeleteButton->Click();
  for (TColor c : Pixels()) ASSERT_EQ(c, kWhite);
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "Modified");
  // A single Undo brings the frame back and uses itself up, handing over to Redo.
  Rozora->UndoButton->Click();
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_TRUE(Rozora->RedoButton->Enabled());
  EXPECT_FALSE(Rozora->UndoButton->Enabled());
}

TEST_F(FrameEditorTest, PastingAPictureLargerThanTheFrame) {
  OpenEditor();
  TBitmap wide;
  wide.SetSize(60, 10);
  wide.Canvas()->Brush()->SetColor(kBlue);
  wide.Canvas()->FillRect(TRect{0, 0, 60, 10});
  Clipboard()->Assign(&wide);
  Rozora->PasteButton->Click();
  // Each side grows to the larger of the two sizes: max(40, 60) = 60 wide and max(30, 10) = 30
  // high.
  EXPECT_EQ(Frame().Width(), 60);
  EXPECT_EQ(Frame().Height(), 30);
  EXPECT_EQ(Pixel(0, 0), kRed) << "the frame keeps its content at the top-left";
  ASSERT_TRUE(Editor()->HasFloatingSelection());
  EXPECT_EQ(Editor()->SelectionOrigin().X, 0) << "the picture lands at the top-left";
  EXPECT_EQ(Editor()->SelectionOrigin().Y, 0);
  EXPECT_EQ(Editor()->SelPanel->Width(), 62);
  EXPECT_EQ(Editor()->SelPanel->Height(), 12);
  EXPECT_EQ(Editor()->SelectImage->Left(), Editor()->FramePaint->Left());
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "Modified");

  // Undo right after the paste: the frame as before, then the picture stamped.
  Rozora->UndoButton->Click();
  // Undo does not drop the floating picture but puts it down on the restored frame. That frame is
  // 40 wide again, so the rest of the picture's 60 columns is cut off, and the red corner is
  // covered in blue.
  EXPECT_FALSE(Editor()->HasFloatingSelection());
  EXPECT_EQ(Frame().Width(), 40);
  EXPECT_EQ(Pixel(0, 0), kBlue);
  EXPECT_EQ(Pixel(0, 10), kWhite) << "below the picture the frame as before";
  // Redo: the widened frame without the picture.
  Rozora->RedoButton->Click();
  // The stamp made during Undo does not come back with Redo: the corner is red, and the columns
  // the paste added, such as 50, are white.
  EXPECT_EQ(Frame().Width(), 60);
  EXPECT_EQ(Pixel(1, 1), kRed);
  EXPECT_EQ(Pixel(50, 5), kWhite);
  // Stamped, the picture fills the widened frame to its last column and row.
  Rozora->PasteButton->Click();
  // The frame is already 60 wide, so nothing grows this time. The picture covers columns 0 to 59
  // and rows 0 to 9, which makes (59, 9) its last pixel and (59, 10) the first one below it.
  Editor()->StampSelection();
  EXPECT_EQ(Pixel(0, 0), kBlue);
  EXPECT_EQ(Pixel(59, 9), kBlue);
  EXPECT_EQ(Pixel(59, 10), kWhite);
}

// Copy and Paste answer to the desktop's Ctrl+C and Ctrl+V as much as to
// the menu's Ctrl+Insert and Shift+Insert, which the menu still shows.
TEST_F(FrameEditorTest, CopyAndPasteAnswerToTheDesktopsKeysToo) {
  OpenEditor();
  EXPECT_EQ(Rozora->Copy1->ShortCut(), "Ctrl+Insert");
  // Qt's shortcut() gives the first key of an action, so another key put ahead of it would fail
  // here.
  EXPECT_EQ(Rozora->Copy1->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert)) << "the key the menu shows";
  EXPECT_EQ(Rozora->Paste1->Action()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  // Qt hands shortcuts to the active window, so without this wait the keys typed below could go
  // unanswered.
  QWidget* window = Rozora->Widget()->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_TRUE(Rozora->Copy1->Enabled());
  // Typed with the frame in front, not in an edit box, which keeps these
  // keys for its own text.
  const auto type = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QTest::keyClick(window, key, modifiers);
    Application->ProcessMessages();
  };
  const struct {
    const char* name;
    Qt::Key copy;
    Qt::KeyboardModifiers copyModifiers;
    Qt::Key paste;
    Qt::KeyboardModifiers pasteModifiers;
  } cases[] = {{"Ctrl+Insert, Shift+Insert", Qt::Key_Insert, Qt::ControlModifier, Qt::Key_Insert, Qt::ShiftModifier},
               {"Ctrl+C, Ctrl+V", Qt::Key_C, Qt::ControlModifier, Qt::Key_V, Qt::ControlModifier}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied in each round; otherwise the picture from the first round would let the second pass
    // even if Ctrl+C did nothing.
    QApplication::clipboard()->clear();
    type(c.copy, c.copyModifiers);
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP)) << "nothing was copied";
    TBitmap clip;
    clip.Assign(Clipboard());
    EXPECT_EQ(clip.Width(), 40) << "the whole frame was copied";
    ASSERT_FALSE(Editor()->HasFloatingSelection());
    type(c.paste, c.pasteModifiers);
    ASSERT_TRUE(Editor()->HasFloatingSelection()) << "the picture was pasted";
    // The next round asserts that nothing floats before its paste, so the picture is put down
    // here.
    Editor()->StampSelection();
  }
}

TEST_F(FrameEditorTest, UndoAndRedoAlternateBetweenTwoStates) {
  OpenEditor();
  Rozora->PenButton->Click();
  // The two strokes colour (20, 20) and (21, 20). Undo takes back the second and is then off
  // although the first is still there, so it reaches one change back and no further.
  FrameMouse().Drag({{21, 21}});
  FrameMouse().Drag({{22, 21}});
  // The second round shows that the two states change places and are not used up.
  for (int round = 0; round < 2; ++round) {
    Rozora->Undo1->Click();
    EXPECT_EQ(Pixel(21, 20), kWhite);
    EXPECT_EQ(Pixel(20, 20), kBlack);
    EXPECT_FALSE(Rozora->Undo1->Enabled());
    EXPECT_TRUE(Rozora->Redo1->Enabled());
    Rozora->Redo1->Click();
    EXPECT_EQ(Pixel(21, 20), kBlack);
    EXPECT_TRUE(Rozora->Undo1->Enabled());
    EXPECT_FALSE(Rozora->Redo1->Enabled());
  }
}

// The project frame changes only when the frame is stored; storing keeps
// the frame's delay, disposal and looping, and the preview and a saved file
// show the painted pixel.
TEST_F(FrameEditorTest, SaveCurrentFrameStoresThePaintedPixels) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{10, 7}});
  // PixelAt gives a colour index, not a colour: in the fixture's table 15 is white and 0 is black.
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(0)->PixelAt(9, 6), 15) << "not stored yet";
  Rozora->Save2->Click();
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "");
  TGIFSubImage* frame = Rozora->Project.Image()->Images->FrameAt(0);
  EXPECT_EQ(frame->PixelAt(9, 6), 0);
  ASSERT_NE(frame->ControlExtension, nullptr);
  EXPECT_EQ(frame->ControlExtension->QueryDelay(), 7);
  // The preview holds a copy of the project image, so storing has to renew that copy and connect
  // its events again; without them it could not report to the main window.
  TGIFImage* copy = GifPreview->PreviewCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Images->FrameAt(0)->PixelAt(9, 6), 0) << "the preview has a fresh copy";
  EXPECT_TRUE(copy->OnBeforeFrame && copy->OnAnimationEnd && copy->OnProgress) << "that reports to the main window";
  EXPECT_EQ(GifPreview->FrameImage->Picture()->Bitmap()->Canvas()->Pixels(9, 6), clBlack)
      << "the still picture shows the stored frame at once";

  const giftest::GiflibFrame saved = SavedFrame(0);
  ASSERT_EQ(saved.pixels.size(), 40u * 30u);
  // Pixels lie row by row, so (9, 6) is at 6 * 40 + 9 = 249. The index found there is looked up in
  // the colour table to compare the visible colour.
  EXPECT_TRUE(giftest::SameColor(saved.colors[saved.pixels[6 * 40 + 9]], {0, 0, 0}));
  EXPECT_TRUE(giftest::SameColor(saved.colors[saved.pixels[0]], {255, 0, 0}));
  EXPECT_FALSE(saved.local) << "the frame keeps the global table";
  ASSERT_EQ(saved.extensions.size(), 2u) << "looping block, graphic control";
  EXPECT_EQ(saved.extensions[0].function, APPLICATION_EXT_FUNC_CODE);
  const giftest::Block& control = saved.extensions.back();
  EXPECT_EQ(control.function, GRAPHICS_EXT_FUNC_CODE);
  // A graphic control keeps the disposal from bit 2 of its first byte upwards, so disposal 2 reads
  // as 8. Comparing the whole byte also shows that the transparency flag in bit 0 is clear.
  EXPECT_EQ(control.data[0], 2 << 2) << "disposal";
  EXPECT_EQ(control.data[1], 7) << "delay";
}

TEST_F(FrameEditorTest, SaveCurrentFrameStoresOnlyFromTheActiveEditor) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{10, 7}});
  GifPreview->BringToFront();
  // Save2 goes by the active child window: with the preview in front the open, modified editor is
  // passed over, and the same click stores once the editor is raised.
  ASSERT_EQ(Rozora->ActiveMDIChild(), GifPreview);
  Rozora->Save2->Click();
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(0)->PixelAt(9, 6), 15) << "the preview is active";
  Editor()->BringToFront();
  Rozora->Save2->Click();
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(0)->PixelAt(9, 6), 0);
}

TEST_F(FrameEditorTest, ClosingAModifiedEditorAsks) {
  const struct {
    int answer;
    bool closed, stored;
  } cases[] = {{mrYes, true, true}, {mrNo, true, false}, {mrCancel, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // A stored frame changed the project: reopening it asks to save.
    if (Rozora->Project.Modified()) Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    // Reopening drops what the round before stored. After the Yes round the pixel is 0 in memory;
    // read from disk again it is 15, without which the No round would seem to have stored.
    Rozora->OpenProjectFile(Path);
    OpenEditor();
    Rozora->PenButton->Click();
    FrameMouse().Drag({{10, 7}});
    Dialogs().ExpectMessageDlg("Frame was modified Save changes?", c.answer, mtConfirmation,
                               TMsgDlgButtons{mbYes, mbNo, mbCancel});
    Editor()->Close();
    EXPECT_EQ(GifClientForm == nullptr, c.closed);
    EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(0)->PixelAt(9, 6) == 0, c.stored);
    // The pen can be used while an editor is open, so its state has to be the opposite of closed.
    EXPECT_EQ(Rozora->PenButton->Enabled(), !c.closed);
    if (!c.closed) {
      // After Cancel the editor still holds its stroke. Running the project's guards and answering
      // No gives the stroke up, and their true result means that the command may go on.
      Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrNo);
      EXPECT_TRUE(Rozora->Project.AskGuards());
    }
    Application->ProcessMessages();
  }
  // An unmodified editor closes without asking.
  OpenEditor();
  Editor()->Close();
  EXPECT_EQ(GifClientForm, nullptr);
}

// Replacing the project, deleting a frame or closing the main window first
// closes the editor, asking for a modified frame; Cancel stops the command.
TEST_F(FrameEditorTest, CommandsThatChangeFramesCloseTheEditorFirst) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{10, 7}});
  // The cancelled command names the same file, so the path could not tell a kept project from a
  // reopened one; the image pointer is compared instead.
  TGIFImage* project = Rozora->Project.Image();

  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrCancel);
  Rozora->OpenProjectFile(Path);
  EXPECT_EQ(Rozora->Project.Image(), project) << "Cancel keeps the project";
  ASSERT_NE(GifClientForm, nullptr);

  // Deleting asks twice, about the deletion and about the unsaved stroke. Cancel on the stroke has
  // to stop a deletion that was already confirmed.
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrCancel);
  GifPreview->DelButtonClick(GifPreview);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 2) << "Cancel keeps the frame";

  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrCancel);
  Rozora->Close();
  EXPECT_NE(Rozora, nullptr);
  EXPECT_FALSE(Application->Terminated()) << "the main window stays open";
  ASSERT_NE(GifClientForm, nullptr);

  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrYes);
  GifPreview->DelButtonClick(GifPreview);
  EXPECT_EQ(GifClientForm, nullptr);
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 1);
  TGIFSubImage* left = Rozora->Project.Image()->Images->FrameAt(0);
  ASSERT_NE(left->ControlExtension, nullptr);
  EXPECT_EQ(left->ControlExtension->QueryDelay(), 3) << "frame 1 is left; the stored frame 0 was deleted";
}

// Exit with a stroke not stored: the frame editor asks once, and its answer
// holds. Cancel keeps the editor running with the project open; Yes stores
// the stroke, and the project's own question follows; No gives it up.
TEST_F(FrameEditorTest, ExitAsksAboutTheFrameOnceAndKeepsToTheAnswer) {
  const std::string original = ReadFile(Path);
  // Cancel ends the exit before the project is asked, so its row has no second answer. After Yes
  // and after No the project question follows, and the stroke reaches the file only when both
  // answers are Yes.
  const struct {
    int frameAnswer, projectAnswer;  // no project question when 0
    bool quits, strokeSaved;
  } cases[] = {{mrCancel, 0, false, false},
               {mrYes, mrYes, true, true},
               {mrYes, mrNo, true, false},
               {mrNo, mrYes, true, false},
               {mrNo, mrNo, true, false}};
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameAnswer << " then " << c.projectAnswer);
    // The round before may have ended the application and overwritten the file, so each later
    // round starts afresh on the original bytes.
    if (!first) {
      Finish();
      WriteFile(Path, original);
      StartAndShow();
      Rozora->OpenProjectFile(Path);
    }
    first = false;
    OpenEditor();
    Rozora->PenButton->Click();
    FrameMouse().Drag({{10, 7}});
    Dialogs().ExpectMessageDlg("Frame was modified Save changes?", c.frameAnswer);
    if (c.projectAnswer) Dialogs().ExpectMessageDlg("Save changes?", c.projectAnswer);
    Rozora->Close();
    // Nothing pending means that each expected question did come up, so a project question left
    // out would fail here.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(Application->Terminated(), c.quits);
    EXPECT_EQ(Rozora->Project.IsOpen(), !c.quits) << "a closing editor closes its project";
    if (!c.quits) {
      ASSERT_NE(GifClientForm, nullptr);
      EXPECT_TRUE(Editor()->Modified()) << "the stroke is still there";
      EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(0)->PixelAt(9, 6), 15);
    }
    if (c.projectAnswer == mrYes) {
      const std::string data = ReadFile(Path);
      const auto frames = giftest::ReadGif(giftest::Bytes(data.begin(), data.end()));
      ASSERT_EQ(frames.size(), 2u);
      const giftest::GiflibFrame& saved = frames[0];
      // With No and then Yes the file is written without the stroke, so the colour test is
      // compared with the case's flag and not simply expected to be true.
      EXPECT_EQ(giftest::SameColor(saved.colors[saved.pixels[6 * 40 + 9]], {0, 0, 0}), c.strokeSaved);
    } else {
      EXPECT_EQ(ReadFile(Path), original) << "nothing was saved";
    }
  }
}

// Exchanging or moving frames first closes the editor, so that it never
// stores into a frame that moved; Cancel stops the command, Yes stores into
// the frame before it moves.
TEST_F(FrameEditorTest, ExchangeAndMoveCloseTheEditorFirst) {
  // With two frames, exchanging 1 and 2 and moving 1 to place 2 end in the same order, so both
  // commands share their expectations.
  for (TMenuItem* command : {Rozora->Exchange1, Rozora->Moveframe1}) {
    const std::string caption = command == Rozora->Exchange1 ? "Exchange place" : "Move frame";
    SCOPED_TRACE(caption);
    // The first command leaves the project changed, so in the second round opening the file raises
    // the project's question.
    if (Rozora->Project.Modified()) Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    Rozora->OpenProjectFile(Path);
    OpenEditor();
    Rozora->PenButton->Click();
    FrameMouse().Drag({{10, 7}});
    // The frames by their delays: 7 for the edited one, 3 for the other.
    const auto delays = [] {
      std::vector<Integer> d;
      for (Integer i = 0; i < Rozora->Project.Image()->Images->Count(); ++i)
        d.push_back(Rozora->Project.Image()->Images->FrameAt(i)->ControlExtension->QueryDelay());
      return d;
    };

    // The numbers typed count from 1 and FrameAt counts from 0: frame "1" is index 0 before the
    // command and index 1 after it.
    AnswerFrameNumbers(caption, "1", "2");
    Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrCancel);
    command->Click();
    EXPECT_EQ(delays(), (std::vector<Integer>{7, 3})) << "Cancel keeps the order";
    ASSERT_NE(GifClientForm, nullptr);

    AnswerFrameNumbers(caption, "1", "2");
    Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrYes);
    command->Click();
    EXPECT_EQ(GifClientForm, nullptr);
    EXPECT_EQ(delays(), (std::vector<Integer>{3, 7}));
    EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(1)->PixelAt(9, 6), 0) << "stored before the frame moved";
    EXPECT_NE(Rozora->Project.Image()->Images->FrameAt(0)->PixelAt(9, 6), 0) << "the other frame is untouched";
    EXPECT_EQ(Dialogs().Pending(), 0u);
  }
}

// The import wizard moves and deletes frames as the frame commands do: an
// editor open on frame 2 closes with its question first, so that "Save
// current frame" afterwards never stores over frame 1 nor into a frame that
// is gone.
class FrameEditorUnderImportTest : public FrameEditorTest {
protected:
  // Frame 2 is edited: one black pixel at (9, 6); the import wizard opens.
  void EditSecondFrame() {
    // The editor opens the preview's current frame, and that counts from 0.
    GifPreview->CurrentFrame = 1;
    OpenEditor();
    ASSERT_EQ(Editor()->FrameIndex, 1);
    Rozora->PenButton->Click();
    FrameMouse().Drag({{10, 7}});
    ASSERT_EQ(Pixel(9, 6), kBlack);
    Rozora->MapofGIF1->Click();
    ASSERT_NE(MapForm, nullptr);
    // Both pictures come from the project, which the stroke has not reached yet. If the pixel were
    // 0 here already, the tests could not tell whether the stroke was stored later.
    first_ = Picture(0);
    second_ = Picture(1);
    ASSERT_NE(second_[6 * 40 + 9], 0) << "the pixel is painted anew";
  }
  // "Save current frame" from the editor, when one is still open.
  void SaveCurrentFrame() {
    // Save2 serves only the active editor, so one left open is raised first; otherwise a store
    // into the wrong frame would go unnoticed.
    if (GifClientForm) GifClientForm->BringToFront();
    Rozora->Save2->Click();
  }
  // Collects colour indexes row by row, so pixel (x, y) is at y * width + x.
  static std::vector<Byte> Picture(Integer index) {
    TGIFSubImage* frame = Rozora->Project.Image()->Images->FrameAt(index);
    std::vector<Byte> pixels;
    for (Integer y = 0; y < frame->Height(); ++y)
      for (Integer x = 0; x < frame->Width(); ++x) pixels.push_back(frame->PixelAt(x, y));
    return pixels;
  }
  static Integer Delay(Integer index) {
    return Rozora->Project.Image()->Images->FrameAt(index)->ControlExtension->QueryDelay();
  }
  // The project's frames before the stroke is stored, set by EditSecondFrame and compared after
  // frames have moved or gone.
  std::vector<Byte> first_, second_;
};

TEST_F(FrameEditorUnderImportTest, DroppingTheEditedFrameClosesTheEditorFirst) {
  EditSecondFrame();
  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrCancel);
  // If it went through, this drag of entry 1 to place 0 would turn the delays 7, 3 into 3, 7, as
  // it does below after Yes.
  MapForm->ImagePicker->DragEntry(1, 0);
  EXPECT_EQ(Delay(0), 7) << "Cancel keeps the order";
  ASSERT_NE(GifClientForm, nullptr);

  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrYes);
  MapForm->ImagePicker->DragEntry(1, 0);
  EXPECT_EQ(GifClientForm, nullptr) << "Yes stores and closes";
  ASSERT_EQ(Delay(0), 3);
  ASSERT_EQ(Delay(1), 7);
  // With the editor closed this must change nothing. An editor still aiming at index 1 would write
  // its picture over the first frame, which is there now.
  SaveCurrentFrame();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Picture(1), first_) << "frame 1 is intact where it went";
  // The expected picture is the old one with a single index changed, so a change to some other
  // pixel would fail too.
  std::vector<Byte> painted = second_;
  painted[6 * 40 + 9] = 0;
  EXPECT_EQ(Picture(0), painted) << "the painted pixel went into frame 2 before it moved";
}

TEST_F(FrameEditorUnderImportTest, DeletingTheEditedFrameClosesTheEditorFirst) {
  EditSecondFrame();
  MapForm->ImagePicker->SetItemIndex(1);
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrCancel);
  MapForm->DelButton->Click();
  EXPECT_EQ(Rozora->Project.FrameCount(), 2) << "Cancel keeps the frame";
  ASSERT_NE(GifClientForm, nullptr);

  // Selected again, so that the second try does not depend on the selection a cancelled deletion
  // leaves behind.
  MapForm->ImagePicker->SetItemIndex(1);
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  Dialogs().ExpectMessageDlg("Frame was modified Save changes?", mrYes);
  MapForm->DelButton->Click();
  EXPECT_EQ(GifClientForm, nullptr) << "Yes stores and closes";
  ASSERT_EQ(Rozora->Project.FrameCount(), 1);
  // One frame is left, so index 1 is past the end; an editor still aiming at it would have nothing
  // to store into.
  SaveCurrentFrame();
  EXPECT_EQ(Dialogs().Pending(), 0u) << "no error: no editor stores into a frame that is gone";
  EXPECT_EQ(Picture(0), first_);
  EXPECT_EQ(Delay(0), 7);
}

}  // namespace
}  // namespace editortest
