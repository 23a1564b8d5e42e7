#include "editor/LinesDlg.h"

#include "editor/DialogParts.h"

TLinesForm* LinesForm = nullptr;

TLinesForm::TLinesForm()
    : TEffectForm("Lines", "The first frame is moved apart by lines. On a background to be the last frame.",
                  220, 4, "Copy last frame to all", true) {
  // The run is always 4 frames: the box shows the count and takes no typing.
  CountFrame->SetEnabled(false);
  EditCount = NumberField(*this, this, Label3, "Count of lines", 8, kOptionTop, 112, 5);
  OrientationGroup = RadioGroupPanel(*this, this, 184, kOptionTop, 130, 48);
  Horiz = RadioAt(*this, OrientationGroup, "Horizontal", 0, 0, true);
  Vert = RadioAt(*this, OrientationGroup, "Vertical", 0, 24, false);
}

TLinesForm::~TLinesForm() {
  if (LinesForm == this) LinesForm = nullptr;
}
