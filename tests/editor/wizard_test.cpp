// The GIF wizard's window: its pages as a state machine, the sample with
// its text, and builds through the window that replace the project, or
// stop with a message and leave the buttons usable.
#include "editor_support.h"

#include <QImage>
#include <QWidget>
#include <filesystem>

#include "editor/PrevWizDlj.h"
#include "editor/WizardMain.h"
#include "gif/GIFExtensions.h"
#include "platform/graphics/Bitmap.h"

namespace editortest {
namespace {

// Each test starts the editor, then hands RunWizard a script that clicks and types in the open
// wizard as a user would. RunWizard queues the script as the handler of the next modal window,
// opens the wizard through its menu item, and cancels it if the script left it open. Checks inside
// a script read live controls, while checks after the run read the project that it left. A dialog
// that a click will raise has to be queued with Dialogs() before that click. Pointers to the
// wizard's controls must not outlive the script, because the window is freed by the end of the
// run.
class WizardTest : public EditorTest {
protected:
  // A black 200 x 120 picture in the work folder.
  std::string Background() {
    const std::string file = Work() + "/back.bmp";
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    // The size differs from the wizard's own 150 x 100 fields, so a sample's width alone tells
    // which of the two was used.
    bitmap.SetSize(200, 120);
    bitmap.Canvas()->Brush()->SetColor(0);
    bitmap.Canvas()->FillRect(Rect(0, 0, 200, 120));
    bitmap.SaveToFile(file);
    return file;
  }
  // Runs the wizard from the File menu; script acts on it while it is open.
  void RunWizard(const std::function<void(TGIFWizardForm&)>& script) {
    // Queued before the menu click, because that click runs the whole modal session and returns
    // only after the window has closed.
    Dialogs().ExpectModal("Tavrel GIF Wizard", [script](TForm& form) {
      script(static_cast<TGIFWizardForm&>(form));
      // A completed build has already closed the window, so Cancel is clicked only while it is
      // still modal.
      if (form.Modal()) static_cast<TGIFWizardForm&>(form).CancelButton->Click();
    });
    Rozora->GIFWizard1->Click();
    // Nothing may stay queued: this fails if the wizard never opened, or if a dialog that the
    // script expected was not shown.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(GIFWizardForm, nullptr) << "the window is freed after the run";
  }
  // Gives one digit for each visible page, so Panel6 alone yields "4". Two panels shown at once
  // would yield two digits, so comparing with a single digit also proves that the other pages are
  // hidden.
  static std::string VisiblePages(TGIFWizardForm& w) {
    std::string pages;
    const TPanel* all[] = {w.Panel3, w.Panel4, w.Panel5, w.Panel6, w.Panel7, w.Panel8, w.Panel9};
    for (int i = 0; i < 7; ++i)
      if (all[i]->Visible()) pages += std::to_string(i + 1);
    return pages;
  }
};

TEST_F(WizardTest, TheTitleIsDrawnInThreeLayers) {
  StartAndShow();
  RunWizard([](TGIFWizardForm& w) {
    EXPECT_EQ(w.LabelEffect1->Caption(), "GIF Wizard");
    const QImage title = w.LabelEffect1->Widget()->grab().toImage();
    Integer highlight = 0, shadow = 0, face = 0;
    for (int y = 0; y < title.height(); ++y)
      for (int x = 0; x < title.width(); ++x) {
        // The mask drops the alpha byte: opaque blue 0xFF0000FF becomes 0x0000FF. QRgb keeps blue
        // in the lowest byte.
        const QRgb c = title.pixel(x, y) & 0xFFFFFF;
        highlight += c == 0x0000FF;  // blue
        shadow += c == 0x000080;     // navy
        face += c == 0x808080;       // grey
      }
    // Only exact colours are counted, not blended edge pixels, so the limits are low and do not
    // depend on the exact glyph shapes.
    EXPECT_GT(highlight, 10);
    EXPECT_GT(shadow, 10);
    EXPECT_GT(face, 10);
  });
}

TEST_F(WizardTest, NextAndBackWalkThePages) {
  StartAndShow();
  RunWizard([](TGIFWizardForm& w) {
    EXPECT_EQ(VisiblePages(w), "1");
    EXPECT_FALSE(w.BackButton->Enabled());
    EXPECT_FALSE(w.EditWidth->Enabled()) << "the size comes from the background";
    w.UseBackParam->Click();
    EXPECT_TRUE(w.EditWidth->Enabled());
    EXPECT_TRUE(w.EditHeight->Enabled());
    // The second click switches the box back, so the walk goes on with the setting it started
    // with.
    w.UseBackParam->Click();
    w.BackGroundEdit->SetText("");
    w.NextButton->Click();
    EXPECT_EQ(VisiblePages(w), "2");
    EXPECT_TRUE(w.BackButton->Enabled());
    w.NextButton->Click();
    EXPECT_EQ(VisiblePages(w), "3");
    struct Case {
      TRadioButton* effect;
      std::string page;
    };
    // These four effects have a page of their own after page 3. The default effect is left out
    // because Next would build at once there.
    for (const Case& c : {Case{w.FallWallRB, "4"}, {w.RainRB, "5"}, {w.MoveApartRB, "6"}, {w.LinesRB, "7"}}) {
      c.effect->Click();
      w.NextButton->Click();
      EXPECT_EQ(VisiblePages(w), c.page);
      w.BackButton->Click();
      // Back returns to the choice of effect and not to the page numbered one lower: from "7" it
      // goes to "3".
      EXPECT_EQ(VisiblePages(w), "3");
      EXPECT_TRUE(c.effect->Checked()) << "the effect stays chosen";
    }
    w.BackButton->Click();
    EXPECT_EQ(VisiblePages(w), "2");
    w.BackButton->Click();
    EXPECT_EQ(VisiblePages(w), "1");
    EXPECT_FALSE(w.BackButton->Enabled());
  });
  EXPECT_EQ(Rozora->Project.IsOpen(), false) << "Cancel builds nothing";
}

TEST_F(WizardTest, TheDefaultBackgroundIsThePictureInstalledBesideTheEditor) {
  StartAndShow();
  RunWizard([](TGIFWizardForm& w) { EXPECT_EQ(w.BackGroundEdit->Text(), "") << "none in the start folder"; });
  std::filesystem::create_directories(Work() + "/Image");
  // The picture is copied between two runs of one editor session, so the second run passes only if
  // the wizard looks for it each time it opens.
  std::filesystem::copy_file(std::string(PELISKO_BIN) + "/Image/Marble.jpg", Work() + "/Image/Marble.jpg");
  RunWizard([&](TGIFWizardForm& w) {
    EXPECT_EQ(w.BackGroundEdit->Text(), Rozora->StartDir + "/Image/Marble.jpg");
    w.NextButton->Click();
    // A blank sample would be 150 wide, so 200 shows that the file was really decoded.
    EXPECT_EQ(w.PreviewImage->Picture()->Width(), 200) << "the picture loads";
    EXPECT_EQ(w.PreviewImage->Picture()->Height(), 120);
  });
}

TEST_F(WizardTest, TheSampleShowsTheBackgroundCutToTheFieldsAndTheText) {
  StartAndShow();
  const std::string background = Background();
  RunWizard([&](TGIFWizardForm& w) {
    TBitmap& sample = *w.PreviewImage->Picture()->Bitmap();
    w.BackGroundEdit->SetText("");
    w.NextButton->Click();
    EXPECT_EQ(sample.GetWidth(), 150) << "no background: blank at the fields' size";
    EXPECT_EQ(sample.GetHeight(), 100);
    w.BackButton->Click();
    w.BackGroundEdit->SetText(Work() + "/missing.jpg");
    w.NextButton->Click();
    EXPECT_EQ(sample.GetWidth(), 150) << "a missing background is blank, without a message";
    w.BackButton->Click();
    w.BackGroundEdit->SetText(background);
    w.NextButton->Click();
    EXPECT_EQ(sample.GetWidth(), 200);
    EXPECT_EQ(sample.GetHeight(), 120);
    w.BackButton->Click();
    // Stops taking the size from the background: the same 200 x 120 picture is now cut to 150 x
    // 100.
    w.UseBackParam->Click();
    w.NextButton->Click();
    EXPECT_EQ(sample.GetWidth(), 150) << "the background cut to the fields";
    EXPECT_EQ(sample.Canvas()->Pixels(10, 10), TColor(0));
    // The text in white at (2, 2), drawn without a box.
    TFont* font = &w.TextFont;
    font->SetColor(0xFFFFFF);
    // A negative height gives the character height in pixels, without the internal leading.
    font->SetHeight(-20);
    w.EditText->SetText("Pelisko");
    w.ViewButton->Click();
    // Fetched again, so that the checks below do not depend on the view click having kept the
    // bitmap that sample refers to.
    TBitmap& shown = *w.PreviewImage->Picture()->Bitmap();
    Integer white = 0;
    // Scans only the 120 x 40 corner where the text begins. The background is black, so white
    // pixels can only come from the text.
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 120; ++x) white += shown.Canvas()->Pixels(x, y) == TColor(0xFFFFFF);
    EXPECT_GT(white, 20);
    EXPECT_EQ(shown.Canvas()->Pixels(0, 0), TColor(0)) << "the text starts at (2, 2) on the background";
    EXPECT_EQ(w.PreviewImage->Width(), 150) << "the sample control takes the picture's size";
    // The full view shows the same picture.
    Dialogs().ExpectModal("Preview", [](TForm& view) {
      EXPECT_EQ(PreviewWizForm->Image1->Picture()->Width(), 150);
      view.Close();
    });
    w.PreviewImage->DblClick();
  });
}

TEST_F(WizardTest, TheFontDialogStartsOnTheTextFontAndSetsIt) {
  StartAndShow();
  RunWizard([&](TGIFWizardForm& w) {
    w.BackGroundEdit->SetText("");
    w.NextButton->Click();  // the text's page
    Dialogs().ExpectFontDialog([](TFont& font) {
      EXPECT_EQ(font.Name(), "MS Sans Serif");
      // This is 8 points at 96 dots per inch: 8 * 96 / 72 = 10.67, rounded to 11.
      EXPECT_EQ(font.Height(), -11);
      font.SetName("Liberation Serif");
      font.SetSize(20);
      font.SetStyle({fsBold});
    });
    w.SelectFont->Click();
    EXPECT_EQ(w.TextFont.Name(), "Liberation Serif");
    EXPECT_EQ(w.TextFont.Size(), 20);
    EXPECT_TRUE(w.TextFont.Style().Contains(fsBold));
    Dialogs().ExpectFontDialog({});  // Cancel keeps the font
    w.SelectFont->Click();
    EXPECT_EQ(w.TextFont.Name(), "Liberation Serif");
  });
}

TEST_F(WizardTest, NoneBuildsTheAnimationAtOnceAndReplacesTheProject) {
  StartAndShow();
  const std::string background = Background();
  RunWizard([&](TGIFWizardForm& w) {
    w.BackGroundEdit->SetText(background);
    w.EditText->SetText("Pelisko");
    w.NextButton->Click();
    w.NextButton->Click();
    w.NextButton->Click();  // "None" builds from page 3
    EXPECT_FALSE(w.Modal()) << "a completed build closes the wizard";
  });
  // A fatal check, since the lines below dereference the image.
  ASSERT_NE(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 10);
  // Index 9 is the last of the ten frames, and its width is the background's, not the field's 150.
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(9)->Width(), 200);
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(9)->ControlExtension->QueryDelay(), 10);
  EXPECT_EQ(Rozora->Project.Image()->ReductionMethod, rdOctreeSystem);
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko: New Gif");
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), FrameCounterText(0, 10)) << "the preview shows frame 1";
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(Rozora->Project.FileName().empty());
  ASSERT_NE(GifPreview->PreviewCopy(), nullptr);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), 10);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 10);
  EXPECT_TRUE(Rozora->Effect1->Enabled());
  EXPECT_TRUE(static_cast<bool>(Rozora->Project.Image()->OnProgress)) << "the launcher gives the handlers";
}

TEST_F(WizardTest, StoppedBuildsChangeNothingAndLeaveTheButtonsUsable) {
  StartAndShow();
  struct Case {
    std::string background, count, lines;
    bool lines_effect;
    std::string message;
  };
  // Each row spoils one input and leaves the others valid, so the message can be traced to it. A
  // missing background only gives a blank sample on page 2; it is the build that refuses it.
  const Case cases[] = {
      {"/missing.gif", "10", "5", false, "Background file not found."},
      {"", "0", "5", false, "One of parameter = 0."},
      {"", "-2", "5", false, "One of parameter = 0."},
      {"", "10", "0", true, "\"Count of lines\" must be 1 or more."},
  };
  for (const Case& c : cases) {
    RunWizard([&](TGIFWizardForm& w) {
      w.BackGroundEdit->SetText(c.background.empty() ? "" : Work() + c.background);
      w.EditCount->SetText(c.count);
      w.NextButton->Click();
      w.NextButton->Click();
      // The count of lines is on the effect's own page, so this row takes one more Next. The other
      // rows build from page 3.
      if (c.lines_effect) {
        w.LinesRB->Click();
        w.NextButton->Click();
        w.EditLines->SetText(c.lines);
      }
      Dialogs().ExpectMessage(c.message, IDOK, "Error!");
      w.NextButton->Click();
      EXPECT_TRUE(w.Modal()) << c.message;
      EXPECT_TRUE(w.NextButton->Enabled()) << "a corrected input can be built";
      EXPECT_TRUE(w.CancelButton->Enabled());
      EXPECT_EQ(Screen->Cursor(), crDefault);
    });
    EXPECT_EQ(Rozora->Project.IsOpen(), false) << c.message;
  }
}

TEST_F(WizardTest, ACancelledSaveKeepsTheProject) {
  StartAndShow();
  // A changed project: made by Create, which is unsaved.
  Dialogs().ExpectModal("Create GIF", [](TForm&) { CreateGIFForm->OkButton->Click(); });
  Rozora->CreateButton->Click();
  ASSERT_EQ(Rozora->Project.IsOpen(), true);
  TGIFImage* before = Rozora->Project.Image();
  // Create leaves the project unmodified, so the change has to be marked by hand.
  Rozora->Project.MarkModified();
  const std::string status = Rozora->StatusBar->Panels(1)->Text();
  RunWizard([&](TGIFWizardForm& w) {
    w.BackGroundEdit->SetText("");
    w.NextButton->Click();
    w.NextButton->Click();
    // The two dialogs come in this order: Yes starts a save, the new project has no file name, so
    // a file is asked for, and cancelling that stops the build too.
    Dialogs().ExpectMessageDlg("Save changes?", mrYes);
    Dialogs().ExpectFileDialog("", TFileDialogKind::Save);  // the file dialog cancelled
    w.NextButton->Click();
    EXPECT_TRUE(w.Modal());
    EXPECT_TRUE(w.NextButton->Enabled());
    EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), status) << "no longer \"Creating GIF\"";
  });
  // Comparing the pointers shows that the very same image was kept, not an equal one built anew.
  EXPECT_EQ(Rozora->Project.Image(), before);
  EXPECT_EQ(Rozora->Project.IsOpen(), true);
}

// An open project that was not changed is asked about too: No replaces it,
// Cancel keeps it and the wizard.
TEST_F(WizardTest, AnOpenUnchangedProjectIsAskedAbout) {
  StartAndShow();
  for (const int answer : {mrCancel, mrNo}) {
    SCOPED_TRACE(answer);
    Dialogs().ExpectModal("Create GIF", [](TForm&) {
      // Two frames, unlike the wizard's ten, so the frame count at the end tells which project
      // survived.
      CreateGIFForm->FrameCountEdit->SetText("2");
      CreateGIFForm->OkButton->Click();
    });
    Rozora->CreateButton->Click();
    ASSERT_EQ(Rozora->Project.IsOpen(), true);
    // Guards the point of the test: the question below must come although nothing was modified.
    ASSERT_FALSE(Rozora->Project.Modified());
    ASSERT_EQ(Rozora->Project.Image()->Images->Count(), 2);
    const std::string status = Rozora->StatusBar->Panels(1)->Text();
    RunWizard([&](TGIFWizardForm& w) {
      w.BackGroundEdit->SetText("");
      w.NextButton->Click();
      w.NextButton->Click();
      Dialogs().ExpectMessageDlg("Save changes?", answer, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
      w.NextButton->Click();
      EXPECT_EQ(Dialogs().Pending(), 0u);
      // After No the build completes and closes the wizard, so these checks apply to Cancel only.
      if (answer == mrCancel) {
        EXPECT_TRUE(w.Modal()) << "Cancel keeps the wizard";
        EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), status) << "no longer \"Creating GIF\"";
      }
    });
    // The wizard's animation has its 10 frames.
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), answer == mrCancel ? 2 : 10);
    EXPECT_EQ(Rozora->Project.IsOpen(), true);
    if (answer == mrNo) {
      EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko: New Gif");
    }
  }
}

}  // namespace
}  // namespace editortest
