// The splash window shown while the editor starts.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"

class TLoadForm : public TForm {
public:
  TLoadForm();
  ~TLoadForm() override;
  TPanel* Panel1;
  TImage* Image1;
  TLabel *Label1, *Label2, *Label3, *Label4;
};

extern TLoadForm* LoadForm;
