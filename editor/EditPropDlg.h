// The property editor of the extension explorer: a Yes/No choice, a whole
// number or a disposal method, one shown at a time.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TEditPropertyForm : public TForm {
public:
  TEditPropertyForm();
  ~TEditPropertyForm() override;
  TLabel *Label1, *PropertyName, *Label2;
  TComboBox* ValueComboBox;
  TEditN* EditValue;
  TComboBox* DispComboBox;
  TButton *OkButton, *CancelButton;
};

extern TEditPropertyForm* EditPropertyForm;
