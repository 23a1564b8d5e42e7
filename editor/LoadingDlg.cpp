/*
 * Builds a borderless, centred splash window: a stretched picture fills the panel, with two
 * shadowed titles over it.
 */
#include "editor/LoadingDlg.h"

#include "platform/ui/ImgList.h"

TLoadForm* LoadForm = nullptr;

TLoadForm::TLoadForm() {
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 397, 237);
  Panel1 = Add<TPanel>(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetColor(clTeal);
  Image1 = Add<TImage>(Panel1);
  Image1->SetAlign(alClient);
  Image1->SetStretch(true);
  TBitmap* picture = Image1->Picture()->Bitmap();
  picture->SetSize(397, 237);
  DrawNamedPicture("splash", *picture, clTeal);
  const auto title = [this](TLabel*& white, TLabel*& purple, const std::string& text, Integer top) {
    const auto make = [&](TColorValue color, Integer offset) {
      TLabel* label = Add<TLabel>(Panel1);
      label->SetTransparent(true);
      label->SetFont({"Times New Roman", 27, 0, true, true, color});
      label->SetCaption(text);
      // Centring needs the width the label has with its font and caption set: a 197-pixel label
      // gets left 100, its shadow 102.
      label->SetLeft((397 - label->Width()) / 2 + offset);
      label->SetTop(top + offset);
      return label;
    };
    // The purple shadow is made first so that the white text lies over it.
    purple = make(clPurple, 2);
    white = make(clWhite, 0);
  };
  title(Label1, Label2, "Tavrel Pelisko Pro", 16);
  title(Label3, Label4, "Loading", 180);
}

TLoadForm::~TLoadForm() {
  if (LoadForm == this) LoadForm = nullptr;
}
