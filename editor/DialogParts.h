// Pieces that the editor's dialogs share: a label beside a number field, the
// "Ok" and "Cancel" pair, check boxes, radio buttons and their containers,
// each made for an owning form on a parent control in one call.
#pragma once

#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// A label at the left and an integer edit box at fieldLeft, on the row at top.
void MakeNumberField(TForm& form, TLabel*& label, TEditN*& edit, const std::string& caption, Integer top,
                     Integer fieldLeft = 96);
// Every time the form is shown the focus starts in field, whichever
// control the user left it in the last time.
void FocusFirstOnShow(TForm& form, TWinControl* field);
// "Ok" (the default button, result OK) and "Cancel" (Escape, result Cancel)
// side by side from left on the row at top.
void MakeOkCancel(TForm& form, TButton*& ok, TButton*& cancel, Integer left, Integer top);

TCheckBox* CheckBoxAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left,
                      Integer top, bool checked);
TRadioButton* RadioAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left,
                      Integer top, bool checked);
// A plain container that holds one group of radio buttons.
TPanel* RadioGroupPanel(TComponent& owner, TWinControl* parent, Integer left, Integer top, Integer width,
                        Integer height);
// A label at (left, top + 4) and an integer edit at (editLeft, top) that
// shows value.
TEditN* NumberField(TComponent& owner, TWinControl* parent, TLabel*& label, const std::string& caption,
                    Integer left, Integer top, Integer editLeft, Integer value);
// A label at (left, top).
TLabel* LabelAt(TComponent& owner, TWinControl* parent, const std::string& caption, Integer left,
                Integer top);
