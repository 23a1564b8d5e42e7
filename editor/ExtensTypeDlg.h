// The chooser of the kind of extension that the explorer adds.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TExtensType : public TForm {
public:
  TExtensType();
  ~TExtensType() override;
  TRadioButton *CommentRB, *GraphContrExt, *NetscapeLoop;
  TButton *OkButton, *CancelButton;
};

extern TExtensType* ExtensType;
