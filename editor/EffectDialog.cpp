/*
 * Builds the part that effect dialogs have in common and leaves their own rows to the derived
 * class. The description stands at fixed coordinates, and the fields below it are shifted down by
 * kTextGrowth, so that a derived row can start at kOptionTop. The given height grows by the same
 * amount.
 */
#include "editor/EffectDialog.h"

#include "editor/DialogParts.h"

namespace {
constexpr Integer kWidth = 360;
// The description takes up to three lines at the top.
constexpr Integer kTextHeight = 48;
// How much lower than at first the fields sit, below the taller description.
constexpr Integer kTextGrowth = TEffectForm::kOptionTop - 128;
}

TEffectForm::TEffectForm(const std::string& caption, const std::string& description,
                         Integer clientHeight, Integer count, const std::string& copyCaption,
                         bool copyChecked) {
  SetCaption(caption);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // The growth is 142 - 128 = 14: a height of 200 becomes 214, and the buttons stand at 214 - 33 =
  // 181.
  clientHeight += kTextGrowth;
  SetClientSize(kWidth, clientHeight);
  StaticText1 = Add<TLabel>(this);
  StaticText1->SetWordWrap(true);
  StaticText1->SetCaption(description);
  StaticText1->SetBounds(8, 6, kWidth - 16, kTextHeight);
  FirstFrame = NumberField(*this, this, Label1, "First frame", 8, 48 + kTextGrowth, 112, 1);
  CountFrame = NumberField(*this, this, Label2, "Count of frame", 8, 76 + kTextGrowth, 112, count);
  UsePaslette = CheckBoxAt(*this, this, "Use last frame palette", 184, 50 + kTextGrowth, true);
  CopyFrame = CheckBoxAt(*this, this, copyCaption, 8, 104 + kTextGrowth, copyChecked);
  MakeOkCancel(*this, OkButton, CancelButton, kWidth / 2 - 77, clientHeight - 33);
}
