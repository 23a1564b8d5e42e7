// The optimisation window: the project's colour-reduction method, bit count
// and pixel coder, and the command that optimises all frames or reduces the
// colours of the current one.
#pragma once

#include "gif/GIFImage.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TOptimizerForm : public TForm {
public:
  TOptimizerForm();
  ~TOptimizerForm() override;

  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TGroupBox* GroupBox1;
  TRadioButton *NoneColor, *MonochromeColor, *RadioButton5, *RadioButton6, *RadioButton7, *RadioButton15,
      *RadioButton8;
  TRadioButton *WindowsGray, *Windows20, *Windows256, *OptimizedWindows, *GrayScaleColor, *NetscapeColor;
  TCheckBox* AllFrameCb;
  TTabSheet* TabSheet2;
  TGroupBox* GroupBox2;
  TRadioButton *LZWCompress, *RadioButton14;
  TCheckBox* MaxCompressBox;
  TToolBar* ToolBar1;
  TToolButton *ToolButton1, *ToolButton2;

  // The method that the radio buttons select.
  TReductionMethod SelectedMethod() const;

  void RadioButton5Click(TPersistent* Sender);
  void ToolButton1Click(TPersistent* Sender);
  void ToolButton2Click(TPersistent* Sender);
  void FormShow(TPersistent* Sender);
  void FormClose(TPersistent* Sender, TCloseAction& Action);

private:
  void FitCaptions();
};

extern TOptimizerForm* OptimizerForm;
