// Opening, browsing, deleting and saving a project made of real GIF files.
#include <cstdio>
#include <filesystem>
#include <functional>

#include "editor_support.h"
#include "gif_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/services/Shell.h"
#include "SharedData.h"

namespace editortest {
namespace {

// Adds helpers to the five-frame fixture that read the state of the running editor. CurrentPlace
// and Counter go through the global windows, so StartAndShow must have run, and CurrentPlace also
// needs an open project. PeerFrameCount looks only at a file on disk.
class ProjectTest : public FiveFramesTest {
protected:
  // The place of the current frame in the project, which tells the frames apart.
  static std::pair<Integer, Integer> CurrentPlace() {
    // The preview's index is applied to the project's image, not to the preview's copy. This works
    // because both hold their frames in the same order.
    TGIFSubImage* frame = Rozora->Project.Image()->Images->FrameAt(GifPreview->CurrentFrame);
    return {frame->Left(), frame->Top()};
  }
  // The text counts frames from 1 and starts with a blank, as in " Frame 1 of 5", while
  // CurrentFrame and the frame list's index count from 0.
  static std::string Counter() { return Rozora->StatusBar->Panels(1)->Text(); }
  // Frame count of a GIF file as ImageMagick reads it.
  static int PeerFrameCount(const std::string& path) {
    // identify prints one line for each frame, so the newlines are the frame count. Its error
    // output is dropped: a missing tool or an unreadable file gives 0, and -1 means that the pipe
    // could not be opened.
    FILE* pipe = popen(("identify '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    int lines = 0;
    for (int c; (c = fgetc(pipe)) != EOF;) lines += c == '\n';
    pclose(pipe);
    return lines;
  }
};

// A path handed to StartAndShow is opened as from the command line. The test then follows the
// project through the places that show it: the project, the preview's copy, the frame list, the
// status bar, the buttons and the recent list.
TEST_F(ProjectTest, OpeningAGifFileMakesTheProject) {
  StartAndShow({Five});
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
  EXPECT_EQ(Rozora->Project.FileName(), Five);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: five.gif");
  ASSERT_NE(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 5);
  // The copy rule: a project read from a GIF file keeps no handlers of its own.
  EXPECT_FALSE(Rozora->Project.Image()->OnWarningMessage);
  EXPECT_FALSE(Rozora->Project.Image()->OnProgress);
  EXPECT_EQ(Rozora->Project.Image()->BackdropColor, clNone);
  TGIFImage* copy = GifPreview->PreviewCopy();
  ASSERT_NE(copy, nullptr);
  // The preview works on an image of its own, so its play options and handlers do not reach the
  // project's image. The checks before and after this one show the difference: the project has no
  // OnProgress, the copy has one.
  EXPECT_NE(copy, Rozora->Project.Image());
  EXPECT_EQ(copy->Images->Count(), 5);
  EXPECT_EQ(copy->DrawFlags, 0x065A) << "the play options with neither Run nor Stop down";
  EXPECT_TRUE(copy->OnProgress);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 5);
  EXPECT_EQ(GifPreview->FrameList->Items()[4], "5");
  // The list selects row 0, whose text is "1", and the status bar says frame 1: three views of one
  // current frame.
  EXPECT_EQ(GifPreview->FrameList->ItemIndex(), 0);
  EXPECT_EQ(Counter(), " Frame 1 of 5");
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "Ready");
  EXPECT_FALSE(GifPreview->PreviewImage->Visible());
  EXPECT_TRUE(Rozora->SaveButton->Enabled());
  EXPECT_TRUE(GifPreview->NextFrameButton->Enabled());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  ASSERT_EQ(Rozora->Lastprojects1->Count(), 1);
  EXPECT_EQ(Rozora->RecentProjects.at(0), Five);
}

// Steps back from frame 0 to 4 and forward from 4 to 0. The current index, the counter and, after
// the step back, the list's selection are compared, since a step has to move them together.
TEST_F(ProjectTest, NextAndPreviousWrapAtTheEnds) {
  StartAndShow({Five});
  GifPreview->PrevFrameButton->Click();
  EXPECT_EQ(GifPreview->CurrentFrame, 4);
  EXPECT_EQ(Counter(), " Frame 5 of 5");
  EXPECT_EQ(GifPreview->FrameList->ItemIndex(), 4);
  GifPreview->NextFrameButton->Click();
  EXPECT_EQ(GifPreview->CurrentFrame, 0);
  EXPECT_EQ(Counter(), " Frame 1 of 5");
  for (int i = 0; i < 3; ++i) Rozora->Next1->Click();  // the window commands do not step frames
  EXPECT_EQ(GifPreview->CurrentFrame, 0);
  GifPreview->NextFrameButton->Click();
  GifPreview->NextFrameButton->Click();
  EXPECT_EQ(Counter(), " Frame 3 of 5");
  // Choosing a row goes to that frame directly: row 3 is shown as frame 4 of 5.
  GifPreview->FrameList->Choose(3);
  EXPECT_EQ(GifPreview->CurrentFrame, 3);
  EXPECT_EQ(Counter(), " Frame 4 of 5");
}

// The new current index is the deleted one plus 1, counted in the shortened list, or 0 if that is
// past its end. Deleting 1 leaves (0,0), (30,30), (60,60), (0,60), and index 2 is (60,60).
// Deleting 3 would give index 4 of four frames, so the first frame is shown; the same happens for
// 4.
TEST_F(ProjectTest, DeletingAFrameShowsTheOneAfterItsSuccessor) {
  struct Case {
    Integer deleted;  // counted from 0
    std::pair<Integer, Integer> shown;
  };
  // Frames at (0,0), (10,10), (30,30), (60,60) and (0,60).
  for (const Case& c : {Case{1, {60, 60}}, Case{3, {0, 0}}, Case{4, {0, 0}}}) {
    SCOPED_TRACE(c.deleted);
    StartAndShow({Five});
    GifPreview->FrameList->Choose(c.deleted);
    Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK, "Warning",
                            MB_OKCANCEL | MB_ICONINFORMATION);
    GifPreview->DelButton->Click();
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 4);
    EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 4) << "the preview has a fresh copy";
    EXPECT_EQ(CurrentPlace(), c.shown);
    EXPECT_EQ(GifPreview->FrameList->Items().Count(), 4);
    // There is a current frame after the deletion, but the rebuilt list has no row selected.
    EXPECT_EQ(GifPreview->FrameList->ItemIndex(), -1);
    // Answering No leaves five.gif on disk with its five frames, which the next case needs for its
    // expected places.
    Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    Rozora->Close();
    Finish();
  }
}

// Cancel leaves all five frames. Four confirmed deletions then bring the count down to 1, the
// smallest the editor allows.
TEST_F(ProjectTest, DeleteAsksFirstAndKeepsTheOnlyFrame) {
  StartAndShow({Five});
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDCANCEL);
  Rozora->Delete1->Click();
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 5);
  for (int i = 0; i < 4; ++i) {
    Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
    GifPreview->DelButton->Click();
  }
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 1);
  // No answer is queued for this click, since the refusal has to come before the question is
  // asked.
  GifPreview->DelButton->Click();  // no question: the last frame stays
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 1);
  EXPECT_EQ(Counter(), " Frame 1 of 1");
}

// Sends each value in by both roads, as a number and as text, and looks at both places where the
// speed is kept: the global default and the preview's copy. 2000 becomes 1000, -5 becomes 0, and
// values within the range, its ends included, stay as they are.
TEST_F(ProjectTest, TheSpeedIsKeptWithinWhatThePainterPlays) {
  StartAndShow({Five});
  struct Case {
    Integer value, copy;
  };
  // Typed or set, the speed is kept within 0 to 1000 wherever it is stored.
  for (const Case& c : {Case{2000, 1000}, Case{-5, 0}, Case{150, 150}, Case{1000, 1000}, Case{0, 0}}) {
    SCOPED_TRACE(c.value);
    GifPreview->SpeedEdit->SetValue(c.value);
    EXPECT_EQ(DefaultSpeedPercent, c.copy);
    EXPECT_EQ(GifPreview->PreviewCopy()->SpeedPercent, c.copy);
    GifPreview->SpeedEdit->SetText(IntToStr(c.value));
    EXPECT_EQ(DefaultSpeedPercent, c.copy);
  }
  // The cases end with 0, so 0 is the default that a new image finds. Another case at the end of
  // the list would change the number expected here.
  TGIFImage fresh;
  EXPECT_EQ(fresh.SpeedPercent, 0) << "a new image starts with the kept default";
}

TEST_F(ProjectTest, StopShowsTheStillPictureWithTheStoppedOptions) {
  StartAndShow({Five});
  GifPreview->CBThreaded->SetChecked(true);
  GifPreview->StopGif->Click();
  EXPECT_TRUE(GifPreview->StopGif->Down());
  EXPECT_FALSE(GifPreview->PreviewImage->Visible());
  EXPECT_TRUE(GifPreview->FrameImage->Visible());
  // In RunShowsTheAnimationAndNextHidesItUntilStop, which does not touch the threaded box, Stop
  // leaves 0x065A. Here the box is checked, and the value has bit 0x01 as well.
  EXPECT_EQ(GifPreview->PreviewCopy()->DrawFlags, 0x065B);
}

// Save as gives the project the new file name and caption as well as writing the file. The path is
// queued without an extension, so the name on disk also shows that the extension was added before
// the project took the name.
TEST_F(ProjectTest, SaveAsWritesTheCopyAsAGifFile) {
  StartAndShow({Five});
  const std::string target = Work() + "/copy.gif";
  Dialogs().ExpectFileDialog(Work() + "/copy", TFileDialogKind::Save);  // the dialog adds ".gif"
  Rozora->Saveas1->Click();
  EXPECT_EQ(Rozora->Project.FileName(), target);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: copy.gif");
  ASSERT_TRUE(std::filesystem::exists(target));
  TGIFImage back;
  // The file is read back twice, by the program's own reader and by ImageMagick. A mistake that
  // writer and reader share would pass the first check but not the second.
  back.LoadFromFile(target);
  EXPECT_EQ(back.Images->Count(), 5);
  EXPECT_EQ(PeerFrameCount(target), 5) << "ImageMagick reads the written file";
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// The project has a file name, so Yes writes straight to it and no save dialog is queued. One of
// five frames was deleted, hence the 4 read back from the same path.
TEST_F(ProjectTest, YesToSaveChangesWritesTheProjectAndCloses) {
  StartAndShow({Five});
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  GifPreview->DelButton->Click();
  Dialogs().ExpectMessageDlg("Save changes?", mrYes);
  Rozora->Close();
  EXPECT_TRUE(Application->Terminated());
  TGIFImage back;
  back.LoadFromFile(Five);
  EXPECT_EQ(back.Images->Count(), 4);
  // The recent list on disk has one path to a line, each ended by a carriage return and a line
  // feed.
  EXPECT_EQ(ReadFile(UserRecentFile()), Five + "\r\n");
}

// A failed open must not touch the open project, even after the user has agreed to lose its
// changes. The answers are queued in the order in which they are needed: the file, the question,
// the report of the error.
TEST_F(ProjectTest, AFailedOpenLeavesTheOpenProjectAsItWas) {
  StartAndShow({Five});
  // The added frame tells the kept project from a reloaded one: had five.gif been read again, the
  // counts below would be 5, not 6.
  GifPreview->AddButton->Click();
  const std::string broken = Work() + "/broken.gif";
  WriteFile(broken, "this is no picture");
  Dialogs().ExpectFileDialog(broken, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Dialogs().ExpectMessage("", IDOK);  // the reader's error
  Rozora->OpenButton->Click();
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
  EXPECT_EQ(Rozora->Project.FileName(), Five);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: five.gif");
  ASSERT_NE(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 6) << "the added frame is still there";
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 6);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 6);
  EXPECT_TRUE(Rozora->SaveButton->Enabled());
  // The file that could not be read must also be left as it was.
  EXPECT_EQ(ReadFile(broken), "this is no picture");
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->Close();
  EXPECT_EQ(ReadFile(UserRecentFile()), Five + "\r\n") << "the file that failed is not the project's";
}

TEST_F(ProjectTest, ARecentEntryOpensItsFile) {
  // The list has to be on disk before the start, because the menu is filled from it by the time
  // the window shows.
  WriteFile(Work() + "/File.dat", Five + "\r\n");
  StartAndShow();
  Rozora->Lastprojects1->Items(0)->Click();
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
  EXPECT_EQ(Rozora->Project.FileName(), Five);
  // Opening from the recent menu leaves the Stop button down, unlike the start with a file, after
  // which neither Run nor Stop is down.
  EXPECT_TRUE(GifPreview->StopGif->Down());
  // Opening an entry that is already in the list does not add it a second time.
  EXPECT_EQ(Rozora->Lastprojects1->Count(), 1);
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// The extension is compared without regard to case, so "b.JPEG" and "d.GIF" go the same way as
// their small-letter forms. An extension the editor has no format for, such as ".pic", is kept in
// the name while the content is written as GIF.
TEST_F(ProjectTest, SaveChoosesTheFormatByTheNamesExtension) {
  StartAndShow({Five});
  struct Case {
    const char* name;
    bool jpeg;  // the JPEG options come first
  };
  for (const Case& c : {Case{"a.jpg", true}, Case{"b.JPEG", true}, Case{"c.jpeg", true}, Case{"d.GIF", false},
                        Case{"e.gif", false}, Case{"f.pic", false}}) {
    SCOPED_TRACE(c.name);
    const std::string target = Work() + "/" + c.name;
    Dialogs().ExpectFileDialog(target, TFileDialogKind::Save);
    if (c.jpeg) Dialogs().ExpectModal("JPEG option", [](TForm&) { SaveJPEGForm->CancelButton->Click(); });
    // Taken anew in each round, because every GIF save renames the project. For the three JPEG
    // cases, which come first, the name is still five.gif.
    const std::string before = Rozora->Project.FileName(), caption = Rozora->Caption();
    Rozora->Saveas1->Click();
    // Cancel in the JPEG options writes nothing and leaves the name and the caption.
    EXPECT_EQ(Rozora->Project.FileName(), c.jpeg ? before : target);
    EXPECT_EQ(Rozora->Caption(), c.jpeg ? caption : std::string("Tavrel Pelisko Pro: ") + c.name);
    EXPECT_EQ(std::filesystem::exists(target), !c.jpeg);
    if (!c.jpeg) {
      // The first six bytes of a GIF file are its signature and version.
      EXPECT_EQ(ReadFile(target).substr(0, 6), "GIF89a");
    }
  }
}

}  // namespace
}  // namespace editortest

#include "gif/GIFColorMap.h"

namespace editortest {
namespace {

TEST_F(ProjectTest, OptimizeColorMapMergesTheCopysTablesAndSaveWritesThem) {
  StartAndShow({Five});
  // Counts the frames whose own colour table has at least one entry in use. The comparison binds
  // tighter than +=, so each such frame adds 1 and not its number of colours.
  const auto localTables = [](TGIFImage& image) {
    int count = 0;
    for (Integer i = 0; i < image.Images->Count(); ++i) count += image.Images->FrameAt(i)->LocalTable->UsedEntries() > 0;
    return count;
  };
  // Without local tables at the start, the 0 expected after the merge would prove nothing.
  ASSERT_GT(localTables(*Rozora->Project.Image()), 0) << "the sample has local tables";
  Rozora->Optimize1->Click();
  EXPECT_EQ(localTables(*GifPreview->PreviewCopy()), 0);
  EXPECT_GT(localTables(*Rozora->Project.Image()), 0) << "the project image is not changed";
  // Save takes the preview's copy, not the project's image. Here the two differ, so the file read
  // back shows which of them was written: the project's image would bring its local tables along.
  Rozora->SaveButton->Click();
  TGIFImage back;
  back.LoadFromFile(Five);
  EXPECT_EQ(localTables(back), 0) << "Save writes the merged copy";
  EXPECT_EQ(back.Images->Count(), 5);
}

// Optimisers give a full table one more index; such a project is saved as
// it was read, with no error.
TEST_F(ProjectTest, SaveWritesPixelsBeyondTheirTableAsTheyWereRead) {
  const std::string path = Work() + "/beyond.gif";
  std::vector<Byte> pixels;
  {
    // The inner block ends the life of this image before the editor opens the file; only the path
    // and the pixels are kept for the comparison.
    TGIFImage image;
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetPlacement(0, 0, 5, 2);
    for (Cardinal i = 0; i < 4; ++i) frame->LocalTable->AppendColor(TColor(0x405060 * i));
    // The table has four colours, at 0 to 3, while i % 5 runs from 0 to 4. Pixels 4 and 9
    // therefore hold index 4, one past the table's end.
    for (Integer i = 0; i < 10; ++i) frame->Pixels()[i] = Byte(i % 5);
    pixels.assign(frame->Pixels(), frame->Pixels() + 10);
    // release() hands the frame over to the image, which owns it from here on; the unique_ptr must
    // not delete it as well.
    image.AppendFrame(frame.release());
    image.SaveToFile(path);
  }
  StartAndShow({path});
  Rozora->SaveButton->Click();
  TGIFImage back;
  back.LoadFromFile(path);
  ASSERT_EQ(back.Images->Count(), 1);
  TGIFSubImage& frame = *back.Images->FrameAt(0);
  // The table still has four used entries, and the next check finds index 4 in the pixels as
  // before: saving neither adds a colour nor changes the pixels that lack one.
  EXPECT_EQ(frame.ActiveColorTable().UsedEntries(), 4);
  EXPECT_EQ(std::vector<Byte>(frame.Pixels(), frame.Pixels() + 10), pixels);
  EXPECT_EQ(PeerFrameCount(path), 1) << "ImageMagick reads the written file";
}

}  // namespace
}  // namespace editortest

#include "editor/OptionDlg.h"
#include "platform/graphics/Jpeg.h"

namespace editortest {
namespace {

TEST_F(ProjectTest, OtherPicturesOpenAsOneFrameProjects) {
  TBitmap bitmap;
  bitmap.SetSize(24, 16);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect(Rect(0, 0, 24, 16));
  bitmap.SaveToFile(Work() + "/red.bmp");
  TJPEGImage jpeg;
  jpeg.Assign(&bitmap);
  jpeg.SaveToFile(Work() + "/red.jpg");
  std::vector<std::string> files = {Work() + "/red.bmp", Work() + "/red.jpg"};
  // The icon file can only be made by ImageMagick. If convert is missing or fails, its exit status
  // is not 0 and the test goes on with the other two files.
  if (system(("convert -size 24x16 xc:red '" + Work() + "/red.ico' 2>/dev/null").c_str()) == 0)
    files.push_back(Work() + "/red.ico");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    StartAndShow({file});
    ASSERT_EQ(Rozora->Project.IsOpen(), true);
    ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 1);
    TGIFSubImage* frame = Rozora->Project.Image()->Images->FrameAt(0);
    EXPECT_EQ(frame->Width(), 24);
    EXPECT_EQ(frame->Height(), 16);
    // A project from another picture keeps the handlers it was made with.
    EXPECT_TRUE(Rozora->Project.Image()->OnWarningMessage);
    EXPECT_TRUE(Rozora->Project.Image()->OnProgress);
    // A project read from a GIF file has clNone here instead, and no handlers, as
    // OpeningAGifFileMakesTheProject shows.
    EXPECT_EQ(Rozora->Project.Image()->BackdropColor, clWindow);
    EXPECT_EQ(Counter(), " Frame 1 of 1");
    TBitmap* still = GifPreview->FrameImage->Picture()->Bitmap();
    EXPECT_EQ(still->Width(), 24);
    // A TColor has red in its lowest byte and blue in bits 16 to 23. The bounds allow for JPEG,
    // which does not give back the exact red, so strong red and weak blue are enough.
    const TColor centre = ColorToRGB(still->Canvas()->Pixels(12, 8));
    EXPECT_GT(centre & 0xFF, 0xC0) << "the still picture is red";
    EXPECT_LT((centre >> 16) & 0xFF, 0x40);
    Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    Rozora->Close();
    Finish();
  }
}

// Creates a project over an open, unchanged one, which is replaced with no question. The new
// project has a caption but no file name, and that is why the later Save needs a dialog.
TEST_F(ProjectTest, CreateMakesWhiteFramesOfTheGivenSize) {
  StartAndShow({Five});
  // The handler must be queued before the click, because the click does not return until the modal
  // dialog has been closed.
  Dialogs().ExpectModal("Create GIF", [](TForm&) {
    CreateGIFForm->FrameCountEdit->SetText("3");
    CreateGIFForm->FrameWidthEdit->SetText("20");
    CreateGIFForm->FrameHeightEdit->SetText("10");
    CreateGIFForm->OkButton->Click();
  });
  Rozora->Create1->Click();
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: New Gif");
  EXPECT_EQ(Rozora->Project.FileName(), "");
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
  EXPECT_EQ(Rozora->Project.Image()->ReductionMethod, rdOctreeSystem);
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    TGIFSubImage* frame = Rozora->Project.Image()->Images->FrameAt(i);
    EXPECT_EQ(frame->Width(), 20);
    EXPECT_EQ(frame->Height(), 10);
    // (19,9) is the last pixel of a 20 x 10 frame, so a white area that is too small fails here.
    EXPECT_EQ(ColorToRGB(frame->RenderedBitmap()->Canvas()->Pixels(19, 9)), ColorToRGB(clWhite));
  }
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 3);
  EXPECT_EQ(GifPreview->FrameList->Items()[2], "3");
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 3);
  EXPECT_EQ(Counter(), " Frame 1 of 3");
  EXPECT_EQ(Rozora->RecentProjects.at(0), Five) << "the closed project joined the list";
  // Save asks for a name: the new project has none.
  Dialogs().ExpectFileDialog(Work() + "/new.gif", TFileDialogKind::Save);
  Rozora->Save1->Click();
  EXPECT_EQ(Rozora->Project.FileName(), Work() + "/new.gif");
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: New Gif") << "Save does not change the caption";
  EXPECT_EQ(PeerFrameCount(Work() + "/new.gif"), 3);
}

TEST_F(ProjectTest, AddCopiesTheLastFrameAndMakesItCurrentWithoutShowingIt) {
  StartAndShow({Five});
  // Makes a frame other than the last one current. The frame that Add copies and the frame that
  // was shown can then be told apart.
  GifPreview->FrameList->Choose(1);
  ASSERT_EQ(Counter(), " Frame 2 of 5");
  TGIFSubImage* last = Rozora->Project.Image()->Images->FrameAt(4);  // 30 x 30 at (0,60)
  // The size is read before the click, so the comparison does not need the old pointer after the
  // project has changed.
  const Integer width = last->Width(), height = last->Height();
  GifPreview->AddButton->Click();
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 6);
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(5)->Width(), width);
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(5)->Height(), height);
  // The current frame is already the new one, index 5, while the counter still names frame 2 and
  // the list selects nothing. Code that reads CurrentFrame after Add gets a frame that is not on
  // show.
  EXPECT_EQ(GifPreview->CurrentFrame, 5);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 6);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 6);
  EXPECT_EQ(GifPreview->FrameList->ItemIndex(), -1);
  EXPECT_EQ(Counter(), " Frame 2 of 5") << "Add does not show the new frame";
  Rozora->Addframe1->Click();
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 7);
}

// The new size goes to the rendered bitmap of the frame in the preview's copy. The Width of the
// frame stays 40 both in the copy and in the project.
TEST_F(ProjectTest, TheFrameSizeDialogResizesOnlyTheCopysRendering) {
  StartAndShow({Five});
  GifPreview->FrameList->Choose(2);  // 40 x 40 at (30,30)
  Dialogs().ExpectModal("Option of frame", [](TForm&) {
    EXPECT_EQ(OptionForm->EditWidth->Text(), "40");
    EXPECT_EQ(OptionForm->EditHeight->Text(), "40");
    OptionForm->EditWidth->SetText("20");
    OptionForm->EditHeight->SetText("10");
    OptionForm->Button1->Click();
  });
  GifPreview->OptionButton->Click();
  TBitmap* still = GifPreview->FrameImage->Picture()->Bitmap();
  EXPECT_EQ(still->Width(), 20);
  EXPECT_EQ(still->Height(), 10);
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(2)->Width(), 40) << "the project is unchanged";
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(2)->Width(), 40) << "and so is the frame";
  // An empty box is no integer: reported, and the width is already set.
  Dialogs().ExpectModal("Option of frame", [](TForm&) {
    OptionForm->EditWidth->SetText("30");
    OptionForm->EditHeight->SetText("");
    OptionForm->Button1->Click();
  });
  Dialogs().ExpectMessage("", IDOK);
  Rozora->Frameoption1->Click();
  // The width of 30 was applied before the empty height was found and is not taken back, so a
  // failed input can leave the rendering half changed.
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(2)->RenderedBitmap()->Width(), 30);
}

}  // namespace
}  // namespace editortest

#include "gif/GIFPainter.h"

namespace editortest {
namespace {

// Every command that gives the preview a fresh copy gives it the main
// window's frame-counter and progress handlers too, and a store or an edit
// of pixels shows the current frame again at once.
TEST_F(ProjectTest, EveryFreshCopyReportsToTheMainWindow) {
  // The cases run one after another on this single project, and their changes add up: the add
  // makes six frames, the delete five again. A new case has to fit the state left by those before
  // it.
  StartAndShow({Five});
  TBitmap black;
  black.SetSize(20, 20);
  black.Canvas()->Brush()->SetColor(clBlack);
  black.Canvas()->FillRect(Rect(0, 0, 20, 20));
  const struct {
    const char* name;
    std::function<void()> run;
    bool showsAgain;
  } cases[] = {
      {"add", [] { GifPreview->AddButton->Click(); }, false},
      {"delete",
       [this] {
         Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
         GifPreview->DelButton->Click();
       },
       false},
      {"exchange",
       [this] {
         AnswerFrameNumbers("Exchange place", "1", "2");
         Rozora->Exchange1->Click();
       },
       false},
      {"move",
       [this] {
         AnswerFrameNumbers("Move frame", "2", "1");
         Rozora->Moveframe1->Click();
       },
       false},
      {"store a frame", [&black] { Rozora->Project.StoreFrame(GifPreview->CurrentFrame, black); }, true},
      {"edit pixels", [] { Rozora->Project.EditPixels([](TGIFImage&) {}); }, true},
      {"edit extensions", [] { Rozora->Project.EditExtensions(0, [](TGIFImage&) {}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept only for its address. The old copy is replaced by c.run(), so it must not be used
    // through this pointer afterwards.
    TGIFImage* before = GifPreview->PreviewCopy();
    // Clears the still picture, so that a width above 0 further down can only come from showing
    // the frame again.
    GifPreview->FrameImage->Picture()->Assign(nullptr);
    c.run();
    // Nothing may be left in the queue: a command that skipped its question or dialog would
    // otherwise go unnoticed.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    TGIFImage* copy = GifPreview->PreviewCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, before) << "a fresh copy";
    EXPECT_TRUE(copy->OnBeforeFrame);
    EXPECT_TRUE(copy->OnAnimationEnd);
    ASSERT_TRUE(copy->OnProgress);
    // The handler is called by hand with 40 percent. The text and the position must arrive in the
    // main window's status bar and progress bar, which proves that the fresh copy is connected to
    // them.
    copy->OnProgress(copy, psRunning, 40, false, Rect(0, 0, 0, 0), "Rendering...");
    EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "Rendering...");
    EXPECT_EQ(Rozora->ProgressBar->Position(), 40);
    if (c.showsAgain) {
      EXPECT_EQ(Counter(), FrameCounterText(GifPreview->CurrentFrame, Rozora->Project.FrameCount()));
      EXPECT_GT(GifPreview->FrameImage->Picture()->Width(), 0) << "the still picture is shown again";
    }
  }
  // The stored picture is what the still picture shows.
  Rozora->Project.StoreFrame(GifPreview->CurrentFrame, black);
  EXPECT_EQ(GifPreview->FrameImage->Picture()->Bitmap()->Canvas()->Pixels(5, 5), clBlack);
}

// Calls the copy's events by hand with a painter that is made but not run, so the outcome does not
// depend on timing. ActiveFrame counts from 0: 2 gives " Frame 3 of 5", and the end of the
// animation empties the panel.
TEST_F(ProjectTest, ThePaintersFrameEventsShowTheCounter) {
  StartAndShow({Five});
  TGIFImage* copy = GifPreview->PreviewCopy();
  ASSERT_TRUE(copy->OnBeforeFrame);
  ASSERT_TRUE(copy->OnAnimationEnd);
  TBitmap target;
  target.SetSize(100, 100);
  TGIFPainter painter(copy, target.Canvas(), Rect(0, 0, 100, 100), copy->DrawFlags);
  painter.ActiveFrame = 2;
  copy->OnBeforeFrame(&painter);
  EXPECT_EQ(Counter(), " Frame 3 of 5");
  painter.ActiveFrame = -1;
  copy->OnAnimationEnd(&painter);
  EXPECT_EQ(Counter(), "");
  // The counter is empty at this point, so a handler that accepted the image as a sender would
  // show itself by filling it again.
  copy->OnBeforeFrame(copy);  // only a painter counts
  EXPECT_EQ(Counter(), "");
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Formats without frames get one picture of 100 x 100, the size of the image. The cases run in one
// session, so each save starts from the project name that the one before it left.
TEST_F(ProjectTest, BitmapAndJpegNamesGetTheFirstFrameAtTheImagesSize) {
  StartAndShow({Five});
  struct Case {
    const char* name;
    bool jpeg;
  };
  for (const Case& c : {Case{"a.bmp", false}, Case{"b.BMP", false}, Case{"c.jpg", true}, Case{"d.jpeg", true}}) {
    SCOPED_TRACE(c.name);
    const std::string target = Work() + "/" + c.name;
    Dialogs().ExpectFileDialog(target, TFileDialogKind::Save);
    if (c.jpeg)
      Dialogs().ExpectModal("JPEG option", [](TForm&) {
        SaveJPEGForm->CompressQual->SetPosition(75);
        SaveJPEGForm->OkButton->Click();
      });
    Rozora->Saveas1->Click();
    ASSERT_TRUE(std::filesystem::exists(target));
    // The first bytes show the format whatever the name says: a JPEG file begins with FF D8 FF, a
    // bitmap file with "BM".
    const std::string head = ReadFile(target).substr(0, 3);
    if (c.jpeg) {
      EXPECT_EQ(head, "\xFF\xD8\xFF") << "a JPEG file";
      TJPEGImage back;
      back.LoadFromFile(target);
      EXPECT_EQ(back.Width(), 100);
      EXPECT_EQ(back.Height(), 100);
    } else {
      EXPECT_EQ(head.substr(0, 2), "BM");
      TBitmap back;
      back.LoadFromFile(target);
      EXPECT_EQ(back.Width(), 100);
      EXPECT_EQ(back.Height(), 100);
    }
  }
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Run puts the animation in place of the still picture. Next while it runs hides the animation
// without bringing the still picture back, though the counter moves on; only Stop does that.
TEST_F(ProjectTest, RunShowsTheAnimationAndNextHidesItUntilStop) {
  StartAndShow({Five});
  GifPreview->RunGif->Click();
  EXPECT_TRUE(GifPreview->RunGif->Down());
  EXPECT_TRUE(GifPreview->PreviewImage->Visible());
  EXPECT_FALSE(GifPreview->FrameImage->Visible());
  // Run adds bit 0x04 to the 0x065A of a preview that is not running, and Stop takes it away
  // again.
  EXPECT_EQ(GifPreview->PreviewCopy()->DrawFlags, 0x065E);
  GifPreview->NextFrameButton->Click();
  EXPECT_FALSE(GifPreview->PreviewImage->Visible());
  EXPECT_FALSE(GifPreview->FrameImage->Visible()) << "the scroll box stays empty until Stop";
  EXPECT_EQ(Counter(), " Frame 2 of 5");
  GifPreview->StopGif->Click();
  EXPECT_FALSE(GifPreview->RunGif->Down());
  EXPECT_TRUE(GifPreview->FrameImage->Visible());
  EXPECT_EQ(GifPreview->PreviewCopy()->DrawFlags, 0x065A);
}

}  // namespace
}  // namespace editortest

#include <QElapsedTimer>
#include <QTimer>
#include <set>

namespace editortest {
namespace {

TEST_F(ProjectTest, ThePreviewPlaysWithAndWithoutAThreadOfItsOwn) {
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "inside the drawing call");
    StartAndShow({Five});
    GifPreview->SpeedEdit->SetValue(1000);
    GifPreview->CBThreaded->SetChecked(threaded);
    std::set<std::string> counters;
    QTimer watch;
    // Looks at the counter every 10 milliseconds. The set keeps each text once, so three entries
    // mean that the counter really moved and was not just read often.
    QObject::connect(&watch, &QTimer::timeout, [&] { counters.insert(Counter()); });
    watch.start(10);
    bool stopped = false;
    Integer rendered = -1;  // frames of the playing copy with a bitmap
    // Fires while messages are being processed. It counts the bitmaps before the click on Stop,
    // since it is the playing copy that must have none.
    QTimer::singleShot(1200, [&] {
      TGIFImage& copy = *GifPreview->PreviewCopy();
      rendered = 0;
      for (Integer i = 0; i < copy.Images->GetCount(); ++i) rendered += copy.Images->FrameAt(i)->BitmapCached();
      GifPreview->StopGif->Click();
      stopped = true;
    });
    // Run comes after both timers are set up: without a thread the animation plays inside the
    // drawing call, and the timers have to be ready by then.
    GifPreview->RunGif->Click();
    // The limit of 5 seconds keeps the test from hanging if the animation never lets the timer
    // run. Then stopped is false and rendered still -1, and both checks fail.
    QElapsedTimer clock;
    clock.start();
    while (!stopped && clock.elapsed() < 5000) Application->ProcessMessages();
    watch.stop();
    EXPECT_TRUE(stopped);
    EXPECT_GE(counters.size(), 3u) << "the frame counter followed the animation";
    // The copy reports its progress to the main window, and still its
    // frames go onto the preview from their indices, without bitmaps.
    EXPECT_TRUE(GifPreview->PreviewCopy()->OnProgress);
    EXPECT_EQ(rendered, 0);
    EXPECT_TRUE(GifPreview->FrameImage->Visible());
    Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    Rozora->Close();
    Finish();
  }
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Images made after start-up paint unbuffered: the project image on every
// road that makes one, and the fresh copy that Add and Delete give the
// preview, which keeps the project image's options until Run or Stop.
TEST_F(ProjectTest, ImagesMadeAfterStartUpPaintStraightOntoTheirTarget) {
  struct Case {
    const char* name;
    std::function<void()> act;
    bool freshCopy;  // the preview's copy is the project image's, not the play options'
  };
  // The first case does nothing, as StartAndShow has already opened the file from the command
  // line. The others each run in a fresh session on top of that.
  const Case cases[] = {
      {"the command line", [] {}, false},
      {"Open",
       [this] {
         Dialogs().ExpectFileDialog(Five, TFileDialogKind::Open);
         Rozora->OpenButton->Click();
       },
       false},
      {"Create",
       [this] {
         Dialogs().ExpectModal("Create GIF", [](TForm&) {
           CreateGIFForm->FrameCountEdit->SetText("2");
           CreateGIFForm->FrameWidthEdit->SetText("8");
           CreateGIFForm->FrameHeightEdit->SetText("8");
           CreateGIFForm->OkButton->Click();
         });
         Rozora->Create1->Click();
       },
       false},
      {"Add", [] { GifPreview->AddButton->Click(); }, true},
      {"Delete",
       [this] {
         Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
         GifPreview->DelButton->Click();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAndShow({Five});
    c.act();
    ASSERT_EQ(Rozora->Project.IsOpen(), true);
    // The project's image has the same options on all five roads. Only the preview's copy differs:
    // after Add and Delete it still has these, otherwise the play options.
    EXPECT_EQ(Rozora->Project.Image()->DrawFlags, 0x064F) << "the library's defaults and afUnbuffered";
    if (c.freshCopy) {
      EXPECT_EQ(GifPreview->PreviewCopy()->DrawFlags, 0x064F);
    } else {
      EXPECT_EQ(GifPreview->PreviewCopy()->DrawFlags, 0x065A) << "the play options";
    }
    Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    Rozora->Close();
    Finish();
  }
}

}  // namespace
}  // namespace editortest

#include <QApplication>

namespace editortest {
namespace {

// A copy of the conformance animation whose logical screen says 30000 x 30000.
std::string HugeScreen(const std::string& folder) {
  std::string bytes = ReadFile(LoopingAnimation());
  // A GIF file has its screen width at bytes 6 and 7 and its height at 8 and 9, low byte first.
  // The bytes 30 75 read as 0x7530, which is 30000. The rest of the file stays as it was.
  bytes.replace(6, 4, "\x30\x75\x30\x75");
  const std::string path = folder + "/huge-screen.gif";
  WriteFile(path, bytes);
  return path;
}

// Three rounds, so that events posted while one round is handled get their turn in the next.
void LetEventsRun() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Refuses the same file twice, first with nothing open and then over an open project. In both
// cases one message tells the user, and the editor stays usable, as opening five.gif in between
// shows.
TEST_F(ProjectTest, AScreenBeyondThePixelLimitIsRefusedAndTheEditorGoesOn) {
  const std::string huge = HugeScreen(Work());
  // From the command line: reported, and the first show goes on.
  Dialogs().ExpectMessage("Image is too large (30000 x 30000)", IDOK);
  StartAndShow({huge});
  LetEventsRun();
  EXPECT_EQ(Rozora->Project.IsOpen(), false);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
  EXPECT_FALSE(Rozora->SaveButton->Enabled());
  // Over an open project: the project stays.
  Dialogs().ExpectFileDialog(Five, TFileDialogKind::Open);
  Rozora->OpenButton->Click();
  Dialogs().ExpectFileDialog(huge, TFileDialogKind::Open);
  Dialogs().ExpectMessage("Image is too large (30000 x 30000)", IDOK);
  Rozora->OpenButton->Click();
  LetEventsRun();
  EXPECT_EQ(Rozora->Project.FileName(), Five);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 5);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 5);
  EXPECT_EQ(GifPreview->PreviewImage->Width(), 100) << "the preview holds the open project's picture";
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->Close();
}

// A screen of 16384 x 16384 with one frame of 1 x 1 (35 bytes): the project
// opens and plays, and the preview keeps a picture of what it shows, not of
// the whole screen.
TEST_F(ProjectTest, AHugeScreenOverATinyFrameOpensAndThePreviewKeepsOnlyWhatItShows) {
  const std::string tiny = Work() + "/tiny-frame.gif";
  // The length of 35 is given because the text contains zero bytes; without it the string would
  // end at the first of them.
  WriteFile(tiny, std::string("GIF89a\x00\x40\x00\x40\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                              35));
  StartAndShow({tiny});
  LetEventsRun();
  ASSERT_TRUE(Rozora->Project.IsOpen());
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 1);
  GifPreview->RunGif->Click();
  LetEventsRun();
  TImage& preview = *GifPreview->PreviewImage;
  EXPECT_EQ(preview.Width(), 16384) << "the control has the picture's size";
  // The product is formed in 64 bits. The full screen would be 16384 x 16384 = 268435456 pixels,
  // far more than the preview needs for the part on show.
  const Int64 kept = Int64(preview.Surface().Width()) * preview.Surface().Height();
  EXPECT_LE(kept, TImage::kWholeSurfacePixels);
  // The surface must cover just the area wanted at the moment, or the control would show gaps or
  // hold more than it needs.
  EXPECT_EQ(preview.SurfaceArea(), preview.WantedArea());
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->Close();
}

// The ways that put another project in place of the open one. ask queues
// the question at the point where it comes.
struct Replacement {
  const char* name;
  // Queues the dialogs of this road, calls ask and then clicks. The place of the call is what
  // differs: after the file or the Create dialog, or at once for a recent project. Calling it
  // elsewhere would put the answers in the wrong order.
  std::function<void(const std::function<void()>& ask)> replace;
  Integer frames;  // the new project's
};

// Gives the replacing roads a second file to open and a recent list that names it. The base class
// has to be set up first, because Work() is used here for both files.
class ReplaceTest : public ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Other = Work() + "/other.gif";
    // The looping animation has four frames, unlike the project's five, so the frame count alone
    // shows which project is open.
    WriteFile(Other, ReadFile(LoopingAnimation()));
    WriteFile(Work() + "/File.dat", Other + "\r\n");
  }
  std::vector<Replacement> Replacements() {
    return {
        {"Open",
         [this](const std::function<void()>& ask) {
           Dialogs().ExpectFileDialog(Other, TFileDialogKind::Open);
           ask();
           Rozora->OpenButton->Click();
         },
         4},
        {"a recent project",
         [this](const std::function<void()>& ask) {
           ask();
           // Finds the entry by its path, because opening or closing a project can change the
           // order of the list.
           for (Integer i = 0; i < Rozora->Lastprojects1->Count(); ++i)
             if (Rozora->RecentProjects.at(size_t(i)) == Other) Rozora->Lastprojects1->Items(i)->Click();
         },
         4},
        {"Create",
         [this](const std::function<void()>& ask) {
           Dialogs().ExpectModal("Create GIF", [](TForm&) {
             CreateGIFForm->FrameCountEdit->SetText("2");
             CreateGIFForm->FrameWidthEdit->SetText("8");
             CreateGIFForm->FrameHeightEdit->SetText("8");
             CreateGIFForm->OkButton->Click();
           });
           ask();
           Rozora->Create1->Click();
         },
         2},
    };
  }
  // Ends a round without writing to the project's file. The answer is queued in each round, also
  // in those that changed nothing.
  void CloseWithoutSaving() {
    Dialogs().ExpectMessageDlg("Save changes?", mrNo);
    Rozora->Close();
    Finish();
  }
  std::string Other;
};

// Three roads times three answers make nine rounds. Cancel keeps the old project with its added
// frame, No drops that frame, and Yes writes it before the new project comes in.
TEST_F(ReplaceTest, AChangedProjectIsOnlyReplacedAfterSaveChanges) {
  for (const Replacement& road : Replacements()) {
    for (int answer : {mrCancel, mrNo, mrYes}) {
      SCOPED_TRACE(std::string(road.name) + (answer == mrCancel ? ", Cancel" : answer == mrNo ? ", No" : ", Yes"));
      // Written afresh in each round, as a Yes in the round before has left six frames in the
      // file.
      WriteFiveFrames(LoopingAnimation(), Five);
      StartAndShow({Five});
      GifPreview->AddButton->Click();
      road.replace([&] {
        Dialogs().ExpectMessageDlg("Save changes?", answer, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
      });
      if (answer == mrCancel) {
        EXPECT_EQ(Rozora->Project.FileName(), Five);
        EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: five.gif");
        EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 6);
        EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 6);
      } else {
        EXPECT_EQ(Rozora->Project.Image()->Images->Count(), road.frames);
        EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), road.frames);
      }
      // Read from the disk after the replacement: only Yes may have changed the file, from five
      // frames to six.
      EXPECT_EQ(PeerFrameCount(Five), answer == mrYes ? 6 : 5) << "Yes saves the added frame first";
      CloseWithoutSaving();
    }
  }
}

// Each road is tried twice, on an untouched project and on one that was changed and then saved.
// The empty ask queues no answer, so no question may come.
TEST_F(ReplaceTest, AnUnchangedOrJustSavedProjectIsReplacedWithoutAQuestion) {
  for (const Replacement& road : Replacements()) {
    SCOPED_TRACE(road.name);
    StartAndShow({Five});
    road.replace([] {});
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), road.frames);
    CloseWithoutSaving();

    StartAndShow({Five});
    GifPreview->AddButton->Click();
    Rozora->SaveButton->Click();
    road.replace([] {});
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), road.frames);
    CloseWithoutSaving();
  }
  // The file is not rewritten between the rounds. Each of the three roads adds one frame and saves
  // it, and 5 + 3 = 8.
  EXPECT_EQ(PeerFrameCount(Five), 8) << "each save wrote the frame added since the last";
}

// The frame size and the colour map change only the preview's copy and leave the project's image
// alone, yet they too must bring up the question, because Save writes that copy.
TEST_F(ReplaceTest, EveryChangeOfTheProjectCounts) {
  struct Change {
    const char* name;
    std::function<void()> change;
  };
  const Change changes[] = {
      {"Add", [] { GifPreview->AddButton->Click(); }},
      {"Delete",
       [this] {
         Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
         GifPreview->DelButton->Click();
       }},
      {"the frame size",
       [this] {
         Dialogs().ExpectModal("Option of frame", [](TForm&) {
           OptionForm->EditWidth->SetText("20");
           OptionForm->Button1->Click();
         });
         GifPreview->OptionButton->Click();
       }},
      {"Optimize color map", [] { Rozora->Optimize1->Click(); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    StartAndShow({Five});
    c.change();
    Dialogs().ExpectFileDialog(Other, TFileDialogKind::Open);
    // Cancel keeps the project open under its old name, which shows that the question came before
    // the replacement.
    Dialogs().ExpectMessageDlg("Save changes?", mrCancel);
    Rozora->OpenButton->Click();
    EXPECT_EQ(Rozora->Project.FileName(), Five);
    CloseWithoutSaving();
  }
}

// Yes leads to a save dialog, since a created project has no file. Cancelling there has to stop
// the replacement too, or the changes the user wanted to keep would be lost.
TEST_F(ReplaceTest, YesWithoutANameAsksForOneAndItsCancelKeepsTheProject) {
  StartAndShow();
  Dialogs().ExpectModal("Create GIF", [](TForm&) { CreateGIFForm->OkButton->Click(); });
  Rozora->Create1->Click();
  GifPreview->AddButton->Click();
  Dialogs().ExpectFileDialog(Other, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg("Save changes?", mrYes);
  Dialogs().ExpectFileDialog("", TFileDialogKind::Save);
  Rozora->OpenButton->Click();
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: New Gif");
  // The Create dialog's own values make two frames, and Add makes the third.
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 3);
  // Yes with a name: saved there, then replaced.
  const std::string named = Work() + "/named.gif";
  // The order of the queue is the order of the dialogs: the file to open, the question, then the
  // name for the old project.
  Dialogs().ExpectFileDialog(Other, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg("Save changes?", mrYes);
  Dialogs().ExpectFileDialog(named, TFileDialogKind::Save);
  Rozora->OpenButton->Click();
  EXPECT_EQ(Rozora->Project.FileName(), Other);
  EXPECT_EQ(PeerFrameCount(named), 3);
  CloseWithoutSaving();
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// ImageMagick's alpha (0 to 1) at (x, y) of frame index of a file.
double PeerAlpha(const std::string& path, int index, int x, int y) {
  // The number in brackets picks one frame, counted from 0, so index 1 is the frame that Add made.
  // The result is -1, outside the range of alpha, if the pipe cannot be opened or no number is
  // printed.
  const std::string command = "convert '" + path + "[" + std::to_string(index) + "]' -format '%[fx:p{" +
                              std::to_string(x) + "," + std::to_string(y) + "}.a]' info: 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double alpha = -1;
  if (fscanf(pipe, "%lf", &alpha) != 1) alpha = -1;
  pclose(pipe);
  return alpha;
}

TEST_F(ProjectTest, AddKeepsTheLastFramesTransparency) {
  if (TransparentStill().empty())
    GTEST_SKIP() << kNoStandIn;
  StartAndShow({TransparentStill()});
  GifPreview->AddButton->Click();
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 2);
  TGIFSubImage* source = Rozora->Project.Image()->Images->FrameAt(0);
  TGIFSubImage* added = Rozora->Project.Image()->Images->FrameAt(1);
  ASSERT_TRUE(added->TransparencyOn);
  const Integer sourceIndex = source->ControlExtension->QueryTransparentIndex();
  const Integer addedIndex = added->ControlExtension->QueryTransparentIndex();
  Integer transparent = 0;
  for (Integer y = 0; y < source->Height(); ++y)
    for (Integer x = 0; x < source->Width(); ++x) {
      // The two frames may use different indices for their transparent colour. What has to agree
      // is whether a pixel is transparent, not the byte stored for it.
      const bool was = source->RowAt(y)[x] == sourceIndex;
      ASSERT_EQ(added->RowAt(y)[x] == addedIndex, was) << x << "," << y;
      transparent += was;
    }
  // The sample must have both transparent and opaque pixels, or the comparison above would hold
  // for trivial reasons.
  ASSERT_GT(transparent, 0);
  ASSERT_LT(transparent, source->Width() * source->Height());
  // Saved, the new frame shows ImageMagick what the first frame shows.
  const std::string saved = Work() + "/added.gif";
  Dialogs().ExpectFileDialog(saved, TFileDialogKind::Save);
  Rozora->Saveas1->Click();
  // Each alpha value starts a process of its own, so only every ninth pixel of every ninth row is
  // looked at.
  for (Integer y = 0; y < source->Height(); y += 9)
    for (Integer x = 0; x < source->Width(); x += 9) EXPECT_EQ(PeerAlpha(saved, 1, x, y), PeerAlpha(saved, 0, x, y)) << x << "," << y;
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->Close();
}

// A frame whose 256 colours are all in use has no room for a transparent
// colour of its own: the copy becomes transparent through the index that
// only its transparent pixels use, and every other pixel keeps its colour.
TEST_F(ProjectTest, AddKeepsTransparencyWhenTheTableIsFull) {
  giftest::GifSpec spec;
  spec.width = spec.height = 16;
  // Red is i itself, so the 256 colours all differ. Entry 7, for example, is (7, 248, 3), as 7 *
  // 37 = 259 leaves 3.
  for (int i = 0; i < 256; ++i)
    spec.global.push_back(GifColorType{Byte(i), Byte(255 - i), Byte((i * 37) % 256)});
  constexpr int kTransparentIndex = 7;
  spec.frames = {{16, 16, {}, {giftest::Control(0, false, true, 10, kTransparentIndex)}}};
  giftest::Bytes pixels(256);
  // Pixel p holds index p, so the 16 x 16 pixels use each table entry exactly once and no entry is
  // free.
  for (int i = 0; i < 256; ++i) pixels[size_t(i)] = Byte(i);
  spec.pixels = {pixels};
  const std::string full = Work() + "/full.gif";
  const giftest::Bytes data = giftest::WriteGif(spec);
  WriteFile(full, std::string(data.begin(), data.end()));
  StartAndShow({full});
  GifPreview->AddButton->Click();
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 2);
  TGIFSubImage* added = Rozora->Project.Image()->Images->FrameAt(1);
  ASSERT_NE(added->ControlExtension, nullptr);
  ASSERT_TRUE(added->ControlExtension->QueryTransparentFlag());
  const Integer index = added->ControlExtension->QueryTransparentIndex();
  TGIFColorMap& colors = added->ActiveColorTable();
  for (Integer p = 0; p < 256; ++p) {
    // Pixel p lies in row p / 16 and column p % 16: pixel 100 is in row 6, column 4. The
    // transparent pixel 7 is in the first row, which is why the later alpha checks use y = 0.
    const Byte shown = added->ReadRow(p / 16)[p % 16];
    if (p == kTransparentIndex) {
      EXPECT_EQ(shown, index);
      continue;
    }
    EXPECT_NE(shown, index) << p;
    // The copy may have its own order of colours, so the colour behind the index is compared and
    // not the index.
    EXPECT_EQ(colors.GetEntry(shown), TGIFColorMap::JoinColor(Byte(p), Byte(255 - p), Byte((p * 37) % 256))) << p;
  }
  // Saved, ImageMagick sees the transparent pixel and an opaque one.
  const std::string saved = Work() + "/added.gif";
  Dialogs().ExpectFileDialog(saved, TFileDialogKind::Save);
  Rozora->Saveas1->Click();
  EXPECT_EQ(PeerAlpha(saved, 1, kTransparentIndex, 0), 0.0);
  EXPECT_EQ(PeerAlpha(saved, 1, kTransparentIndex + 1, 0), 1.0);
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->Close();
}

// A name typed without extension takes the chosen filter's, as the file
// dialogs of the system do.
TEST_F(ProjectTest, ANameWithoutExtensionTakesTheChosenFilters) {
  // The extension is added before the format is chosen: with the second filter, "pic" brings up
  // the JPEG options just as "pic.jpg" would.
  StartAndShow({Five});
  struct Case {
    int filter;  // of "Gif files", "Jpg files", "Bmp files"
    const char* written;
    const char* head;
  };
  for (const Case& c : {Case{2, "pic.jpg", "\xFF\xD8\xFF"}, Case{3, "pic.bmp", "BM"}, Case{1, "pic.gif", "GIF"}}) {
    SCOPED_TRACE(c.written);
    Dialogs().ExpectFileDialog(Work() + "/pic", TFileDialogKind::Save, c.filter);
    if (c.filter == 2) Dialogs().ExpectModal("JPEG option", [](TForm&) { SaveJPEGForm->OkButton->Click(); });
    Rozora->Saveas1->Click();
    EXPECT_EQ(Rozora->Project.FileName(), Work() + "/" + c.written);
    // Compares as many bytes as the expected head has, three for JPEG and GIF and two for a
    // bitmap.
    EXPECT_EQ(ReadFile(Work() + "/" + c.written).substr(0, std::string(c.head).size()), c.head);
  }
  EXPECT_FALSE(std::filesystem::exists(Work() + "/pic"));
}

// A file dialog opens in the folder of the project's file; without one, in
// the folder of the file chosen last, and at first in the home folder.
TEST_F(ProjectTest, FileDialogsOpenWhereTheUserWorks) {
  const std::string sub = Work() + "/sub";
  std::filesystem::create_directories(sub);
  WriteFiveFrames(LoopingAnimation(), sub + "/five.gif");
  StartAndShow();
  // Reads the folder that the most recent dialog was asked to open in, so it has to be called
  // after the click and before another dialog comes.
  const auto lastFolder = [this] { return Dialogs().History().back().Request.InitialDir; };
  Dialogs().ExpectFileDialog(sub + "/five.gif", TFileDialogKind::Open);
  Rozora->OpenButton->Click();
  EXPECT_EQ(lastFolder(), Home());
  Dialogs().ExpectFileDialog("", TFileDialogKind::Save);
  Rozora->Saveas1->Click();
  // The folder of the project's file ends with a slash, while the folder remembered from the last
  // choice, checked at the end, does not.
  EXPECT_EQ(lastFolder(), sub + "/");
  Dialogs().ExpectModal("Create GIF", [](TForm&) { CreateGIFForm->OkButton->Click(); });
  Rozora->Create1->Click();
  Dialogs().ExpectFileDialog("", TFileDialogKind::Save);
  Rozora->SaveButton->Click();
  EXPECT_EQ(lastFolder(), sub) << "the new project has no file: where the last one was chosen";
}

// There are two limits. Each side must be from 1 to 65535, which 0, -3 and 70000 break. 40000 x
// 40000 passes that, but its 1600000000 pixels are too many for one image.
TEST_F(ProjectTest, TheFrameSizeDialogRefusesSizesNoFrameCanHave) {
  StartAndShow({Five});
  struct Case {
    const char* width;
    const char* height;
    const char* message;
  };
  const Case cases[] = {
      {"0", "40", "Frame width and height must be from 1 to 65535."},
      {"40", "-3", "Frame width and height must be from 1 to 65535."},
      {"70000", "40", "Frame width and height must be from 1 to 65535."},
      {"40000", "40000", "Image is too large (40000 x 40000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    Dialogs().ExpectModal("Option of frame", [&](TForm&) {
      OptionForm->EditWidth->SetText(c.width);
      OptionForm->EditHeight->SetText(c.height);
      // Queued inside the handler, because the message comes while the size dialog is still open
      // and before the click on Button1 returns.
      Dialogs().ExpectMessage(c.message, IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
      OptionForm->Button1->Click();
      EXPECT_TRUE(OptionForm->Modal()) << "the dialog stays for another size";
      // A refused size does not close the dialog, so it has to be left by its other button; until
      // then the click on OptionButton does not return.
      OptionForm->Button2->Click();
    });
    GifPreview->OptionButton->Click();
    EXPECT_EQ(GifPreview->FrameImage->Picture()->Bitmap()->Width(), 100) << "the frame is unchanged";
  }
}

TEST_F(ProjectTest, ALinkWithoutABrowserTellsTheUserTheAddress) {
  StartAndShow();
  std::vector<std::string> handed;
  // The handler's result says whether a program took the address. False brings up the message with
  // the address in it, true is silent.
  SetAddressHandler([&](const std::string& address) {
    handed.push_back(address);
    return false;
  });
  Dialogs().ExpectMessage("No web browser or mail program could be started for this address:\n" +
                              Rozora->HelpPageAddress(),
                          IDOK, "Error!");
  Rozora->Help2->Click();
  Dialogs().ExpectMessage("No web browser or mail program could be started for this address:\n" +
                              Rozora->ContactAddress(),
                          IDOK, "Error!");
  Rozora->Label6->Click();
  SetAddressHandler([&](const std::string& address) {
    handed.push_back(address);
    return true;
  });
  Rozora->HomePage->Click();  // handed on: nothing to tell
  // The handler refers to the local vector, so it must be taken out before that goes out of scope.
  // All three clicks reached it, the two refused ones included.
  SetAddressHandler(nullptr);
  EXPECT_EQ(handed.size(), 3u);
}

}  // namespace
}  // namespace editortest

#include "editor/core/BlankFrames.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"

namespace editortest {
namespace {

// The frames of Create are what converting the white bitmap for each gives,
// and the image's progress hears the whole run once, in rising steps.
TEST(BlankFrames, EveryFrameIsTheWhiteBitmapsConversionWithProgressOnTheWay) {
  TGIFImage image;
  image.ReductionMethod = rdOctreeSystem;
  std::vector<std::pair<TProgressStage, int>> heard;
  // Other work on the image may report through the same event, so only reports with this text are
  // recorded.
  image.OnProgress = [&](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&, const std::string& text) {
    if (text == "Creating...") heard.emplace_back(stage, percent);
  };
  AppendBlankFrames(image, 250, 20, 10);
  ASSERT_EQ(image.Images->Count(), 250);
  // The yardstick is one white bitmap converted in the usual way, with the same reduction method,
  // as another method could give other indices and colours.
  TGIFImage single;
  single.ReductionMethod = rdOctreeSystem;
  TBitmap white;
  white.SetSize(20, 10);
  single.AppendFrame(&white);
  const TGIFSubImage* expected = single.Images->FrameAt(0);
  // Steps of 83 look at frames 0, 83, 166 and 249, the first and the last included.
  for (Integer i = 0; i < 250; i += 83) {
    SCOPED_TRACE(i);
    TGIFSubImage* frame = image.Images->FrameAt(i);
    ASSERT_EQ(frame->Width(), 20);
    ASSERT_EQ(frame->Height(), 10);
    // 20 x 10 pixels of one byte each are 200 bytes. The strings are built with that length, so
    // zero bytes are compared too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->ReadPixels()), 200),
              std::string(reinterpret_cast<const char*>(expected->ReadPixels()), 200));
    ASSERT_EQ(frame->LocalTable->UsedEntries(), expected->LocalTable->UsedEntries());
    for (Integer c = 0; c < frame->LocalTable->UsedEntries(); ++c)
      EXPECT_EQ(frame->LocalTable->GetEntry(c), expected->LocalTable->GetEntry(c));
    EXPECT_EQ(ColorToRGB(frame->RenderedBitmap()->Canvas()->Pixels(19, 9)), ColorToRGB(clWhite));
  }
  // At least three entries are needed for a start, a running step and an end; the checks below
  // index the list on that ground.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front(), std::make_pair(psStarting, 0));
  EXPECT_EQ(heard.back(), std::make_pair(psEnding, 100));
  // Leaves out the last entry, which repeats 100 percent as psEnding and so does not rise. The
  // running steps in between must go up strictly, from above 0 to 100.
  for (size_t i = 1; i + 1 < heard.size(); ++i) {
    EXPECT_EQ(heard[i].first, psRunning);
    EXPECT_GT(heard[i].second, heard[i - 1].second);
  }
  EXPECT_EQ(heard[heard.size() - 2].second, 100);
}

TEST_F(ProjectTest, ACreateBeyondThePixelBudgetIsRefusedBeforeAnythingIsMade) {
  StartAndShow({Five});
  // Makes the project a changed one. No "Save changes?" is queued in the loop, so the refusal has
  // to come before the question about the old project.
  GifPreview->AddButton->Click();
  struct Case {
    const char* count;
    const char* width;
    const char* height;
    std::string message;
  };
  // Sets the limit to 1048576 pixels. 1000 frames of 100 x 100 hold 10000000 and exceed it
  // together, though one alone would fit. 70000 x 10 is only 700000, but its width is beyond
  // 65535. 20000 x 20000 is too large as a single frame.
  SetMaxLoadedPixels(Int64(1) << 20);
  const Case cases[] = {
      {"1000", "100", "100", "Image is too large (its frames hold more than 1048576 pixels)"},
      {"1", "70000", "10", "Image is too large (70000 x 10)"},
      {"1", "20000", "20000", "Image is too large (20000 x 20000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Dialogs().ExpectModal("Create GIF", [&](TForm&) {
      CreateGIFForm->FrameCountEdit->SetText(c.count);
      CreateGIFForm->FrameWidthEdit->SetText(c.width);
      CreateGIFForm->FrameHeightEdit->SetText(c.height);
      CreateGIFForm->OkButton->Click();
    });
    Dialogs().ExpectMessage(c.message, IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
    Rozora->Create1->Click();
    EXPECT_EQ(Rozora->Project.FileName(), Five);
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 6) << "the changed project is still there";
    EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 6);
  }
  // The limit is global and would otherwise stay in force for the tests that follow.
  SetMaxLoadedPixels(0);
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->Close();
}

}  // namespace
}  // namespace editortest
