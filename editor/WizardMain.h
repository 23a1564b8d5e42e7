// The GIF wizard: pages that collect a background picture and the frame
// size, the number of frames, the delay and the looping, a text with its
// font and place, and one transition with its options; its last step builds
// the new animation in place of the open project.
#pragma once

#include <memory>

#include "editor/core/effects/WizardBuild.h"
#include "editor/core/effects/WizardPages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"
#include "platform/ui/StdCtrls.h"

class TGIFWizardForm : public TForm {
public:
  TGIFWizardForm();
  ~TGIFWizardForm() override;

  TPanel *Panel1, *Panel2;
  TImage* Image1;
  TLabelEffect* LabelEffect1;
  TButton *BackButton, *NextButton, *CancelButton;
  // Page 1: background, size, count, delay, looping.
  TPanel* Panel3;
  TEdit* BackGroundEdit;
  TSpeedButton* ChoseBack;
  TCheckBox* UseBackParam;
  TEditN *EditWidth, *EditHeight, *EditCount, *EditN1;
  TCheckBox* LoopCheckBox;
  // Page 2: the text, its font and place, the sample.
  TPanel* Panel4;
  TEdit* EditText;
  TSpeedButton* SelectFont;
  TLabel* Label6;  // hidden; its font is the text's font
  TEditN *LeftPos, *TopEdit;
  TButton* ViewButton;
  TScrollBox* ScrollBox1;
  TImage* PreviewImage;
  // Page 3: the effect.
  TPanel* Panel5;
  TRadioButton *NoneRB, *FallWallRB, *RainRB, *MoveApartRB, *LinesRB;
  // The option pages.
  TPanel* Panel6;
  TComboBox* FallCB;
  TCheckBox *UsePaslette, *CopyFrame, *Unfold, *ScaleCB, *FullRound;
  TPanel* Panel7;
  TCheckBox *RainUsePal, *RainCopyFrame;
  TPanel *Panel8, *MoveApartOrientation, *MoveApartGrowth;
  TRadioButton *Horizontal, *Vertical, *IncreaseButton, *DiminishButton;
  TCheckBox *MoveApartUsePal, *MoveApartCopyFrame, *Scale;
  TPanel *Panel9, *LinesOrientation;
  TRadioButton *Horiz, *Vert;
  TEditN* EditLines;
  TCheckBox *LinesPallette, *LinesCopyFrame;

  std::unique_ptr<TOpenPictureDialog> OpenDialog1;
  std::unique_ptr<TFontDialog> FontDialog1;
  // The text's font (Label6's).
  TFont TextFont;
  // Which page shows and which buttons can be used; the window shows what
  // it names.
  TWizardPages Pages;

  void FormShow(TPersistent* Sender);
  void NextButtonClick(TPersistent* Sender);
  void BackButtonClick(TPersistent* Sender);
  void CancelButtonClick(TPersistent* Sender);
  void ChoseBackClick(TPersistent* Sender);
  void UseBackParamClick(TPersistent* Sender);
  void SelectFontClick(TPersistent* Sender);
  void ViewButtonClick(TPersistent* Sender);
  void PreviewImageDblClick(TPersistent* Sender);
  // Builds the animation in place of the open project and closes the window.
  void BuildAnimation();

  // The sample: the background (or a blank W x H), cut to W x H when the
  // size does not come from the picture.
  void PrepareSample();

private:
  void BuildPages();
  void BuildOptionPages();
  TPanel* Page(TWinControl* parent);
  TPanel* OptionPage(TWinControl* parent, const std::string& title);
  // The panel of a page; none for NoPage.
  TPanel* PagePanel(TWizardPage page) const;
  // The effect chosen on page 3.
  TWizardEffect ChosenEffect() const;
  // Shows the page that Pages names, hides the others, and enables the
  // buttons as Pages says.
  void ShowPage();
  void ShowButtons();
  // The request from the pages; conversion errors of the fields raise here.
  TWizardRequest ReadRequest(TGraphic* background);
  // Makes the page's buttons usable again after a stopped build.
  void EnableButtons();
};

extern TGIFWizardForm* GIFWizardForm;

// The picture the wizard offers as its background: "Marble.jpg" in the
// "Image" folder below the start folder, or none when it is not there.
std::string DefaultWizardBackground();
