// The preview window: the MDI child in which the frames of the project are
// browsed and played, with the play options and the speed.
#pragma once

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TGifPreview : public TForm {
public:
  TGifPreview();
  ~TGifPreview() override;

  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TToolBar* ToolBar1;
  TComboBox* FrameList;
  TToolButton *PrevFrameButton, *NextFrameButton, *RunGif, *StopGif, *AddButton, *EditButton, *DelButton,
      *OptionButton;
  TScrollBox* ScrollBox1;
  TTabSheet* TabSheet2;
  TCheckBox *CBLoop, *CBTransparent, *CBDither, *CBAutoDither;
  TCheckBox *CBThreaded, *CBBuffered, *CBStretch, *CBTile;
  TLabel* Label1;
  TSpinEdit* SpeedEdit;

  // Index of the frame the frame commands act on, counted from 0.
  Integer CurrentFrame = 0;

  // The drawing and animation options that the play options give.
  Word PlayOptionFlags() const;
  // Switches the eight buttons with the project group of commands.
  void EnableCommands(bool on);

private:
  TToolButton* Button(const std::string& glyph, const std::string& hint, TToolButtonStyle style = tbsButton,
                      TStandardGlyph picture = TStandardGlyph::None);
  TCheckBox* Box(TWinControl* page, const std::string& caption, Integer left, Integer top, bool checked);
};

extern TGifPreview* GifPreview;
