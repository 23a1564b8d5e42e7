// The preview's play options and the editor's small dialogs.
#include <QAbstractButton>
#include <QPushButton>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "editor/ExchangePlace.h"
#include "editor/FallWallDlg.h"
#include "editor/LinesDlg.h"
#include "editor/MoveApart.h"
#include "editor/MoveFrameDlg.h"
#include "editor/RainDFlg.h"
#include "editor/WizardMain.h"
#include "editor_support.h"
#include "frame_editor_support.h"

namespace editortest {
namespace {

// Each case starts from the same set of check boxes and buttons, changes a few of them through its
// lambda, and compares the whole flag word that PlayOptionFlags works out from the controls.
TEST_F(EditorTest, PlayOptionsGiveTheDrawingFlags) {
  Start();
  struct Case {
    const char* name;
    std::function<void()> set;
    Word flags;
  };
  // The words are best read as differences from 0x065A. Pressing RunGif adds 0x0004 and gives
  // 0x065E; CBThreaded adds 0x0001 and gives 0x065B. CBBuffered clears 0x0040, but only together
  // with CBThreaded: 0x065B becomes 0x061B, while alone it leaves 0x065A as it was. The tile case
  // loses 0x0612 and gains 0x0100, which gives 0x0148.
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
    // GifPreview is one form shared by the whole loop, so what a case sets would leak into the
    // next without this reset.
    for (TCheckBox* b : {GifPreview->CBLoop, GifPreview->CBTransparent, GifPreview->CBDither, GifPreview->CBAutoDither})
      b->SetChecked(true);
    for (TCheckBox* b : {GifPreview->CBThreaded, GifPreview->CBBuffered, GifPreview->CBStretch, GifPreview->CBTile})
      b->SetChecked(false);
    // The buttons carry over as well: after "defaults, running" RunGif would still be down and add
    // its 0x0004 to the later cases.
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
  // Run and Stop form a group that may have neither button down, which is how the window opens.
  EXPECT_FALSE(GifPreview->RunGif->Down());
  EXPECT_FALSE(GifPreview->StopGif->Down());
  EXPECT_EQ(GifPreview->PageControl1->Pages(0)->Caption(), "Frame");
  EXPECT_EQ(GifPreview->PageControl1->Pages(1)->Caption(), "Play Option");
  GifPreview->SpeedEdit->SetValue(2000);
  EXPECT_EQ(GifPreview->SpeedEdit->Value(), 1000) << "the speed box keeps within what the painter plays";
  GifPreview->RunGif->Click();
  EXPECT_FALSE(GifPreview->RunGif->Down()) << "disabled until a project is open";
  // No project is opened here, so the commands are enabled by hand; the same click on RunGif that
  // did nothing above now presses it.
  GifPreview->EnableCommands(true);
  GifPreview->RunGif->Click();
  EXPECT_TRUE(GifPreview->RunGif->Down());
  GifPreview->StopGif->Click();
  EXPECT_TRUE(GifPreview->StopGif->Down());
  EXPECT_FALSE(GifPreview->RunGif->Down()) << "Run and Stop are one group";
}

// The count is checked when the dialog closes through OK. Cancel has to get out with "0" or "abc"
// in the field and no message, or the user could not leave without first typing a valid number.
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
    // ShowModal does not return until the dialog closes, so the steps that fill it in and press
    // the button are queued beforehand and run while it is open.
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
    // The form still being modal shows that the refused OK did not close it, so the same run can
    // go on with the next bad value.
    EXPECT_TRUE(CreateGIFForm->Modal());
    CreateGIFForm->FrameCountEdit->SetText("x");
    Dialogs().ExpectMessage("", IDOK);
    CreateGIFForm->OkButton->Click();
    EXPECT_TRUE(CreateGIFForm->Modal());
    CreateGIFForm->Close();  // the close box is Cancel
  });
  EXPECT_EQ(CreateGIFForm->ShowModal(), mrCancel);
  // The form object outlives ShowModal, and closing it by Cancel does not put back the earlier
  // text.
  EXPECT_EQ(CreateGIFForm->FrameCountEdit->Text(), "x") << "the dialog keeps its values";
}

// The label starts at 50 and must follow the slider to 85 without further help. Grayscale is
// switched by a click, and Smoothing, which is not touched, must stay off.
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

// Each round spoils one field and leaves the others at 3, 20 and 10, so the refusal can come from
// that field alone. The count is stopped inside the dialog; width and height pass its OK and are
// refused by the command after the dialog has closed.
TEST_F(EditorTest, CreateRefusesAZeroParameterAndChangesNothing) {
  StartAndShow();
  // The name is set without an image behind it, as a mark: a command that went on to create a
  // project would replace it.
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
        // OK leaves the dialog open here, so Cancel has to follow or the modal run would not end.
        CreateGIFForm->OkButton->Click();
        CreateGIFForm->CancelButton->Click();
        return;
      }
      CreateGIFForm->OkButton->Click();
    });
    // This message comes after the dialog is gone, so it is queued behind it and not inside its
    // lambda. A height of "zz" must end in the same message as a width of "0".
    if (std::string(field) != "count")
      Dialogs().ExpectMessage("One of parameter = 0.", IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
    Rozora->CreateButton->Click();
    EXPECT_EQ(Rozora->Project.FileName(), "/p/kept.gif");
    EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
    // The refusal must not leave another cursor standing on the screen.
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
}

TEST_F(EditorTest, TheStartUpChoiceRunsItsCommandWhileOpen) {
  // Plain Start, because StartAndShow can answer the choice dialog itself with CloseBtn, and this
  // test wants to press NewBtn.
  Start();
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) {
    EXPECT_TRUE(OpenWizForm->Modal());
    OpenWizForm->NewBtn->Click();
  });
  // Queued second because it opens second: the click on NewBtn runs the create command, whose
  // dialog is nested inside the choice dialog's modal run.
  Dialogs().ExpectModal("Create GIF", [](TForm&) {
    EXPECT_TRUE(OpenWizForm->Modal()) << "the choice dialog is still open";
    CreateGIFForm->CancelButton->Click();
  });
  // Showing the main window opens the choice dialog, so both dialogs have come and gone when Show
  // returns.
  Rozora->Show();
  EXPECT_FALSE(OpenWizForm->Modal());
  EXPECT_EQ(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(StoredSetting("ShowOpenWiz"), "1");
}

// "Open exist project" runs Open, "GIF Wizard" the wizard, each while the
// choice dialog is open.
TEST_F(EditorTest, TheStartUpChoicesOpenAndWizardRunTheirCommands) {
  Start();
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->OpenBtn->Click(); });
  Dialogs().ExpectFileDialog("", TFileDialogKind::Open);
  Rozora->Show();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  // The file dialog must have been asked for with OpenGifDialog's own filter, which ties the
  // request to the Open command.
  EXPECT_EQ(Dialogs().History().back().Request.Filter, Rozora->OpenGifDialog->Filter);
  EXPECT_FALSE(OpenWizForm->Modal());
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->WizBtn->Click(); });
  Dialogs().ExpectModal("Tavrel GIF Wizard", [](TForm& wizard) {
    EXPECT_TRUE(OpenWizForm->Modal()) << "the choice dialog is still open";
    static_cast<TGIFWizardForm&>(wizard).CancelButton->Click();
  });
  // The main window is already showing, so the second choice is made by opening the dialog
  // directly.
  OpenWizForm->ShowModal();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_FALSE(OpenWizForm->Modal());
  EXPECT_EQ(GIFWizardForm, nullptr) << "the wizard ran and was freed";
  EXPECT_EQ(Rozora->Project.Image(), nullptr);
}

TEST_F(EditorTest, OpenAndSaveAsAskForANameAndCancelChangesNothing) {
  StartAndShow();
  // Without a project the commands that need one are enabled by hand, so that the click on Saveas1
  // further down reaches its command.
  Rozora->EnableProjectCommands(true);
  Dialogs().ExpectFileDialog("", TFileDialogKind::Open);
  Rozora->OpenButton->Click();
  // Open presses Stop even when no file is chosen in the end.
  EXPECT_TRUE(GifPreview->StopGif->Down());
  EXPECT_EQ(Dialogs().History().back().Request.Filter, Rozora->OpenGifDialog->Filter);
  Dialogs().ExpectFileDialog("", TFileDialogKind::Save);
  Rozora->Saveas1->Click();
  EXPECT_EQ(Rozora->Project.FileName(), "");
  EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro");
  EXPECT_EQ(Dialogs().History().back().Request.DefaultExt, "gif");
}

// The texts of a window's labels, check boxes, radio buttons and buttons
// that do not show whole at its size: wider (or, wrapped, higher) than the
// control, or reaching out of the control's parent.
void CollectCutTexts(TWinControl& parent, std::vector<std::string>& cut) {
  // Controls are measured against the client area of their direct parent, not against the whole
  // window.
  const QWidget* area = parent.ClientWidget();
  for (Integer i = 0; i < parent.ControlCount(); ++i) {
    TControl* control = parent.Controls(i);
    QWidget* widget = control->Widget();
    // Asks whether the control would show if its window did, so controls on hidden pages are
    // passed over, together with what they hold.
    if (!widget->isVisibleTo(area->window())) continue;
    std::string text;
    bool fits = true;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      text = label->text().toStdString();
      // A wrapped label has a fixed width and grows downwards, so its height is compared; for a
      // single line the width counts.
      fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                               : label->sizeHint().width() <= label->width();
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      // A push button's own hint has a minimum width; its text is what counts.
      text = button->text().toStdString();
      // An icon takes its width and a gap of 4 pixels. With 8 more for the edges, a text 60 wide
      // beside a 16 pixel icon needs 60 + 20 + 8 = 88.
      const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
      fits = QFontMetrics(button->font()).horizontalAdvance(button->text()) + icon + 8 <= button->width();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      // Check boxes and radio buttons get here. QPushButton is a QAbstractButton too, so it has to
      // be tested first or this branch would take it.
      text = button->text().toStdString();
      fits = button->sizeHint().width() <= button->width();
    }
    // A control that is neither label nor button has left the text empty and is not judged, though
    // its children still are below.
    if (!text.empty()) {
      const QRect inside = widget->geometry();
      // QRect's right and bottom are the last pixels inside: in an area 200 wide a control may end
      // at 199, and 200 is already cut.
      if (!fits || inside.right() >= area->width() || inside.bottom() >= area->height()) cut.push_back(text);
    }
    if (auto* holder = dynamic_cast<TWinControl*>(control)) CollectCutTexts(*holder, cut);
  }
}

// Returns the texts themselves and not a yes or no, so a failed comparison with the empty list
// prints which ones are cut.
std::vector<std::string> CutTexts(TForm& form) {
  std::vector<std::string> cut;
  CollectCutTexts(form, cut);
  return cut;
}

// Every text of the effect dialogs, the exchange dialog and the wizard's
// pages shows whole at the dialog's own size.
TEST_F(EditorTest, TheDialogsShowTheirTextsWhole) {
  StartAndShow();
  for (TForm* form : std::initializer_list<TForm*>{FallWallForm, RainForm, MoveApartForm, LinesForm,
                                                   ExchangePlaceForm}) {
    form->Show();
    // Lets pending layout and show events run, so that the sizes measured are the final ones.
    Application->ProcessMessages();
    EXPECT_EQ(CutTexts(*form), std::vector<std::string>{}) << form->Caption();
    form->Hide();
  }
  TGIFWizardForm wizard;
  wizard.Show();
  // Measures first and presses Next afterwards, so the rounds see the first and the second page.
  for (int page = 0; page < 2; ++page) {
    Application->ProcessMessages();
    EXPECT_EQ(CutTexts(wizard), std::vector<std::string>{}) << "wizard page " << page + 1;
    wizard.NextButton->Click();
  }
  wizard.Hide();
}

// Types into the form as the keyboard does: into the control that has the
// focus, a tab moving it on.
void Type(TForm& form, const std::string& keys) {
  // The window manager makes an opening dialog the active window.
  form.Widget()->activateWindow();
  // A failed ASSERT leaves this function only; the calling test goes on and fails at its own
  // checks.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  for (const char key : keys) {
    // Asked again for each key, since a Tab before it may have moved the focus.
    QWidget* focus = form.Widget()->focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    if (key == '\t')
      QTest::keyClick(focus, Qt::Key_Tab);
    else
      QTest::keyClicks(focus, QString(QChar(key)));
  }
}

// The exchange and move dialogs open with the focus in their first field
// every time, so that a number, Tab and a number fill them in that order;
// typing replaces what the first field kept from the last time.
TEST_F(FrameEditorTest, TheFrameNumberDialogsStartInTheirFirstField) {
  struct Fields {
    TEdit *first, *second;
    TButton* cancel;
  };
  struct Case {
    TMenuItem* TRozora::*command;
    std::string caption;
    // The two forms share no field names, so each case picks out its own. The cast to a reference
    // throws if another form has opened.
    std::function<Fields(TForm&)> fields;
  };
  const Case cases[] = {
      {&TRozora::Exchange1, "Exchange place",
       [](TForm& f) {
         auto& d = dynamic_cast<TExchangePlaceForm&>(f);
         return Fields{d.FirstFrameEdit, d.SecondFrameEdit, d.Button2};
       }},
      {&TRozora::Moveframe1, "Move frame", [](TForm& f) {
         auto& d = dynamic_cast<TMoveFrameForm&>(f);
         return Fields{d.CurrentEdit, d.NewEdit, d.Button2};
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The second round finds "2" still in the first field. Typing "1" must give "1" and not "21"
    // or "12", which holds only if the old text is selected on opening.
    for (const std::string& keys : {std::string("2\t1"), std::string("1\t2")}) {
      Dialogs().ExpectModal(c.caption, [&](TForm& form) {
        const Fields fields = c.fields(form);
        EXPECT_TRUE(fields.first->Focused());
        Type(form, keys);
        EXPECT_EQ(fields.first->Text(), keys.substr(0, 1));
        EXPECT_TRUE(fields.second->Focused());
        // Only the last character is compared, so text kept in front of the typed digit does not
        // matter here. keys[2] is the digit after the Tab.
        EXPECT_EQ(fields.second->Text().back(), keys[2]);
        // Cancel keeps the frames as they are for the next round.
        fields.cancel->Click();
      });
      (Rozora->*c.command)->Click();
      EXPECT_EQ(Dialogs().Pending(), 0u);
    }
  }
}

// The frame editor's read-out panels are wide enough for their longest text.
TEST_F(FrameEditorTest, TheColourReadOutShowsWhole) {
  OpenEditor();
  TStatusBar& status = *Editor()->StatusBar1;
  Editor()->FramePaintMouseMove({}, 6, 0);  // the nameless colour (1, 2, 3)
  // Blue stands in the high byte and red in the low one, so (1, 2, 3) reads 00030201.
  ASSERT_EQ(status.Panels(2)->Text(), "Color:$00030201");
  const QFontMetrics metrics(status.Widget()->font());
  for (const char* text : {"Color:$00030201", "Color:$FFFFFFFF", "Green:255", "Hex:FFFFFF"}) {
    // Picks the panel from the text: "Color" goes to 2, a leading G to 4, and what remains, the
    // Hex text, to 6.
    const Integer panel = std::string(text).rfind("Color", 0) == 0 ? 2 : std::string(text)[0] == 'G' ? 4 : 6;
    Integer left = 0, right = 0;
    status.PanelBounds(panel, left, right);
    // The 6 pixels are kept free for the panel's edges.
    EXPECT_LE(metrics.horizontalAdvance(text), right - left - 6) << text;
  }
  // The window shows every panel, the marker "Modified" whole.
  Integer left = 0, right = 0;
  status.PanelBounds(7, left, right);
  EXPECT_LE(metrics.horizontalAdvance("Modified"), right - left - 6);
}

}  // namespace
}  // namespace editortest
