// Start-up, the first show, the stored places and the close sequence.
#include <filesystem>

#include "editor/LoadingDlg.h"
#include "editor_support.h"

namespace editortest {
namespace {

// Looks at the state between creation and the first show: only Start() runs here, so the caption
// is still the plain one that the next test finds changed after the show.
TEST_F(EditorTest, TheWindowsAreMadeInTheProgramsOrder) {
  ASSERT_EQ(DefaultDrawFlags, 0x060F) << "the library's own default";
  Start();
  // The two values differ in the single bit 0x0040 (0x060F | 0x0040 = 0x064F), so the other flags
  // must come through the start unchanged.
  EXPECT_EQ(DefaultDrawFlags, 0x064F) << "images made from now on paint straight onto their target";
  EXPECT_EQ(LoadForm, nullptr) << "the splash window is freed before the loop";
  EXPECT_EQ(Application->Title(), "Pelisko Pro");
  ASSERT_NE(Rozora, nullptr);
  EXPECT_EQ(Application->MainForm(), Rozora);
  EXPECT_EQ(Rozora->FormStyle(), fsMDIForm);
  ASSERT_NE(GifPreview, nullptr);
  EXPECT_EQ(GifPreview->FormStyle(), fsMDIChild);
  EXPECT_TRUE(GifPreview->Visible());
  EXPECT_EQ(Rozora->ActiveMDIChild(), GifPreview);
  EXPECT_EQ(Rozora->Caption(), "Pelisko Pro");
  // The element type is spelled out so that each pointer converts to TForm*; a bare braced list
  // would need pointers of one and the same type.
  for (TForm* dialog : std::initializer_list<TForm*>{CreateGIFForm, OpenWizForm, SaveJPEGForm}) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Visible());
  }
  EXPECT_EQ(Rozora->StartDir, Work());
  EXPECT_FALSE(Rozora->CutButton->Enabled()) << "the drawing tools are off from the creation";
}

TEST_F(EditorTest, TheFirstShowWithoutStoredSettingsTakesTheDefaults) {
  StartAndShow();
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
  EXPECT_EQ(Rozora->Project.IsOpen(), false);
  EXPECT_EQ(Rozora->Project.Image(), nullptr);
  EXPECT_FALSE(Rozora->SaveButton->Enabled());
  EXPECT_EQ(Rozora->Lastprojects1->Count(), 0);
  EXPECT_EQ(Rozora->Width(), 600);
  EXPECT_EQ(Rozora->Height(), 400);
  EXPECT_EQ(Rozora->Left(), 600);
  EXPECT_EQ(Rozora->Top(), 400);
  EXPECT_EQ(Rozora->WindowState(), wsNormal);
  EXPECT_EQ(std::make_pair(Rozora->ToolBar1->Left(), Rozora->ToolBar1->Top()), std::make_pair(12, 2));
  EXPECT_EQ(std::make_pair(Rozora->ToolBar4->Left(), Rozora->ToolBar4->Top()), std::make_pair(360, 2));
  EXPECT_EQ(std::make_pair(Rozora->ToolBar3->Left(), Rozora->ToolBar3->Top()), std::make_pair(12, 28));
  EXPECT_EQ(GifPreview->Left(), 100);
  EXPECT_EQ(GifPreview->Top(), 100);
  EXPECT_EQ(GifPreview->Width(), 290) << "the stored 200 gives way to the minimum width 290";
  EXPECT_EQ(GifPreview->Height(), 200);
  EXPECT_EQ(StoredSetting("ShowOpenWiz"), "1");
}

TEST_F(EditorTest, TheLoadBudgetFollowsItsSetting) {
  // Zero puts the limit back to the library's own value, which is read here, before any start, as
  // the yardstick for the unusable settings below.
  SetMaxLoadedPixels(0);
  const Int64 fallback = MaxLoadedPixels();
  Setting("LoadBudgetMegapixels", "300");
  Start();
  // The setting counts in millions: 300 gives 300000000 pixels, and the unfilled limit is a
  // sixteenth of that, 18750000.
  EXPECT_EQ(MaxLoadedPixels(), Int64(300000000)) << "what one opened file may hold";
  EXPECT_EQ(MaxUnfilledPixels(), Int64(300000000) / 16);
  Finish();
  // Empty, zero, negative and non-numeric text are all unusable. These runs follow the one with
  // 300, so they also show that its 300000000 does not carry over into a later start.
  for (const char* value : {"", "0", "-5", "many"}) {
    Setting("LoadBudgetMegapixels", value);
    Start();
    EXPECT_EQ(MaxLoadedPixels(), fallback) << "\"" << value << "\" keeps the library's default";
    Finish();
  }
}

TEST_F(EditorTest, TheStartUpChoiceFollowsItsSetting) {
  Start();
  // The answer has to be queued before Show(), because the modal dialog opens inside that call and
  // the call returns only once the dialog is closed.
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) {
    OpenWizForm->ShowNextTime->SetChecked(false);
    OpenWizForm->Close();  // the close box
  });
  Rozora->Show();
  // Read before Finish(), so the choice must already be stored when the dialog has closed, not
  // only when the program ends.
  EXPECT_EQ(StoredSetting("ShowOpenWiz"), "0");
  Finish();
  Start();
  Rozora->Show();  // no dialog expected
  EXPECT_FALSE(OpenWizForm->ShowNextTime->Checked());
}

TEST_F(EditorTest, StoredPlacesAreRestoredAndKeptOnTheScreen) {
  // kFar in an expected place: flush with the far edge of what holds the
  // window (the screen, the control bar's rows, the MDI client area); as an
  // expected size, the whole of it.
  constexpr Integer kFar = -99999;
  struct Place {
    Integer left, top, width, height;
  };
  struct Case {
    const char* name;
    Integer winState;
    Place main, mainWant;
    Integer tb1Left, tb1LeftWant;
    Integer tb3Left, tb3Top, tb3LeftWant, tb3TopWant;
    Place preview, previewWant;
  };
  // The screen is 1920 x 1080, so a 700 x 500 window stored at (3000, 2000) is pulled back to 1920
  // - 700 = 1220 and 1080 - 500 = 580. One of 5000 x 4000 is cut to the screen and put at 0, 0. In
  // the maximised case the bar at 1500 fits only if it is measured against the maximised width,
  // not the stored 700.
  const Case cases[] = {
      {"inside", 0, {50, 60, 700, 500}, {50, 60, 700, 500}, 20, 20, 500, 2, 500, 2,
       {30, 40, 320, 250}, {30, 40, 320, 250}},
      {"beyond the far edges", 0, {3000, 2000, 700, 500}, {1220, 580, 700, 500}, 9000, kFar, 500, 300, 500, kFar,
       {5000, 4000, 320, 250}, {kFar, kFar, 320, 250}},
      {"before the near edges and too large", 0, {-400, -300, 5000, 4000}, {0, 0, 1920, 1080}, -30, 0, -5, -5, 0, 0,
       {-50, -60, 4000, 3000}, {0, 0, kFar, kFar}},
      // The bars and the preview are kept inside the room of the maximised window.
      {"maximised", 2, {50, 60, 700, 500}, {0, 0, 1920, 1080}, 1500, 1500, 12, 28, 12, 28,
       {1200, 700, 320, 250}, {1200, 700, 320, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes all its input fields again, so no place left by the case before it can
    // decide the result.
    Setting("WinState", IntToStr(c.winState));
    Setting("Left", IntToStr(c.main.left));
    Setting("Top", IntToStr(c.main.top));
    Setting("Width", IntToStr(c.main.width));
    // The key must match the program's letter for letter; the closing test reads the same spelling
    // back.
    Setting("Heigth", IntToStr(c.main.height));
    Setting("TB1Left", IntToStr(c.tb1Left));
    Setting("TB3Left", IntToStr(c.tb3Left));
    Setting("TB3Top", IntToStr(c.tb3Top));
    Setting("PreviewLeft", IntToStr(c.preview.left));
    Setting("PreviewTop", IntToStr(c.preview.top));
    Setting("PreviewWidth", IntToStr(c.preview.width));
    Setting("PreviewHeight", IntToStr(c.preview.height));
    // With 0 stored the show opens no start-up dialog, which would otherwise wait for an answer.
    Setting("ShowOpenWiz", "0");
    StartAndShow({}, false);
    Application->ProcessMessages();  // the client area's scroll bars follow the preview
    // Swaps the marker for the edge or size measured in the running window; every other expected
    // value is compared as it stands.
    const auto want = [](Integer expected, Integer far) { return expected == kFar ? far : expected; };
    EXPECT_EQ(Rozora->Left(), c.mainWant.left);
    EXPECT_EQ(Rozora->Top(), c.mainWant.top);
    EXPECT_EQ(Rozora->Width(), c.mainWant.width);
    EXPECT_EQ(Rozora->Height(), c.mainWant.height);
    TToolBar* bar1 = Rozora->ToolBar1;
    TToolBar* bar3 = Rozora->ToolBar3;
    EXPECT_EQ(bar1->Left(), want(c.tb1LeftWant, Rozora->ControlBar1->Width() - bar1->Width()));
    EXPECT_EQ(bar3->Left(), c.tb3LeftWant);
    // As far down as the third of the three rows.
    EXPECT_EQ(bar3->Top(), want(c.tb3TopWant, 2 * (bar3->Height() + 2) + 2));
    // Measured only after the messages were processed, since scroll bars that come or go change
    // the room that the far edges are counted from.
    const Integer clientWidth = Rozora->MDIClientWidth(), clientHeight = Rozora->MDIClientHeight();
    EXPECT_EQ(GifPreview->Width(), want(c.previewWant.width, clientWidth));
    EXPECT_EQ(GifPreview->Height(), want(c.previewWant.height, clientHeight));
    EXPECT_EQ(GifPreview->Left(), want(c.previewWant.left, clientWidth - GifPreview->Width()));
    EXPECT_EQ(GifPreview->Top(), want(c.previewWant.top, clientHeight - GifPreview->Height()));
    Finish();
  }
}

// Three runs share one set of stored settings: the first writes a normal place, the second closes
// maximised, and the third must start maximised and still know the normal width.
TEST_F(EditorTest, ClosingWritesThePlacesAndAMaximisedWindowKeepsItsNormalPlace) {
  StartAndShow();
  // None of these numbers is a default, so finding them stored proves that closing wrote the
  // actual places.
  Rozora->SetBounds(100, 110, 800, 600);
  Rozora->ToolBar4->SetLeft(400);
  GifPreview->SetBounds(10, 20, 300, 250);
  Rozora->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(StoredSetting("Left"), "100");
  EXPECT_EQ(StoredSetting("Top"), "110");
  EXPECT_EQ(StoredSetting("Width"), "800");
  EXPECT_EQ(StoredSetting("Heigth"), "600");
  EXPECT_EQ(StoredSetting("WinState"), "0");
  // ToolBar4 is stored under the TB2 keys; its top of 2 is the untouched default.
  EXPECT_EQ(StoredSetting("TB2Left"), "400");
  EXPECT_EQ(StoredSetting("TB2Top"), "2");
  EXPECT_EQ(StoredSetting("PreviewLeft"), "10");
  EXPECT_EQ(StoredSetting("PreviewHeight"), "250");
  Finish();

  // The first run left the start-up choice switched on, so each further show needs its dialog
  // answered.
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->CloseBtn->Click(); });
  Start();
  Rozora->Show();
  Rozora->SetWindowState(wsMaximized);
  GifPreview->SetWindowState(wsMinimized);
  Rozora->Close();
  EXPECT_EQ(StoredSetting("WinState"), "2");
  // The width of 800 and left of 100 are the normal place from the first run, not the maximised
  // 1920 and 0; the minimised preview likewise keeps its 10.
  EXPECT_EQ(StoredSetting("Width"), "800");
  EXPECT_EQ(StoredSetting("Left"), "100");
  EXPECT_EQ(StoredSetting("PreviewLeft"), "10");
  Finish();

  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->CloseBtn->Click(); });
  Start();
  Rozora->Show();
  EXPECT_EQ(Rozora->WindowState(), wsMaximized);
  Rozora->SetWindowState(wsNormal);
  EXPECT_EQ(Rozora->Width(), 800);
}

// No answer is queued for any dialog, so a question on closing would be unexpected here.
TEST_F(EditorTest, ClosingWithoutAProjectAsksNothing) {
  StartAndShow();
  Rozora->CloseButton->Click();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(std::filesystem::exists(UserRecentFile()));
}

TEST_F(EditorTest, ClosingWithAProjectAsksSaveChanges) {
  struct Case {
    const char* name;
    int answer;
    const char* saveAs;  // the save dialog's answer after Yes ("" cancels)
    bool closes;
  };
  // A null saveAs means that no save dialog is due, an empty one that it appears and is cancelled,
  // and a path that it is accepted. The path lies in a folder that does not exist, so that save
  // fails and the window must stay open.
  for (const Case& c : {Case{"cancel", mrCancel, nullptr, false}, Case{"no", mrNo, nullptr, true},
                        Case{"yes, name cancelled", mrYes, "", true},
                        Case{"yes, save fails", mrYes, "/nonexistent/x.gif", false}}) {
    SCOPED_TRACE(c.name);
    StartAndShow();
    // The project gets no file name, which is why answering Yes leads to the save dialog.
    Rozora->Project.Replace(std::make_unique<TGIFImage>(), "");
    Dialogs().ExpectMessageDlg("Save changes?", c.answer, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (c.saveAs) Dialogs().ExpectFileDialog(c.saveAs, TFileDialogKind::Save);
    if (c.saveAs && *c.saveAs) Dialogs().ExpectMessage("", IDOK);  // the save's error
    Rozora->Close();
    EXPECT_EQ(Application->Terminated(), c.closes);
    EXPECT_EQ(Rozora->Project.IsOpen(), !c.closes);
    EXPECT_EQ(std::filesystem::exists(UserRecentFile()), c.closes) << "nothing is written while it stays open";
    EXPECT_EQ(StoredSetting("Width") != "<none>", c.closes);
    Finish();
    // Clears what a closing case wrote; otherwise the next case would find the recent file and the
    // width already there.
    std::filesystem::remove_all(Home() + "/.config");
  }
}

TEST_F(EditorTest, ClosingGoesOnWhenNothingCanBeWritten) {
  StartAndShow();
  // A file where the folder of the settings and the recent list should be.
  std::filesystem::remove_all(Home() + "/.config/Pelisko");
  // A plain file under the folder's name keeps anything from being created inside it. Two messages
  // are expected, and neither may stop the close or leave the project open.
  WriteFile(Home() + "/.config/Pelisko", "");
  Dialogs().ExpectMessage("", IDOK);
  Dialogs().ExpectMessage("", IDOK);
  Rozora->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Rozora->Project.IsOpen(), false);
}

TEST_F(EditorTest, ACommandLineFileThatCannotBeOpenedIsReportedAndTheShowGoesOn) {
  // The list holds one line ending in CR LF; it must give exactly one entry, without the line end.
  WriteFile(Work() + "/File.dat", "/tmp/one.gif\r\n");
  Setting("Left", "10");
  Dialogs().ExpectMessage("", IDOK);
  StartAndShow({Work() + "/broken.gif"});
  // The list was read; the file that failed never became the project's.
  ASSERT_EQ(Rozora->Lastprojects1->Count(), 1);
  EXPECT_EQ(Rozora->RecentProjects.at(0), "/tmp/one.gif");
  // The default left is 600, so 10 shows that the stored places were still applied although the
  // file could not be opened.
  EXPECT_EQ(Rozora->Left(), 10);
  // Nothing is open that Save could write over the file that failed.
  EXPECT_EQ(Rozora->Project.IsOpen(), false);
  EXPECT_EQ(Rozora->Project.Image(), nullptr);
  EXPECT_FALSE(Rozora->SaveButton->Enabled());
  EXPECT_FALSE(Rozora->Save1->Enabled());
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
}

}  // namespace
}  // namespace editortest
