/*
 * Sets up a resizable, centred window around one image control and clears the global pointer when
 * that window goes.
 */
#include "editor/PrevWizDlj.h"

TPreviewWizForm* PreviewWizForm = nullptr;

TPreviewWizForm::TPreviewWizForm() {
  SetCaption("Preview");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 408, 320);
  Image1 = Add<TImage>(this);
  Image1->SetBounds(0, 0, 241, 201);
}

TPreviewWizForm::~TPreviewWizForm() {
  if (PreviewWizForm == this) PreviewWizForm = nullptr;
}
