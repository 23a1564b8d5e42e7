#include "editor/Preview.h"

TGifPreview* GifPreview = nullptr;

namespace {

// The GIF library's drawing options that the play options switch.
enum : Word {
  kThreaded = 0x0001,
  kTransparent = 0x0002,
  kAnimate = 0x0004,
  kLoop = 0x0008,
  kLoopEndless = 0x0010,
  kUnbuffered = 0x0040,
  kTile = 0x0100,
  kDither = 0x0200,
  kDitherOnPaletteDisplay = 0x0400,
};

}  // namespace

TGifPreview::TGifPreview() {
  SetFormStyle(fsMDIChild);
  SetCaption("Preview");
  SetBounds(449, 356, 290, 204);
  SetMinimumSize(290, 200);

  PageControl1 = Add<TPageControl>(this);
  PageControl1->SetAlign(alClient);

  TabSheet1 = Add<TTabSheet>(PageControl1);
  TabSheet1->SetCaption("Frame");
  ToolBar1 = Add<TToolBar>(TabSheet1);
  ToolBar1->SetAlign(alTop);
  FrameList = Add<TComboBox>(ToolBar1);
  FrameList->SetWidth(41);
  ToolBar1->Arrange();
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  PrevFrameButton = Button("<", "Previous frame|", tbsButton, TStandardGlyph::Previous);
  NextFrameButton = Button(">", "Next frame|", tbsButton, TStandardGlyph::Next);
  RunGif = Button("Run", "Run animation|", tbsCheck, TStandardGlyph::Play);
  StopGif = Button("Stop", "Stop animation|", tbsCheck, TStandardGlyph::Stop);
  RunGif->SetGrouped(true);
  StopGif->SetGrouped(true);
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  AddButton = Button("+", "Add frame|Add frame to the end of project");
  EditButton = Button("E", "Edit frame|");
  DelButton = Button("-", "Delete frame|Delete current frame");
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  OptionButton = Button("O", "");
  EnableCommands(false);
  ScrollBox1 = Add<TScrollBox>(TabSheet1);
  ScrollBox1->SetAlign(alClient);

  TabSheet2 = Add<TTabSheet>(PageControl1);
  TabSheet2->SetCaption("Play Option");
  CBLoop = Box(TabSheet2, "Loop", 8, 8, true);
  CBTransparent = Box(TabSheet2, "Transparent", 8, 28, true);
  CBDither = Box(TabSheet2, "Dither", 8, 48, true);
  CBAutoDither = Box(TabSheet2, "Auto dither", 8, 68, true);
  CBThreaded = Box(TabSheet2, "Threaded", 140, 8, false);
  CBBuffered = Box(TabSheet2, "Buffered", 140, 28, false);
  CBStretch = Box(TabSheet2, "Stretch", 140, 48, false);
  CBTile = Box(TabSheet2, "Tile", 140, 68, false);
  Label1 = Add<TLabel>(TabSheet2);
  Label1->SetCaption("Speed");
  Label1->SetBounds(8, 96, Label1->Width(), Label1->Height());
  SpeedEdit = Add<TSpinEdit>(TabSheet2);
  SpeedEdit->SetBounds(56, 92, 73, 22);
  SpeedEdit->SetMinValue(0);
  SpeedEdit->SetMaxValue(0);
  SpeedEdit->SetIncrement(1);
  SpeedEdit->SetValue(100);
}

TGifPreview::~TGifPreview() {
  if (GifPreview == this) GifPreview = nullptr;
}

TToolButton* TGifPreview::Button(const std::string& glyph, const std::string& hint, TToolButtonStyle style,
                                 TStandardGlyph picture) {
  TToolButton* button = Add<TToolButton>(ToolBar1);
  button->SetStyle(style);
  button->SetCaption(glyph);
  if (picture != TStandardGlyph::None) button->SetGlyph(picture);
  button->SetHint(hint);
  return button;
}

TCheckBox* TGifPreview::Box(TWinControl* page, const std::string& caption, Integer left, Integer top,
                            bool checked) {
  TCheckBox* box = Add<TCheckBox>(page);
  box->SetCaption(caption);
  box->SetBounds(left, top, 120, 17);
  box->SetChecked(checked);
  return box;
}

void TGifPreview::EnableCommands(bool on) {
  for (TToolButton* button : {StopGif, RunGif, PrevFrameButton, NextFrameButton, EditButton, DelButton,
                              AddButton, OptionButton})
    button->SetEnabled(on);
}

Word TGifPreview::PlayOptionFlags() const {
  Word flags = kLoop;
  if (RunGif->Down()) flags |= kAnimate;
  if (CBTransparent->Checked()) flags |= kTransparent;
  if (CBDither->Checked()) flags |= kDither;
  if (CBAutoDither->Checked()) flags |= kDitherOnPaletteDisplay;
  if (CBLoop->Checked()) flags |= kLoopEndless;
  if (CBThreaded->Checked()) flags |= kThreaded;
  if (!CBThreaded->Checked() || !CBBuffered->Checked()) flags |= kUnbuffered;
  if (CBTile->Checked()) flags |= kTile;
  return flags;
}
