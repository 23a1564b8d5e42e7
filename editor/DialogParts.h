// Pieces that the editor's small dialogs share: a label beside a number
// field, and the "Ok" and "Cancel" pair.
#pragma once

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// A label at the left and an integer edit box at fieldLeft, on the row at top.
void MakeNumberField(TForm& form, TLabel*& label, TEditN*& edit, const std::string& caption, Integer top,
                     Integer fieldLeft = 96);
// "Ok" (the default button, result OK) and "Cancel" (Escape, result Cancel)
// side by side from left on the row at top.
void MakeOkCancel(TForm& form, TButton*& ok, TButton*& cancel, Integer left, Integer top);
