// The JPEG options dialog: compression quality, grey scale and smoothing.
#pragma once

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TSaveJPEGForm : public TForm {
public:
  TSaveJPEGForm();
  ~TSaveJPEGForm() override;
  TLabel *Label1, *CompQualLabel;
  TTrackBar* CompressQual;
  TCheckBox *Grayscale, *Smoothing;
  TButton *OkButton, *CancelButton;
  void CompressQualChange(TPersistent* Sender);
};

extern TSaveJPEGForm* SaveJPEGForm;
