// What the four effect dialogs share: the caption and the text that
// describes the effect, the first frame and the count of the run, the
// palette and copy options, and the Ok and Cancel buttons. Each dialog adds
// its own options.
#pragma once

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TEffectForm : public TForm {
public:
  TLabel* StaticText1;
  TLabel *Label1, *Label2;
  TEditN *FirstFrame, *CountFrame;
  TCheckBox *UsePaslette, *CopyFrame;
  TButton *OkButton, *CancelButton;

  // The top of the first row below the shared fields.
  static constexpr Integer kOptionTop = 142;

protected:
  // The dialog of the given client height (for the rows of a description of
  // two lines; it grows with the room the description takes), the
  // description at the top and the run's fields below it, the palette and
  // copy boxes under them; the buttons sit at the bottom.
  TEffectForm(const std::string& caption, const std::string& description, Integer clientHeight,
              Integer count, const std::string& copyCaption, bool copyChecked);
};
