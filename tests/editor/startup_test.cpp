// Start-up, the first show, the stored places and the close sequence.
#include <filesystem>

#include "editor/LoadingDlg.h"
#include "editor_support.h"

namespace editortest {
namespace {

TEST_F(EditorTest, TheWindowsAreMadeInTheProgramsOrder) {
  Start();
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
  EXPECT_EQ(Rozora->ProjectOpen, 0);
  EXPECT_EQ(Rozora->ProjectImage, nullptr);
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

TEST_F(EditorTest, TheStartUpChoiceFollowsItsSetting) {
  Start();
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) {
    OpenWizForm->ShowNextTime->SetChecked(false);
    OpenWizForm->Close();  // the close box
  });
  Rozora->Show();
  EXPECT_EQ(StoredSetting("ShowOpenWiz"), "0");
  Finish();
  Start();
  Rozora->Show();  // no dialog expected
  EXPECT_FALSE(OpenWizForm->ShowNextTime->Checked());
}

TEST_F(EditorTest, StoredPlacesAreRestoredAndKeptOnTheScreen) {
  struct Case {
    Integer left, top, width, height;
    Integer expectLeft, expectTop, expectWidth, expectHeight;
  };
  for (const Case& c : {Case{50, 60, 700, 500, 50, 60, 700, 500}, Case{3000, 2000, 700, 500, 1220, 580, 700, 500},
                        Case{-400, -300, 5000, 4000, 0, 0, 1920, 1080}}) {
    Setting("Left", IntToStr(c.left));
    Setting("Top", IntToStr(c.top));
    Setting("Width", IntToStr(c.width));
    Setting("Heigth", IntToStr(c.height));
    Setting("TB1Left", "20");
    Setting("TB3Top", "2");
    Setting("TB3Left", "500");
    Setting("PreviewLeft", "30");
    Setting("PreviewWidth", "320");
    Setting("ShowOpenWiz", "0");
    StartAndShow({}, false);
    EXPECT_EQ(Rozora->Left(), c.expectLeft);
    EXPECT_EQ(Rozora->Top(), c.expectTop);
    EXPECT_EQ(Rozora->Width(), c.expectWidth);
    EXPECT_EQ(Rozora->Height(), c.expectHeight);
    EXPECT_EQ(Rozora->ToolBar1->Left(), 20);
    EXPECT_EQ(Rozora->ToolBar3->Left(), 500);
    EXPECT_EQ(Rozora->ToolBar3->Top(), 2);
    EXPECT_EQ(GifPreview->Left(), 30);
    EXPECT_EQ(GifPreview->Width(), 320);
    Finish();
  }
}

TEST_F(EditorTest, ClosingWritesThePlacesAndAMaximisedWindowKeepsItsNormalPlace) {
  StartAndShow();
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
  EXPECT_EQ(StoredSetting("TB2Left"), "400");
  EXPECT_EQ(StoredSetting("TB2Top"), "2");
  EXPECT_EQ(StoredSetting("PreviewLeft"), "10");
  EXPECT_EQ(StoredSetting("PreviewHeight"), "250");
  Finish();

  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->CloseBtn->Click(); });
  Start();
  Rozora->Show();
  Rozora->SetWindowState(wsMaximized);
  GifPreview->SetWindowState(wsMinimized);
  Rozora->Close();
  EXPECT_EQ(StoredSetting("WinState"), "2");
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

TEST_F(EditorTest, ClosingWithoutAProjectAsksNothing) {
  StartAndShow();
  Rozora->CloseButton->Click();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(std::filesystem::exists(Work() + "/File.dat"));
}

TEST_F(EditorTest, ClosingWithAProjectAsksSaveChanges) {
  struct Case {
    const char* name;
    int answer;
    const char* saveAs;  // the save dialog's answer after Yes ("" cancels)
    bool closes;
  };
  for (const Case& c : {Case{"cancel", mrCancel, nullptr, false}, Case{"no", mrNo, nullptr, true},
                        Case{"yes, name cancelled", mrYes, "", true},
                        Case{"yes, save fails", mrYes, "/nonexistent/x.gif", false}}) {
    SCOPED_TRACE(c.name);
    StartAndShow();
    Rozora->ProjectImage = std::make_unique<TGIFImage>();
    Rozora->ProjectOpen = 1;
    Dialogs().ExpectMessageDlg("Save changes?", c.answer, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (c.saveAs) Dialogs().ExpectFileDialog(c.saveAs, TFileDialogKind::Save);
    if (c.saveAs && *c.saveAs) Dialogs().ExpectMessage("", IDOK);  // the save's error
    Rozora->Close();
    EXPECT_EQ(Application->Terminated(), c.closes);
    EXPECT_EQ(Rozora->ProjectOpen, c.closes ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists(Work() + "/File.dat"), c.closes) << "nothing is written while it stays open";
    EXPECT_EQ(StoredSetting("Width") != "<none>", c.closes);
    Finish();
    std::filesystem::remove(Work() + "/File.dat");
    std::filesystem::remove_all(Home() + "/.config");
  }
}

TEST_F(EditorTest, ClosingGoesOnWhenNothingCanBeWritten) {
  StartAndShow();
  // A folder where File.dat should go, and a file where the settings' folder should be.
  std::filesystem::create_directories(Work() + "/File.dat/x");
  std::filesystem::remove_all(Home() + "/.config/Pelisko");
  WriteFile(Home() + "/.config/Pelisko", "");
  Dialogs().ExpectMessage("", IDOK);
  Dialogs().ExpectMessage("", IDOK);
  Rozora->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Rozora->ProjectOpen, 0);
}

TEST_F(EditorTest, ACommandLineFileThatCannotBeOpenedIsReportedAndTheShowGoesOn) {
  WriteFile(Work() + "/File.dat", "/tmp/one.gif\r\n");
  Setting("Left", "10");
  Dialogs().ExpectMessage("", IDOK);
  StartAndShow({Work() + "/broken.gif"});
  // The failed file joined the list when the open closed the project, then
  // the list was read.
  ASSERT_EQ(Rozora->Lastprojects1->Count(), 2);
  EXPECT_EQ(Rozora->Lastprojects1->Items(0)->Data, Work() + "/broken.gif");
  EXPECT_EQ(Rozora->Lastprojects1->Items(1)->Data, "/tmp/one.gif");
  EXPECT_EQ(Rozora->Left(), 10);
  // Nothing is open that Save could write over the file that failed.
  EXPECT_EQ(Rozora->ProjectOpen, 0);
  EXPECT_EQ(Rozora->ProjectImage, nullptr);
  EXPECT_FALSE(Rozora->SaveButton->Enabled());
  EXPECT_FALSE(Rozora->Save1->Enabled());
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
}

}  // namespace
}  // namespace editortest
