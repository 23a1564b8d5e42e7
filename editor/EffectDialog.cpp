#include "editor/EffectDialog.h"

#include "editor/DialogParts.h"

namespace {
constexpr Integer kWidth = 330;
}

TEffectForm::TEffectForm(const std::string& caption, const std::string& description,
                         Integer clientHeight, Integer count, const std::string& copyCaption,
                         bool copyChecked) {
  SetCaption(caption);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(kWidth, clientHeight);
  StaticText1 = Add<TLabel>(this);
  StaticText1->SetWordWrap(true);
  StaticText1->SetCaption(description);
  StaticText1->SetBounds(8, 8, kWidth - 16, 34);
  FirstFrame = NumberField(*this, this, Label1, "First frame", 8, 48, 112, 1);
  CountFrame = NumberField(*this, this, Label2, "Count of frame", 8, 76, 112, count);
  UsePaslette = CheckBoxAt(*this, this, "Use last frame palette", 184, 50, true);
  CopyFrame = CheckBoxAt(*this, this, copyCaption, 8, 104, copyChecked);
  MakeOkCancel(*this, OkButton, CancelButton, kWidth / 2 - 77, clientHeight - 33);
}

