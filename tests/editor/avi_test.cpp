// AVI video in the editor: opening a video converts it into a GIF project
// beside it, saving under an AVI name writes the preview's copy as video.
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "editor_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "SharedData.h"

namespace editortest {
namespace {

// Collects what the command writes to standard output. Its exit code is dropped and standard error
// is not captured, so a command that fails quietly looks like one with nothing to say. An empty
// string also comes back when the pipe cannot be opened. Callers therefore judge by the text
// returned or by the files left behind.
std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Gives each test a fresh clip of 20 frames and the name of the GIF file expected beside it. A
// test may also damage the clip's header with PromiseFrames, or watch a running operation with
// WhileRunning.
class AviTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    // A skip returns from SetUp at once, so the clip is not made and the test body does not run.
    if (Shell("command -v ffmpeg ffprobe").empty()) GTEST_SKIP() << "FFmpeg's programs are not installed";
    if (LoopingAnimation().empty()) GTEST_SKIP() << kNoStandIn;
    Video = Work() + "/clip.avi";
    Converted = Work() + "/clip.gif";
    MakeVideo(Video, 20);
  }
  static void MakeVideo(const std::string& path, int frames) {
    // The rate of 15 frames a second matters: the opening test derives the expected GIF delay from
    // it. The path stands in single quotes, so it must not contain one itself.
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=15 -frames:v " + std::to_string(frames) +
          " -c:v mjpeg '" + path + "'");
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  // The video's stream header promises this many frames.
  void PromiseFrames(std::uint32_t length) {
    std::string bytes = ReadFile(Video);
    const size_t header = bytes.find("strh");
    // Without this stop, npos + 40 would wrap round to 39 and the replacement would overwrite
    // unrelated header bytes.
    ASSERT_NE(header, std::string::npos);
    // Skips the tag and the chunk size (4 + 4 bytes), then the 32 bytes of stream header fields
    // that come before the length. Four bytes replace four, so the sizes and offsets elsewhere in
    // the file still hold.
    bytes.replace(header + 8 + 32, 4, reinterpret_cast<const char*>(&length), 4);
    WriteFile(Video, bytes);
  }
  // What the editor says of the 20 frames missing from a promise of 40.
  static inline const std::string kMissingWarning =
      "GIF Message:\rSeverity: Warning\rMessage:  Frames missing from the AVI stream: 20 of 40";
  // Runs while the editor's message loop runs, until the operation ends.
  static void WhileRunning(std::function<void()> step) {
    auto* timer = new QTimer;
    // An interval of 0 makes the timer fire on each pass of the event loop, so the step gets many
    // looks at a short operation.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
      // The timer is started before the click that begins the operation, so ticks may come too
      // early or too late. Those are ignored.
      if (!Rozora->AviRunning()) return;
      step();
    });
    timer->start();
    // Kept for TearDown, because the steps refer to local variables of the test and must not be
    // called once these are gone.
    Timers.push_back(timer);
  }
  void TearDown() override {
    for (QTimer* timer : Timers) delete timer;
    // The list is static and outlives the fixture. Left filled, it would make the next test delete
    // the same timers again.
    Timers.clear();
    EditorTest::TearDown();
  }
  static inline std::vector<QTimer*> Timers;
  std::string Video, Converted;
};

// The click returns when the conversion has ended, so the checks during the run sit in the
// WhileRunning step and those on the result follow the click.
TEST_F(AviTest, OpenConvertsTheVideoIntoAGifProjectBesideIt) {
  StartAndShow({LoopingAnimation()});
  std::vector<Integer> positions;
  bool blocked = true;
  WhileRunning([&] {
    positions.push_back(Rozora->ProgressBar->Position());
    EXPECT_EQ(Screen->Cursor(), crAppStart);
    for (TControl* command : std::initializer_list<TControl*>{Rozora->OpenButton, Rozora->CreateButton,
                                                             Rozora->WizardButton, Rozora->SaveButton,
                                                             Rozora->CloseButton, GifPreview->DelButton})
      blocked = blocked && !command->Enabled();
    for (TMenuItem* item : {Rozora->Open1, Rozora->Create1, Rozora->Lastprojects1, Rozora->Close1, Rozora->Frame1})
      blocked = blocked && !item->Enabled();
  });
  Dialogs().ExpectFileDialog(Video, TFileDialogKind::Open);
  Rozora->OpenButton->Click();

  EXPECT_TRUE(blocked) << "the commands that replace, close or change the project wait";
  // Also gives the check of blocked its worth: that flag starts as true and would stay so if no
  // step had run.
  ASSERT_GE(positions.size(), 2u) << "the progress bar runs";
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_GE(positions.back(), 15);
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
  EXPECT_EQ(Rozora->Project.FileName(), Converted);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: clip.gif");
  ASSERT_NE(Rozora->Project.Image(), nullptr);
  // Stops here on a wrong count, since the next check reads the frame at index 19.
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 20);
  // At 15 frames a second a frame lasts 100 / 15 = 6.67 hundredths, which rounds to 7.
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(19)->ControlExtension->QueryDelay(), 7);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 20);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(Rozora->OpenButton->Enabled());
  EXPECT_TRUE(Rozora->SaveButton->Enabled());
  EXPECT_EQ(Rozora->ProgressBar->Min(), 0);
  EXPECT_EQ(Rozora->ProgressBar->Max(), 100);
  TGIFImage written;
  // Reads the file back from disk, so that the frames are known to be written and not merely held
  // by the open project.
  written.LoadFromFile(Converted);
  EXPECT_EQ(written.Images->Count(), 20);
}

TEST_F(AviTest, AnExistingGifFileIsReplacedOnlyAfterOk) {
  StartAndShow({LoopingAnimation()});
  WriteFile(Converted, "keep me");
  Dialogs().ExpectFileDialog(Video, TFileDialogKind::Open);
  Dialogs().ExpectMessage("File exist. Overwrite", IDCANCEL, "Attention", MB_OKCANCEL | MB_ICONINFORMATION);
  Rozora->OpenButton->Click();
  EXPECT_EQ(ReadFile(Converted), "keep me");
  EXPECT_EQ(Rozora->Project.FileName(), LoopingAnimation());
  // Four frames are those of the looping animation. After the second round, answered with OK, the
  // count is the clip's 20.
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 4);

  Dialogs().ExpectFileDialog(Video, TFileDialogKind::Open);
  Dialogs().ExpectMessage("File exist. Overwrite", IDOK, "Attention");
  Rozora->OpenButton->Click();
  EXPECT_EQ(Rozora->Project.FileName(), Converted);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 20);
}

TEST_F(AviTest, AFailedConversionLeavesTheProjectAndThePreviewAsTheyWere) {
  StartAndShow({LoopingAnimation()});
  // Moves off the first frame, so that a preview wrongly reset to index 0 would be noticed below.
  GifPreview->NextFrameButton->Click();
  TGIFImage* project = Rozora->Project.Image();
  TGIFImage* copy = GifPreview->PreviewCopy();
  const Integer shown = GifPreview->FrameImage->Picture()->Bitmap()->GetWidth();
  // A video whose header promises more frames than it holds, and the user
  // who aborts when told of the missing ones.
  PromiseFrames(40);
  Dialogs().ExpectFileDialog(Video, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg(kMissingWarning, mrAbort, mtWarning, TMsgDlgButtons{mbAbort, mbIgnore, mbAll});
  Dialogs().ExpectMessage("GIF file aborted", IDOK);
  Rozora->OpenButton->Click();
  // Compares addresses: the same image objects must still be in place, not equal ones loaded
  // again.
  EXPECT_EQ(Rozora->Project.Image(), project);
  EXPECT_EQ(GifPreview->PreviewCopy(), copy);
  EXPECT_EQ(Rozora->Project.FileName(), LoopingAnimation());
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: animated_loop.gif");
  EXPECT_EQ(GifPreview->CurrentFrame, 1);
  EXPECT_EQ(GifPreview->FrameImage->Picture()->Bitmap()->GetWidth(), shown) << "the still picture is frame 2 again";
  EXPECT_FALSE(std::filesystem::exists(Converted));
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(Rozora->OpenButton->Enabled());
  EXPECT_TRUE(GifPreview->DelButton->Enabled());
  EXPECT_EQ(Rozora->ProgressBar->Max(), 100);
}

TEST_F(AviTest, AVideoShorterThanItsHeaderOpensWithTheFramesItHolds) {
  StartAndShow({LoopingAnimation()});
  PromiseFrames(40);
  Dialogs().ExpectFileDialog(Video, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg(kMissingWarning, mrIgnore, mtWarning, TMsgDlgButtons{mbAbort, mbIgnore, mbAll});
  Rozora->OpenButton->Click();
  EXPECT_EQ(Rozora->Project.FileName(), Converted);
  ASSERT_NE(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 20);
}

TEST_F(AviTest, ClosingDuringAConversionWaitsForItsEnd) {
  StartAndShow({LoopingAnimation()});
  bool asked = false;
  WhileRunning([&] {
    // The step runs on every tick, but the window is to be closed once.
    if (asked) return;
    asked = true;
    Rozora->Close();
    EXPECT_FALSE(Application->Terminated()) << "the conversion goes on";
  });
  Dialogs().ExpectFileDialog(Video, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg("Save changes?", mrNo);
  Rozora->OpenButton->Click();
  EXPECT_TRUE(asked);
  // The close request is honoured by the time the click returns, after the conversion has
  // finished.
  EXPECT_TRUE(Application->Terminated());
  TGIFImage written;
  written.LoadFromFile(Converted);
  EXPECT_EQ(written.Images->Count(), 20) << "the converted file is kept";
}

TEST_F(AviTest, TheCommandLineOpensAVideoAsAProject) {
  // No dialog is expected here: the name comes from the command line, and the project is open when
  // the start returns.
  StartAndShow({Video});
  EXPECT_EQ(Rozora->Project.FileName(), Converted);
  ASSERT_NE(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 20);
}

TEST_F(AviTest, SavingUnderAnAviNameWritesThePreviewsCopyAsVideo) {
  StartAndShow({LoopingAnimation()});
  const std::string target = Work() + "/saved.avi";
  bool blocked = true;
  WhileRunning([&] { blocked = blocked && !Rozora->OpenButton->Enabled() && !GifPreview->DelButton->Enabled(); });
  Dialogs().ExpectFileDialog(target, TFileDialogKind::Save);
  Rozora->Saveas1->Click();
  EXPECT_TRUE(blocked);
  EXPECT_EQ(Rozora->Project.FileName(), target);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: saved.avi");
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(GifPreview->DelButton->Enabled());
  // ffprobe prints the fields in its own order, not in the order asked for, so pix_fmt follows the
  // height. Frames shown for 100 hundredths each make one frame a second, hence 1/1.
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name,pix_fmt,width,height,nb_frames,r_frame_rate -of "
                  "default=nw=1 '" + target + "'"),
            "codec_name=rawvideo\nwidth=100\nheight=100\npix_fmt=pal8\nr_frame_rate=1/1\nnb_frames=4\n");
  // Save writes it again, under the same name.
  std::filesystem::remove(target);
  // The file was removed just before, so finding it again proves this save, which needs no file
  // dialog.
  Rozora->SaveButton->Click();
  EXPECT_TRUE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace editortest
