// The lines dialog: the first frame of a run of four, the count and
// orientation of the stripes, and the palette and copy options.
#pragma once

#include "editor/EffectDialog.h"

class TLinesForm : public TEffectForm {
public:
  TLinesForm();
  ~TLinesForm() override;
  TLabel* Label3;
  TEditN* EditCount;
  TPanel* OrientationGroup;
  TRadioButton *Horiz, *Vert;
};

extern TLinesForm* LinesForm;
