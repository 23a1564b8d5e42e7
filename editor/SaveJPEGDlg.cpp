/*
 * Builds a fixed-size options dialog entirely in code and leaves the user's choices in its
 * controls, to be read there after the dialog closes. Moving the track bar rewrites the number
 * beside the heading.
 */
#include "editor/SaveJPEGDlg.h"

TSaveJPEGForm* SaveJPEGForm = nullptr;

TSaveJPEGForm::TSaveJPEGForm() {
  SetCaption("JPEG option");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientSize(257, 150);
  Label1 = Add<TLabel>(this);
  Label1->SetCaption("Compression quality");
  Label1->SetBounds(8, 8, Label1->Width(), Label1->Height());
  CompQualLabel = Add<TLabel>(this);
  CompQualLabel->SetCaption("50");
  CompQualLabel->SetBounds(160, 8, CompQualLabel->Width(), CompQualLabel->Height());
  CompressQual = Add<TTrackBar>(this);
  CompressQual->SetBounds(8, 28, 241, 33);
  CompressQual->SetRange(0, 100);
  CompressQual->SetFrequency(1);
  CompressQual->SetPosition(50);
  Grayscale = Add<TCheckBox>(this);
  Grayscale->SetCaption("Grayscale");
  Grayscale->SetBounds(8, 68, 97, 17);
  Smoothing = Add<TCheckBox>(this);
  Smoothing->SetCaption("Smoothing");
  Smoothing->SetBounds(8, 88, 97, 17);
  OkButton = Add<TButton>(this);
  OkButton->SetCaption("Ok");
  OkButton->SetBounds(40, 116, 75, 25);
  OkButton->SetModalResult(mrOk);
  OkButton->SetDefault(true);
  CancelButton = Add<TButton>(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(140, 116, 75, 25);
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetCancel(true);
  // Connected after the bar has its range and position, so nothing set above runs the handler. The
  // label's first "50" is therefore written by hand and must match SetPosition(50).
  CompressQual->OnChange = [this](TPersistent* s) { CompressQualChange(s); };
}

TSaveJPEGForm::~TSaveJPEGForm() {
  // Another instance may own the global by now, so only its own pointer is cleared.
  if (SaveJPEGForm == this) SaveJPEGForm = nullptr;
}

void TSaveJPEGForm::CompressQualChange(TPersistent*) {
  CompQualLabel->SetCaption(IntToStr(CompressQual->Position()));
}
