/*
 * Offers four ways to start: a new project, an existing one, the GIF wizard or the import wizard.
 * Each button passes a TStartupCommand to the editor services and then closes the dialog, and
 * closing saves the check box to the settings.
 */
#include "editor/OpenWizDlg.h"

#include "editor/EditorServices.h"
#include "editor/Settings.h"
#include "platform/services/Registry.h"

TOpenWizForm* OpenWizForm = nullptr;

TOpenWizForm::TOpenWizForm() {
  SetCaption("Tavrel Pelisko");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientSize(257, 230);
  // The button and label are taken as references to pointers, so each call fills the members it is
  // given.
  const auto choice = [this](TSpeedButton*& button, TLabel*& label, const std::string& glyph,
                             const std::string& caption, Integer top) {
    button = Add<TSpeedButton>(this);
    button->SetBounds(16, top, 40, 40);
    button->SetCaption(glyph);
    label = Add<TLabel>(this);
    label->SetFont({"", 0, 0, true, false, 0});
    label->SetCaption(caption);
    label->SetBounds(68, top + 12, label->Width(), label->Height());
  };
  choice(NewBtn, Label1, "New", "Create new project", 8);
  choice(OpenBtn, Label2, "Open", "Open exist project", 52);
  choice(WizBtn, Label3, "Wiz", "GIF Wizard", 96);
  choice(ImportBtn, Label4, "Imp", "Import Wizard", 140);
  ShowNextTime = Add<TCheckBox>(this);
  ShowNextTime->SetCaption("Show next time");
  ShowNextTime->SetBounds(16, 196, 120, 17);
  // Starts checked, so closing without touching it stores true.
  ShowNextTime->SetChecked(true);
  CloseBtn = Add<TButton>(this);
  CloseBtn->SetCaption("Close");
  CloseBtn->SetBounds(168, 192, 75, 25);
  CloseBtn->SetModalResult(mrCancel);
  // As the default button, Enter closes the dialog without running a command.
  CloseBtn->SetDefault(true);
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };
  // Each choice runs its command while the dialog is open, then closes it.
  const auto run = [this](TStartupCommand command) {
    // The command is captured by value because run has returned long before the button is clicked.
    return [this, command](TPersistent* sender) {
      Application->Dispatch([&] { EditorRunStartupCommand(command, sender); });
      Close();
    };
  };
  NewBtn->OnClick = run(TStartupCommand::Create);
  OpenBtn->OnClick = run(TStartupCommand::Open);
  WizBtn->OnClick = run(TStartupCommand::GIFWizard);
  ImportBtn->OnClick = run(TStartupCommand::ImportWizard);
}

TOpenWizForm::~TOpenWizForm() {
  if (OpenWizForm == this) OpenWizForm = nullptr;
}

// However the dialog closes, "Show next time" becomes the setting.
void TOpenWizForm::FormClose(TPersistent*, TCloseAction&) {
  TRegIniFile settings(kSettingsKey);
  settings.WriteBool(kOptionSection, "ShowOpenWiz", ShowNextTime->Checked());
}
