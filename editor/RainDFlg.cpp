/*
 * Hands fixed texts and settings to the shared effect dialog, and clears the global pointer when
 * its instance dies.
 */
#include "editor/RainDFlg.h"

TRainForm* RainForm = nullptr;

TRainForm::TRainForm()
    : TEffectForm("Rain",
                  "Effect of transformation of the first frame in last. Transformations occurs as strewed "
                  "pixels.",
                  170, 3, "Copy first frame to all effected frame", false) {}

TRainForm::~TRainForm() {
  if (RainForm == this) RainForm = nullptr;
}
