// The preview window: the MDI child in which the frames of the project are
// browsed and played, with the play options and the speed.
#pragma once

#include "editor/core/Project.h"
#include "gif/GIFImage.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"
#include "platform/ui/StdCtrls.h"

// The preview is the project's view: the copy it shows and its current frame
// are what the other windows act on and save. It follows every change of the
// project by itself.
class TGifPreview : public TForm, public TProjectView {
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
  TImage* FrameImage;    // the still picture of the current frame
  TImage* PreviewImage;  // holds the preview's copy of the project and plays it
  TTabSheet* TabSheet2;
  TCheckBox *CBLoop, *CBTransparent, *CBDither, *CBAutoDither;
  TCheckBox *CBThreaded, *CBBuffered, *CBStretch, *CBTile;
  TLabel* Label1;
  TSpinEdit* SpeedEdit;

  // Index of the frame the frame commands act on, counted from 0. Callers
  // may rely on it lying within the shown copy's frames after
  // ShowCurrentFrame and after the preview has followed a change of the
  // project; it is 0 while the project has no frames and means nothing
  // while none is open. A caller that sets it calls ShowCurrentFrame, which
  // brings it back into range.
  Integer CurrentFrame = 0;

  // The drawing and animation options that the play options give.
  TAnimationFlags PlayOptionFlags() const;
  // Switches the eight buttons with the project group of commands.
  void EnableCommands(bool on);

  // The preview's copy of the project image (none while it holds none).
  // The copy belongs to the preview and is replaced by SetCopy, which runs
  // whenever the project changes (but for its colour table) and when it is
  // closed: callers use the pointer at once and do not keep it across a
  // project operation, a message loop or the preview's destruction.
  TGIFImage* PreviewCopy() const;
  // Gives the preview a fresh copy of image (none: no copy), set up to
  // report its progress and frames through the main window.
  void SetCopy(TGIFImage* image);
  // What the preview shows after a change of the project: a fresh copy of
  // it, and the frame list and the current frame as far as the change
  // touches them.
  void ProjectChanged(const TProjectChange& change);
  TGIFImage* ShownCopy() const override { return PreviewCopy(); }
  Integer ShownFrame() const override { return CurrentFrame; }
  // Empties the frame list and fills it with "1" to the project's frame count.
  void FillFrameList(bool selectFirst);
  void ApplyPlayOptions();
  // Brings CurrentFrame within the frames of the open project and, while
  // the still picture is in use (the project's commands enabled) and the
  // project has frames, shows that frame of the copy in FrameImage and its
  // counter in the main window's status bar. It changes neither the project
  // nor the copy and sends no notification; without a main window or an
  // open project it does nothing.
  void ShowCurrentFrame();
  // Presses Stop without running it (the painter is stopped by its caller).
  void PressStop() { StopGif->SetDown(true); }
  // The still picture shows picture (none: nothing) at once.
  void ShowPicture(TBitmap* picture);
  // The playing copy is painted again.
  void RepaintCopy() { PreviewImage->Invalidate(); }

  void RunGifClick(TPersistent* Sender);
  void StopGifClick(TPersistent* Sender);
  void NextFrameButtonClick(TPersistent* Sender);
  void PrevFrameButtonClick(TPersistent* Sender);
  void FrameListChange(TPersistent* Sender);
  void FormActivate(TPersistent* Sender);
  void SpeedChange(TPersistent* Sender);
  void DelButtonClick(TPersistent* Sender);
  // Opens the frame editor on the current frame, or brings it forward.
  void EditButtonClick(TPersistent* Sender);
  void AddButtonClick(TPersistent* Sender);
  void OptionButtonClick(TPersistent* Sender);

private:
  Integer FrameCount() const;
  void Step(bool forward);
  TToolButton* Button(const std::string& caption, const std::string& hint, TToolButtonStyle style,
                      const std::string& picture);
  TCheckBox* Box(TWinControl* page, const std::string& caption, Integer left, Integer top, bool checked);

  TProjectSubscription listener_;
};

extern TGifPreview* GifPreview;

// The fastest speed the painter plays, in percent.
inline constexpr Integer kMaxSpeedPercent = 1000;
