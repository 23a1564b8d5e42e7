// The preview's play options and the editor's small dialogs.
#include "editor_support.h"

namespace editortest {
namespace {

TEST_F(EditorTest, PlayOptionsGiveTheDrawingFlags) {
  Start();
  struct Case {
    const char* name;
    std::function<void()> set;
    Word flags;
  };
  const Case cases[] = {
      {"defaults, stopped", [] {}, 0x065A},
      {"defaults, running", [] { GifPreview->RunGif->SetDown(true); }, 0x065E},
      {"buffered alone stays unbuffered", [] { GifPreview->CBBuffered->SetChecked(true); }, 0x065A},
      {"threaded and buffered", [] {
         GifPreview->CBThreaded->SetChecked(true);
         GifPreview->CBBuffered->SetChecked(true);
       }, 0x061B},
      {"threaded alone", [] { GifPreview->CBThreaded->SetChecked(true); }, 0x065B},
      {"all off, tile", [] {
         for (TCheckBox* b : {GifPreview->CBLoop, GifPreview->CBTransparent, GifPreview->CBDither,
                              GifPreview->CBAutoDither})
           b->SetChecked(false);
         GifPreview->CBTile->SetChecked(true);
       }, 0x0148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TCheckBox* b : {GifPreview->CBLoop, GifPreview->CBTransparent, GifPreview->CBDither, GifPreview->CBAutoDither})
      b->SetChecked(true);
    for (TCheckBox* b : {GifPreview->CBThreaded, GifPreview->CBBuffered, GifPreview->CBStretch, GifPreview->CBTile})
      b->SetChecked(false);
    GifPreview->StopGif->SetDown(true);
    GifPreview->RunGif->SetDown(false);
    c.set();
    EXPECT_EQ(GifPreview->PlayOptionFlags(), c.flags);
  }
}

TEST_F(EditorTest, ThePreviewStartsWithItsDesignValues) {
  StartAndShow();
  EXPECT_EQ(GifPreview->Caption(), "Preview");
  EXPECT_EQ(GifPreview->SpeedEdit->Value(), 100);
  EXPECT_EQ(GifPreview->CurrentFrame, 0);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 0);
  EXPECT_FALSE(GifPreview->RunGif->Down());
  EXPECT_FALSE(GifPreview->StopGif->Down());
  EXPECT_EQ(GifPreview->PageControl1->Pages(0)->Caption(), "Frame");
  EXPECT_EQ(GifPreview->PageControl1->Pages(1)->Caption(), "Play Option");
  GifPreview->SpeedEdit->SetValue(2000);
  EXPECT_EQ(GifPreview->SpeedEdit->Value(), 1000) << "the speed box keeps within what the painter plays";
  GifPreview->RunGif->Click();
  EXPECT_FALSE(GifPreview->RunGif->Down()) << "disabled until a project is open";
  GifPreview->EnableCommands(true);
  GifPreview->RunGif->Click();
  EXPECT_TRUE(GifPreview->RunGif->Down());
  GifPreview->StopGif->Click();
  EXPECT_TRUE(GifPreview->StopGif->Down());
  EXPECT_FALSE(GifPreview->RunGif->Down()) << "Run and Stop are one group";
}

TEST_F(EditorTest, TheCreateDialogChecksOnlyOk) {
  Start();
  struct Case {
    const char* count;
    TButton* TCreateGIFForm::*button;
    const char* message;  // the close check's message, or none
    int result;
  };
  const Case cases[] = {
      {"0", &TCreateGIFForm::CancelButton, nullptr, mrCancel},
      {"abc", &TCreateGIFForm::CancelButton, nullptr, mrCancel},
      {"3", &TCreateGIFForm::OkButton, nullptr, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Dialogs().ExpectModal("Create GIF", [&](TForm&) {
      CreateGIFForm->FrameCountEdit->SetText(c.count);
      (CreateGIFForm->*c.button)->Click();
    });
    EXPECT_EQ(CreateGIFForm->ShowModal(), c.result);
  }
  // OK with a count below 1, or no integer, keeps the dialog open.
  Dialogs().ExpectModal("Create GIF", [&](TForm&) {
    CreateGIFForm->FrameCountEdit->SetText("0");
    Dialogs().ExpectMessage("Frame count<1.", IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
    CreateGIFForm->OkButton->Click();
    EXPECT_TRUE(CreateGIFForm->Modal());
    CreateGIFForm->FrameCountEdit->SetText("x");
    Dialogs().ExpectMessage("", IDOK);
    CreateGIFForm->OkButton->Click();
    EXPECT_TRUE(CreateGIFForm->Modal());
    CreateGIFForm->Close();  // the close box is Cancel
  });
  EXPECT_EQ(CreateGIFForm->ShowModal(), mrCancel);
  EXPECT_EQ(CreateGIFForm->FrameCountEdit->Text(), "x") << "the dialog keeps its values";
}

TEST_F(EditorTest, TheJpegDialogShowsTheSlidersQuality) {
  Start();
  EXPECT_EQ(SaveJPEGForm->CompQualLabel->Caption(), "50");
  Dialogs().ExpectModal("JPEG option", [](TForm&) {
    SaveJPEGForm->CompressQual->SetPosition(85);
    SaveJPEGForm->Grayscale->Click();
    SaveJPEGForm->OkButton->Click();
  });
  EXPECT_EQ(SaveJPEGForm->ShowModal(), mrOk);
  EXPECT_EQ(SaveJPEGForm->CompQualLabel->Caption(), "85");
  EXPECT_TRUE(SaveJPEGForm->Grayscale->Checked());
  EXPECT_FALSE(SaveJPEGForm->Smoothing->Checked());
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorTest, CreateRefusesAZeroParameterAndChangesNothing) {
  StartAndShow();
  Rozora->Project.SetFileName("/p/kept.gif");
  for (const char* field : {"count", "width", "height"}) {
    SCOPED_TRACE(field);
    Dialogs().ExpectModal("Create GIF", [&](TForm&) {
      CreateGIFForm->FrameCountEdit->SetText(std::string(field) == "count" ? "-0" : "3");
      CreateGIFForm->FrameWidthEdit->SetText(std::string(field) == "width" ? "0" : "20");
      CreateGIFForm->FrameHeightEdit->SetText(std::string(field) == "height" ? "zz" : "10");
      if (std::string(field) == "count") {
        // A count below 1 is refused by the dialog itself.
        Dialogs().ExpectMessage("Frame count<1.", IDOK);
        CreateGIFForm->OkButton->Click();
        CreateGIFForm->CancelButton->Click();
        return;
      }
      CreateGIFForm->OkButton->Click();
    });
    if (std::string(field) != "count")
      Dialogs().ExpectMessage("One of parameter = 0.", IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
    Rozora->CreateButton->Click();
    EXPECT_EQ(Rozora->Project.FileName(), "/p/kept.gif");
    EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
}

TEST_F(EditorTest, TheStartUpChoiceRunsItsCommandWhileOpen) {
  Start();
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) {
    EXPECT_TRUE(OpenWizForm->Modal());
    OpenWizForm->NewBtn->Click();
  });
  Dialogs().ExpectModal("Create GIF", [](TForm&) {
    EXPECT_TRUE(OpenWizForm->Modal()) << "the choice dialog is still open";
    CreateGIFForm->CancelButton->Click();
  });
  Rozora->Show();
  EXPECT_FALSE(OpenWizForm->Modal());
  EXPECT_EQ(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(StoredSetting("ShowOpenWiz"), "1");
}

TEST_F(EditorTest, OpenAndSaveAsAskForANameAndCancelChangesNothing) {
  StartAndShow();
  Rozora->EnableProjectCommands(true);
  Dialogs().ExpectFileDialog("", TFileDialogKind::Open);
  Rozora->OpenButton->Click();
  EXPECT_TRUE(GifPreview->StopGif->Down());
  EXPECT_EQ(Dialogs().History().back().Request.Filter, Rozora->OpenGifDialog->Filter);
  Dialogs().ExpectFileDialog("", TFileDialogKind::Save);
  Rozora->Saveas1->Click();
  EXPECT_EQ(Rozora->Project.FileName(), "");
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
  EXPECT_EQ(Dialogs().History().back().Request.DefaultExt, "gif");
}

}  // namespace
}  // namespace editortest
