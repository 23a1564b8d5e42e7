// The Create GIF dialog: frame count, width and height of a new project.
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TCreateGIFForm : public TForm {
public:
  TCreateGIFForm();
  ~TCreateGIFForm() override;
  TLabel *Label1, *Label2, *Label3;
  TEditN *FrameCountEdit, *FrameWidthEdit, *FrameHeightEdit;
  TButton *OkButton, *CancelButton;
  void FormCloseQuery(TPersistent* Sender, bool& CanClose);
};

extern TCreateGIFForm* CreateGIFForm;
