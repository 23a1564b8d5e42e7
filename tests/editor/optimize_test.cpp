// The optimisation window: its buttons to the project's settings and back,
// optimising all frames, reducing one, and what a failure leaves.
#include <QToolButton>
#include <filesystem>

#include "editor/Optimize.h"
#include "editor/core/PictureKeepingEdits.h"
#include "editor_support.h"
#include "gif/GIFOptimize.h"
#include "gif/GIFSubImage.h"
#include "SharedData.h"

namespace editortest {
namespace {

// Drives the window by its own buttons and compares what reaches the project's image, the
// preview's copy and the saved file. Tests work on a private copy of a looping GIF: they set up
// the project or click choices, queue the message they expect, press ToolButton1 and then read the
// results. The global DefaultReductionBits is shared state: count buttons write it and it outlasts
// the window, so the fixture saves and restores it. Project settings must be set before the window
// opens, and messages queued before the click that raises them.
class OptimizeTest : public EditorTest {
protected:
  // The skip returns before the bit count is saved, yet TearDown still runs after a skipped SetUp.
  // That is why bits_ starts at 8: TearDown then writes a usable value instead of an undefined
  // one.
  void SetUp() override {
    EditorTest::SetUp();
    if (LoopingAnimation().empty()) GTEST_SKIP() << kNoStandIn;
    bits_ = DefaultReductionBits;
    Sample = Work() + "/loop.gif";
    std::filesystem::copy_file(LoopingAnimation(), Sample);
    // A project file of the user's own, which saving may replace (the copy keeps the shared file's mode).
    std::filesystem::permissions(Sample, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    StartAndShow({Sample});
  }
  void TearDown() override {
    DefaultReductionBits = bits_;
    EditorTest::TearDown();
  }
  // Opens the window afresh (closing an open one first).
  static TOptimizerForm& Window() {
    // Closing is followed by a run of the message loop before the button opens the window again,
    // so that the new window reads the project's present settings. Fetch the reference again after
    // each call rather than keeping one from before.
    if (OptimizerForm) {
      OptimizerForm->ToolButton2->Click();
      Application->ProcessMessages();
    }
    Rozora->OptimizeButton->Click();
    return *OptimizerForm;
  }
  void ExpectDoneMessage() { Dialogs().ExpectMessage("GIF was be optimized.", IDOK, "Error!", MB_OK | MB_ICONINFORMATION); }
  // The string is built from pointer and size, so zero bytes inside the GIF data don't cut it
  // short and two images can be compared byte for byte.
  static std::string Saved(TGIFImage& image) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
  }
  std::string Sample;

private:
  Integer bits_ = 8;
};

TEST_F(OptimizeTest, TheWindowShowsTheProjectsSettings) {
  struct Case {
    TReductionMethod method;
    Integer bits;
    TRadioButton* TOptimizerForm::*button;
  };
  // An octree of 8 bits selects NoneColor, the same button as true colour, so the method alone
  // doesn't decide the button; the bit count matters too.
  for (const Case& c : {Case{rdTrueColor, 8, &TOptimizerForm::NoneColor},
                        Case{rdSystem20, 8, &TOptimizerForm::Windows20},
                        Case{rdHalftone256, 8, &TOptimizerForm::Windows256},
                        Case{rdGray4, 8, &TOptimizerForm::WindowsGray},
                        Case{rdBlackWhite, 8, &TOptimizerForm::MonochromeColor},
                        Case{rdGray256, 8, &TOptimizerForm::GrayScaleColor},
                        Case{rdWebSafe216, 8, &TOptimizerForm::NetscapeColor},
                        Case{rdOctreeSystem, 8, &TOptimizerForm::OptimizedWindows},
                        Case{rdOctree, 3, &TOptimizerForm::RadioButton5}, Case{rdOctree, 5, &TOptimizerForm::RadioButton7},
                        Case{rdOctree, 7, &TOptimizerForm::RadioButton8},
                        Case{rdOctree, 8, &TOptimizerForm::NoneColor}, Case{rdCustom, 6, &TOptimizerForm::RadioButton15}}) {
    SCOPED_TRACE(testing::Message() << int(c.method) << "/" << c.bits);
    // Reset for each case, since the window of the case before may have left its own count here,
    // such as 3 after the 3-bit octree.
    DefaultReductionBits = 8;
    Rozora->Project.Image()->ReductionMethod = c.method;
    Rozora->Project.Image()->ReductionBits = c.bits;
    TOptimizerForm& window = Window();
    EXPECT_TRUE((window.*c.button)->Checked());
    // Counts over both the count buttons and the fixed palettes, so a second button left checked
    // in another group of choices fails as well.
    Integer checked = 0;
    for (TRadioButton* b : {window.NoneColor, window.MonochromeColor, window.RadioButton5, window.RadioButton6,
                            window.RadioButton7, window.RadioButton15, window.RadioButton8, window.WindowsGray,
                            window.Windows20, window.Windows256, window.OptimizedWindows, window.GrayScaleColor,
                            window.NetscapeColor})
      checked += b->Checked();
    EXPECT_EQ(checked, 1);
    // Showing a count button runs its click: the default bit count follows.
    EXPECT_EQ(DefaultReductionBits, c.method == rdOctree || c.method == rdCustom ? std::min(c.bits, Integer(8)) : 8);
  }
  Rozora->Project.Image()->CodeKind = ckRunLength;
  EXPECT_TRUE(Window().RadioButton14->Checked());
  Rozora->Project.Image()->CodeKind = ckLZW;
  EXPECT_TRUE(Window().LZWCompress->Checked());
  EXPECT_TRUE(OptimizerForm->AllFrameCb->Checked());
  EXPECT_FALSE(OptimizerForm->MaxCompressBox->Checked());
  EXPECT_EQ(OptimizerForm->Caption(), "Optimization");
  EXPECT_EQ(OptimizerForm->PageControl1->ActivePage()->Caption(), "Color");
}

TEST_F(OptimizeTest, ButtonsBecomeMethodBitsAndCoder) {
  struct Case {
    std::vector<TRadioButton* TOptimizerForm::*> clicks;
    TReductionMethod method;
    Integer bits;
  };
  // The order of the cases matters, because the bit count carries over. RadioButton7 sets 5 and
  // NetscapeColor leaves it, giving web-safe with 5. RadioButton15 later sets 6, which the
  // MonochromeColor case still expects although it clicks no count button. The project isn't
  // reloaded either, so each round works on the result of the last.
  for (const Case& c : {Case{{&TOptimizerForm::RadioButton7, &TOptimizerForm::NetscapeColor}, rdWebSafe216, 5},
                        Case{{&TOptimizerForm::RadioButton6}, rdOctree, 4},
                        Case{{&TOptimizerForm::RadioButton15, &TOptimizerForm::GrayScaleColor}, rdGray256, 6},
                        Case{{&TOptimizerForm::MonochromeColor}, rdBlackWhite, 6},
                        Case{{&TOptimizerForm::Windows20, &TOptimizerForm::RadioButton5}, rdOctree, 3}}) {
    TOptimizerForm& window = Window();
    for (auto button : c.clicks) (window.*button)->Click();
    window.PageControl1->SetActivePage(window.TabSheet2);
    window.RadioButton14->Click();
    ExpectDoneMessage();
    window.ToolButton1->Click();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(Rozora->Project.Image()->ReductionMethod, c.method);
    EXPECT_EQ(Rozora->Project.Image()->ReductionBits, c.bits) << "the default bit count outlives the window";
    EXPECT_EQ(Rozora->Project.Image()->CodeKind, ckRunLength);
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // The run-length project is saved so that a peer reads every frame.
  Rozora->SaveButton->Click();
  // ImageMagick's identify prints a line for each frame, and wc counts them. With its errors
  // discarded, a missing tool or an unreadable file gives 0 and fails the comparison below rather
  // than skipping the test.
  FILE* pipe = popen(("identify '" + Sample + "' 2>/dev/null | wc -l").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int frames = 0;
  EXPECT_EQ(fscanf(pipe, "%d", &frames), 1);
  pclose(pipe);
  EXPECT_EQ(frames, 4);
}

TEST_F(OptimizeTest, AllFramesAreStreamlinedAsTheLibraryDoesIt) {
  TOptimizerForm& window = Window();
  window.Windows256->Click();
  ExpectDoneMessage();
  window.ToolButton1->Click();
  // The reference result starts from the untouched source file and goes through the library
  // directly. The window must therefore pass on the same flags, method, dithering and 8 bits for
  // the bytes to agree.
  TGIFImage expected;
  expected.LoadFromFile(LoopingAnimation());
  expected.Streamline(sfCropTransparent | sfSortColorTables | sfReduceColors, rdHalftone256, dtNearest, 8);
  EXPECT_EQ(Saved(*Rozora->Project.Image()), Saved(expected));
  EXPECT_EQ(Saved(*GifPreview->PreviewCopy()), Saved(expected)) << "the preview holds a fresh copy";
}

TEST_F(OptimizeTest, OneFrameIsReducedToTheChosenColours) {
  // With AllFrameCb off, the frame to reduce is the one the preview stands on, so the preview is
  // moved first. Frame 1 also has neighbours on both sides that must keep their look.
  GifPreview->NextFrameButton->Click();
  ASSERT_EQ(GifPreview->CurrentFrame, 1);
  TGIFSubImage* before = Rozora->Project.Image()->Images->FrameAt(1);
  // Pixels and position are copied before the reduction, and the frame is fetched again
  // afterwards, so nothing here relies on the old frame object surviving.
  TBitmap picture;
  picture.Assign(before->RenderedBitmap());
  const Integer left = before->Left(), top = before->Top();
  TOptimizerForm& window = Window();
  window.NetscapeColor->Click();
  window.AllFrameCb->SetChecked(false);
  ExpectDoneMessage();
  window.ToolButton1->Click();
  ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 4);
  TGIFSubImage* after = Rozora->Project.Image()->Images->FrameAt(1);
  EXPECT_EQ(after->Left(), left);
  EXPECT_EQ(after->Top(), top);
  TBitmap* shown = after->RenderedBitmap();
  ASSERT_EQ(shown->Width(), picture.Width());
  ASSERT_EQ(shown->Height(), picture.Height());
  // Every pixel is the web-safe colour nearest to what it was.
  for (Integer y = 0; y < picture.Height(); ++y)
    for (Integer x = 0; x < picture.Width(); ++x) {
      const TColor was = picture.Canvas()->Pixels(x, y), is = shown->Canvas()->Pixels(x, y);
      // Web-safe levels are multiples of 51, so the nearest one is at most 25 away: 76 goes to 51
      // and 77 to 102, both at distance 25. Each channel can be checked alone because the palette
      // holds every combination of the levels.
      for (int shift : {0, 8, 16}) {
        const int a = (was >> shift) & 0xFF, b = (is >> shift) & 0xFF;
        ASSERT_EQ(b % 51, 0) << x << "," << y;
        ASSERT_LE(std::abs(a - b), 25) << x << "," << y;
      }
    }
  // The preview shows the reduced frame; the other frames are untouched.
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(1)->RenderedBitmap()->Canvas()->Pixels(0, 0),
            shown->Canvas()->Pixels(0, 0));
  TGIFImage original;
  original.LoadFromFile(LoopingAnimation());
  // Frames that built on the reduced one may be rewritten, but each shows
  // what it showed.
  for (Integer i : {0, 2, 3}) {
    // Compares the pictures as shown rather than the frames' stored data, which may legitimately
    // differ after the reduction.
    const auto kept = ShownPictures(*Rozora->Project.Image(), i, i);
    const auto was = ShownPictures(original, i, i);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(was.size(), 1u);
    ASSERT_EQ(kept[0]->Width(), was[0]->Width()) << i;
    ASSERT_EQ(kept[0]->Height(), was[0]->Height()) << i;
    // Mismatches are summed so that a failure reports one number per frame instead of a message
    // per pixel.
    Integer differing = 0;
    for (Integer y = 0; y < was[0]->Height(); ++y)
      for (Integer x = 0; x < was[0]->Width(); ++x)
        differing += kept[0]->Canvas()->Pixels(x, y) != was[0]->Canvas()->Pixels(x, y);
    EXPECT_EQ(differing, 0) << "frame " << i;
  }
}

TEST_F(OptimizeTest, ALibraryFailureKeepsTheSettingsWritten) {
  TOptimizerForm& window = Window();
  window.NetscapeColor->Click();
  window.PageControl1->SetActivePage(window.TabSheet2);
  window.RadioButton14->Click();
  // Set last, because opening the window or clicking a count button can overwrite it. TearDown
  // puts the old value back.
  DefaultReductionBits = 9;  // outside what the library takes
  Dialogs().ExpectMessage("Invalid Bits Per Pixel value", IDOK);
  window.ToolButton1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u) << "the error is shown, the done message is not";
  // The choices are written to the project before the library runs, so they stay although the
  // reduction failed.
  EXPECT_EQ(Rozora->Project.Image()->ReductionMethod, rdWebSafe216);
  EXPECT_EQ(Rozora->Project.Image()->CodeKind, ckRunLength);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(OptimizeTest, AFrameWithoutAPictureIsRefusedWithAMessage) {
  // An empty frame: extensions only.
  Rozora->Project.Image()->Images->FrameAt(0)->SetPlacement(0, 0, 0, 0);
  TOptimizerForm& window = Window();
  // The preview still stands on frame 0, the one just emptied, so single-frame mode meets it.
  window.AllFrameCb->SetChecked(false);
  Dialogs().ExpectMessage("The current frame has no picture to reduce", IDOK);
  window.ToolButton1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
}

// Every caption of both pages shows whole, the columns apart; the tool bar's
// buttons show the main window's pictures with their captions beside them.
TEST_F(OptimizeTest, EveryCaptionShowsWholeAndTheButtonsTheirPictures) {
  TOptimizerForm& window = Window();
  Application->ProcessMessages();
  for (TGroupBox* box : {window.GroupBox1, window.GroupBox2}) {
    // Without this check an empty group box would let the loop below pass having measured nothing.
    ASSERT_GT(box->ControlCount(), 0);
    for (Integer i = 0; i < box->ControlCount(); ++i) {
      TControl* control = box->Controls(i);
      SCOPED_TRACE(control->Widget()->property("text").toString().toStdString());
      EXPECT_GE(control->Width(), control->PreferredWidth());
      EXPECT_LE(control->Left() + control->Width(), box->Width()) << "inside the group box";
    }
  }
  for (TControl* left : {window.NoneColor, window.MonochromeColor, window.RadioButton8})
    EXPECT_LE(left->Left() + left->Width(), window.Windows256->Left());
  // The width is a minimum, leaving room for wider captions, while the height is fixed.
  EXPECT_GE(window.ClientWidth(), 329);
  EXPECT_EQ(window.ClientHeight(), 207);
  const std::pair<TToolButton*, const char*> buttons[] = {{window.ToolButton1, "optimize"},
                                                           {window.ToolButton2, "close"}};
  for (const auto& [button, picture] : buttons) {
    SCOPED_TRACE(picture);
    EXPECT_EQ(button->ImageIndex(), Rozora->ImageList1->IndexOf(picture));
    auto* tool = static_cast<QToolButton*>(button->Widget());
    // Matching indexes alone don't prove that a picture is shown; the Qt button must hold an icon
    // as well.
    EXPECT_FALSE(tool->icon().isNull());
    EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button->Width(), 84);
  }
}

}  // namespace
}  // namespace editortest
