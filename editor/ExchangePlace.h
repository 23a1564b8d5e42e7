// The dialog that asks for two frame numbers to exchange.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TExchangePlaceForm : public TForm {
public:
  TExchangePlaceForm();
  ~TExchangePlaceForm() override;
  TLabel *Label1, *Label2;
  TEditN *FirstFrameEdit, *SecondFrameEdit;
  TButton *Button1, *Button2;
};

extern TExchangePlaceForm* ExchangePlaceForm;
