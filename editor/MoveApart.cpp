/*
 * Adds the move apart effect's own options to the dialog that TEffectForm sets up from the title,
 * description and run values passed to it.
 */
#include "editor/MoveApart.h"

#include "editor/DialogParts.h"

TMoveApartForm* MoveApartForm = nullptr;

TMoveApartForm::TMoveApartForm()
    : TEffectForm("Move apart",
                  "Effect of transformation of the first frame in last. The transformation occurs as to "
                  "move apart of windows.",
                  250, 3, "Copy first frame to all", false) {
  // Each pair of radio buttons has its own panel, so choosing an orientation leaves the growth
  // choice alone.
  OrientationGroup = RadioGroupPanel(*this, this, 8, kOptionTop, 150, 48);
  Horizontal = RadioAt(*this, OrientationGroup, "Horizontal", 0, 0, true);
  Vertical = RadioAt(*this, OrientationGroup, "Vertical", 0, 24, false);
  GrowthGroup = RadioGroupPanel(*this, this, 168, kOptionTop, 150, 48);
  IncreaseButton = RadioAt(*this, GrowthGroup, "Increase ", 0, 0, true);
  DiminishButton = RadioAt(*this, GrowthGroup, "Diminish ", 0, 24, false);
  // Placed 6 pixels below the panels, which are 48 high.
  Scale = CheckBoxAt(*this, this, "Scale", 8, kOptionTop + 54, false);
}

TMoveApartForm::~TMoveApartForm() {
  if (MoveApartForm == this) MoveApartForm = nullptr;
}
