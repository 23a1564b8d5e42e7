// The dialog that asks which frame to move and where.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TMoveFrameForm : public TForm {
public:
  TMoveFrameForm();
  ~TMoveFrameForm() override;
  TLabel *Label1, *Label2;
  TEditN *CurrentEdit, *NewEdit;
  TButton *Button1, *Button2;
};

extern TMoveFrameForm* MoveFrameForm;
