// The start-up choice dialog: new project, open project, GIF wizard or
// import wizard, and whether to show it at the next start.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TOpenWizForm : public TForm {
public:
  TOpenWizForm();
  ~TOpenWizForm() override;
  TSpeedButton *NewBtn, *OpenBtn, *WizBtn, *ImportBtn;
  TLabel *Label1, *Label2, *Label3, *Label4;
  TCheckBox* ShowNextTime;
  TButton* CloseBtn;
  void FormClose(TPersistent* Sender, TCloseAction& Action);
};

extern TOpenWizForm* OpenWizForm;
