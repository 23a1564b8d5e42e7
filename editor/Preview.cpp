/*
 * Shows the project one frame at a time or as a running animation, and turns its buttons into
 * project commands. The window draws from a copy of the project's image that PreviewImage holds;
 * FrameImage shows a single rendered frame of that copy. Adding and deleting go to the project,
 * whose notification returns through ProjectChanged, which renews the copy and corrects
 * CurrentFrame and the list. Stepping and picking only move CurrentFrame and call
 * ShowCurrentFrame. Since the copy is replaced so often, the methods fetch it anew through
 * PreviewCopy instead of storing it.
 */
#include "editor/Preview.h"

#include <algorithm>
#include <array>

#include "editor/EditorServices.h"
#include "editor/OptionDlg.h"
#include "editor/core/PixelMask.h"
#include "gif/DIB.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/ui/Dialogs.h"

TGifPreview* GifPreview = nullptr;

namespace {
// The frame list's width at design, enough for two digits.
constexpr Integer kFrameListWidth = 41;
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
  // The buttons' pictures come from the main window's image list.
  ToolBar1->SetImages(EditorImages());
  FrameList = Add<TComboBox>(ToolBar1);
  FrameList->SetWidth(kFrameListWidth);
  ToolBar1->Arrange();
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  PrevFrameButton = Button("<", "Previous frame|", tbsButton, "previous");
  NextFrameButton = Button(">", "Next frame|", tbsButton, "next");
  RunGif = Button("Run", "Run animation|", tbsCheck, "play");
  StopGif = Button("Stop", "Stop animation|", tbsCheck, "stop");
  // Grouped check buttons exclude each other, so Run and Stop work as a pair. PlayOptionFlags
  // needs to look at RunGif alone.
  RunGif->SetGrouped(true);
  StopGif->SetGrouped(true);
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  AddButton = Button("+", "Add frame|Add frame to the end of project", tbsButton, "add-frame");
  EditButton = Button("E", "Edit frame|", tbsButton, "edit-frame");
  DelButton = Button("-", "Delete frame|Delete current frame", tbsButton, "delete-frame");
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  OptionButton = Button("O", "", tbsButton, "options");
  // ShowCurrentFrame takes the state of StopGif as the sign that the commands are on, so no frame
  // is drawn until they are enabled.
  EnableCommands(false);
  ScrollBox1 = Add<TScrollBox>(TabSheet1);
  ScrollBox1->SetAlign(alClient);
  FrameImage = Add<TImage>(ScrollBox1);
  FrameImage->SetAutoSize(true);
  // The playing copy shares the scroll box with the still picture and starts hidden, so the window
  // opens on the still one.
  PreviewImage = Add<TImage>(ScrollBox1);
  PreviewImage->SetAutoSize(true);
  PreviewImage->SetVisible(false);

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
  // The speed is kept within what the painter plays: 0 to 1000 %.
  SpeedEdit->SetMinValue(0);
  SpeedEdit->SetMaxValue(kMaxSpeedPercent);
  SpeedEdit->SetIncrement(1);
  // Set before OnChange is connected below, so that building the window does not run SpeedChange
  // and overwrite DefaultSpeedPercent.
  SpeedEdit->SetValue(100);

  RunGif->OnClick = [this](TPersistent* s) { RunGifClick(s); };
  StopGif->OnClick = [this](TPersistent* s) { StopGifClick(s); };
  NextFrameButton->OnClick = [this](TPersistent* s) { NextFrameButtonClick(s); };
  PrevFrameButton->OnClick = [this](TPersistent* s) { PrevFrameButtonClick(s); };
  FrameList->OnChange = [this](TPersistent* s) { FrameListChange(s); };
  SpeedEdit->OnChange = [this](TPersistent* s) { SpeedChange(s); };
  DelButton->OnClick = [this](TPersistent* s) { DelButtonClick(s); };
  EditButton->OnClick = [this](TPersistent* s) { EditButtonClick(s); };
  AddButton->OnClick = [this](TPersistent* s) { AddButtonClick(s); };
  OptionButton->OnClick = [this](TPersistent* s) { OptionButtonClick(s); };
  OnActivate = [this](TPersistent* s) { FormActivate(s); };

  // Two separate links: the subscription brings the project's changes here, and SetView lets other
  // windows ask for the shown copy and frame.
  if (TProject* project = EditorProject()) {
    listener_ = project->AddListener([this](const TProjectChange& change) { ProjectChanged(change); });
    project->SetView(this);
  }
}

TGifPreview::~TGifPreview() {
  // The view is withdrawn only while it is this window; another preview may have registered itself
  // since.
  if (TProject* project = listener_.Project(); project && project->View() == this) project->SetView(nullptr);
  if (GifPreview == this) GifPreview = nullptr;
}

TToolButton* TGifPreview::Button(const std::string& caption, const std::string& hint, TToolButtonStyle style,
                                 const std::string& picture) {
  return MakeToolButton(*this, ToolBar1, style, caption, hint, picture);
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

// Turns the check boxes and the Run button into flags. Stretch has no flag here, because
// ApplyPlayOptions sets it on the image control.
TAnimationFlags TGifPreview::PlayOptionFlags() const {
  TAnimationFlags flags = afLoop;
  if (RunGif->Down()) flags |= afAnimate;
  if (CBTransparent->Checked()) flags |= afTransparent;
  if (CBDither->Checked()) flags |= afDither;
  if (CBAutoDither->Checked()) flags |= afDitherOnPaletteDisplay;
  if (CBLoop->Checked()) flags |= afLoopEndless;
  if (CBThreaded->Checked()) flags |= afThreaded;
  // Buffered counts only together with Threaded: with Threaded off, afUnbuffered is set whatever
  // the Buffered box says.
  if (!CBThreaded->Checked() || !CBBuffered->Checked()) flags |= afUnbuffered;
  if (CBTile->Checked()) flags |= afTile;
  return flags;
}

// Null when the picture holds nothing or a graphic that is no GIF image.
TGIFImage* TGifPreview::PreviewCopy() const {
  return dynamic_cast<TGIFImage*>(PreviewImage->Picture()->Graphic());
}

void TGifPreview::SetCopy(TGIFImage* image) {
  PreviewImage->Picture()->Assign(image);
  // The object to connect is the one the picture now holds, not the image passed in, so it is
  // fetched back after the assignment.
  if (TGIFImage* copy = PreviewCopy()) EditorConnectShownCopy(*copy);
}

Integer TGifPreview::FrameCount() const { return listener_.OpenProject() ? listener_.OpenProject()->FrameCount() : 0; }

void TGifPreview::ProjectChanged(const TProjectChange& change) {
  TProject* project = listener_.OpenProject();
  // Handled ahead of the rest because it also reports a closed project, for which OpenProject
  // gives null. For the other events a missing project ends the method.
  if (change.Event == TProjectEvent::Replaced) {
    if (!project) {
      // Nothing of a closed project stays where Save or the frame
      // commands could take it for the next one.
      SetCopy(nullptr);
      FrameImage->Picture()->Assign(nullptr);
      FillFrameList(false);
      return;
    }
    // The copy has to come first: the play options are set on it, and ShowCurrentFrame renders
    // from it.
    SetCopy(project->Image());
    ApplyPlayOptions();
    CurrentFrame = 0;
    PreviewImage->Hide();
    ShowCurrentFrame();
    FillFrameList(true);
    PreviewImage->Repaint();
    return;
  }
  if (!project) return;
  // Used only by the cases that keep the copy, those for settings and colours. After a SetCopy
  // this pointer would no longer stand for what is shown.
  TGIFImage* copy = PreviewCopy();
  switch (change.Event) {
    case TProjectEvent::Replaced: return;
    case TProjectEvent::FramesDeleted: {
      SetCopy(project->Image());
      // The current frame follows its frame; when it went, the preview steps
      // as Next does on the shortened list.
      const std::vector<Integer>& deleted = change.Frames;
      // Tested before CurrentFrame moves, because the deleted numbers are those from before the
      // deletion.
      const bool current = std::find(deleted.begin(), deleted.end(), CurrentFrame) != deleted.end();
      // Each frame deleted ahead of the current one moves it down by one: with 1, 3 and 7 deleted,
      // current frame 5 becomes 3. The count is complete before the subtraction takes place.
      CurrentFrame -= Integer(std::count_if(deleted.begin(), deleted.end(),
                                            [this](Integer frame) { return frame < CurrentFrame; }));
      if (current)
        Step(true);
      else
        ShowCurrentFrame();
      FillFrameList(false);
      return;
    }
    case TProjectEvent::FrameAppended:
      // The new frame is current; it shows when it is asked for.
      SetCopy(project->Image());
      CurrentFrame = change.Frame;
      FillFrameList(false);
      return;
    case TProjectEvent::FrameMoved:
    case TProjectEvent::FramesExchanged:
      // CurrentFrame keeps its number, so the picture becomes that of whichever frame now stands
      // in this place.
      SetCopy(project->Image());
      ShowCurrentFrame();
      return;
    case TProjectEvent::PixelsChanged:
      SetCopy(project->Image());
      // A change to some other frame renews the copy but needs no new still picture.
      if (change.Frame == kAllFrames || change.Frame == CurrentFrame) ShowCurrentFrame();
      return;
    case TProjectEvent::SettingsChanged:
      // What a fresh copy takes of the settings.
      if (copy) copy->ReductionMethod = project->Image()->ReductionMethod;
      return;
    case TProjectEvent::ExtensionsChanged: SetCopy(project->Image()); return;
    case TProjectEvent::ColorTableChanged:
      // The copy keeps what only it has (a merged colour map, a frame's
      // size) and takes the new colour; frames rendered with the old one
      // show the new one at once.
      if (copy && change.Entry >= 0 && change.Entry < copy->GlobalColorTable().UsedEntries()) {
        copy->GlobalColorTable().SetEntry(change.Entry, project->Image()->GlobalColorTable().GetEntry(change.Entry));
        copy->DropCachedRendering();
      }
      PreviewImage->Update();
      ShowCurrentFrame();
      return;
  }
}

void TGifPreview::FillFrameList(bool selectFirst) {
  FrameList->Items().Clear();
  const Integer count = FrameCount();
  // The list counts from 1 and CurrentFrame from 0; FrameListChange takes the 1 off again.
  for (Integer i = 1; i <= count; ++i) FrameList->Items().Add(IntToStr(i));
  FrameList->SetItemIndex(selectFirst && count > 0 ? 0 : -1);
  // Wide enough for the last frame's number (digits may differ in width).
  Integer width = kFrameListWidth;
  // Measures a number made of one repeated digit, for 120 frames 000, 111 and on to 999, and keeps
  // the widest, so each three-digit number fits.
  for (char digit = '0'; digit <= '9'; ++digit)
    width = std::max(width, FrameList->WidthFor(std::string(IntToStr(count).size(), digit)));
  if (width == FrameList->Width()) return;
  FrameList->SetWidth(width);
  ToolBar1->Arrange();
}

void TGifPreview::ApplyPlayOptions() {
  TGIFImage* copy = PreviewCopy();
  if (!copy) return;
  PreviewImage->SetStretch(CBStretch->Checked() || CBTile->Checked());
  PreviewImage->SetTransparent(CBTransparent->Checked());
  if (CBStretch->Checked()) PreviewImage->SetAlign(alClient);
  // The order matters: the painter is halted before its flags change, so that it is not drawing
  // while they do, and the repaint is requested last, when the new flags are in place.
  copy->HaltPainter();
  copy->ChangeDrawFlags(PlayOptionFlags());
  PreviewImage->Invalidate();
}

void TGifPreview::RunGifClick(TPersistent*) {
  PreviewImage->Show();
  FrameImage->Hide();
  // The click has already pressed Run, so PlayOptionFlags now includes afAnimate.
  ApplyPlayOptions();
}

void TGifPreview::StopGifClick(TPersistent*) {
  PreviewImage->Hide();
  FrameImage->Show();
  // With Stop pressed Run is up, so the flags come without afAnimate and the copy no longer plays.
  ApplyPlayOptions();
  ShowCurrentFrame();
}

// Wraps round at both ends: of 5 frames, forward from 4 goes to 0 and back from 0 goes to 4. In an
// open project without frames a step back gives -1, which ShowCurrentFrame turns into 0.
void TGifPreview::Step(bool forward) {
  PreviewImage->Hide();
  const Integer count = FrameCount();
  if (forward)
    CurrentFrame = CurrentFrame < count - 1 ? CurrentFrame + 1 : 0;
  else
    CurrentFrame = CurrentFrame > 0 ? CurrentFrame - 1 : count - 1;
  FrameList->SetItemIndex(CurrentFrame);
  ShowCurrentFrame();
}

void TGifPreview::NextFrameButtonClick(TPersistent*) { Step(true); }
void TGifPreview::PrevFrameButtonClick(TPersistent*) { Step(false); }

void TGifPreview::FrameListChange(TPersistent*) {
  CurrentFrame = StrToInt(FrameList->Text()) - 1;
  ShowCurrentFrame();
}

void TGifPreview::FormActivate(TPersistent*) { ShowCurrentFrame(); }

void TGifPreview::SpeedChange(TPersistent*) {
  // Empty or unreadable text counts as 0, and a typed 5000 is cut to 1000.
  const Integer speed = std::clamp(StrToIntDef(SpeedEdit->Text(), 0), Integer(0), kMaxSpeedPercent);
  // Stored even when there is no copy whose speed could change.
  DefaultSpeedPercent = speed;
  if (TGIFImage* copy = PreviewCopy()) copy->ChangeAnimationSpeed(speed);
}

void TGifPreview::DelButtonClick(TPersistent*) {
  // The only frame stays, without a question.
  TProject* project = listener_.OpenProject();
  if (!project || !project->CanDeleteFrames({CurrentFrame})) return;
  if (Application->MessageBox("Are you sure that you want delete this frame?", "Warning",
                              MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  // CurrentFrame is left alone here; ProjectChanged moves it when the project reports the
  // deletion.
  project->DeleteFrames({CurrentFrame});
}

namespace {

// A frame whose table is full has no room for a transparent colour of its
// own; an index that only the pixels under the mask use serves instead (the
// last frame's transparent colour, when no other entry has it). The masked
// pixels take it and the frame gets a graphic control naming it. Nothing
// changes when every index also shows somewhere outside the mask.
void TransparentThroughMaskedIndex(TGIFSubImage& frame, HBITMAP mask) {
  TBorrowedBitmap wrapper(mask);
  // The loops below read the mask at every pixel of the frame, so a smaller mask cannot serve.
  if (wrapper.Width() < frame.Width() || wrapper.Height() < frame.Height()) return;
  TBitmap bytes;
  bytes.Assign(&wrapper);
  // At 8 bits a mask pixel is one byte, so flags[x] and pixels[x] speak of the same place.
  TDIBReader reader(bytes, pf8bit);
  // For each colour index, whether it occurs under the mask and whether it occurs outside. The
  // first index that is masked and not shown is taken: with 3 and 7 under the mask and 3 outside
  // as well, it is 7.
  std::array<bool, 256> masked{}, shown{};
  for (Integer y = 0; y < frame.Height(); ++y) {
    const Byte* flags = static_cast<const Byte*>(reader.RowAddress(y));
    const Byte* pixels = frame.ReadRow(y);
    for (Integer x = 0; x < frame.Width(); ++x) (flags[x] ? masked : shown)[pixels[x]] = true;
  }
  Integer index = -1;
  for (Integer i = 0; i < 256 && index < 0; ++i)
    if (masked[size_t(i)] && !shown[size_t(i)]) index = i;
  if (index < 0) return;
  // A graphic control names a single transparent index, so the masked pixels must all carry the
  // same one. The pixels outside the mask keep their colours.
  for (Integer y = 0; y < frame.Height(); ++y) {
    const Byte* flags = static_cast<const Byte*>(reader.RowAddress(y));
    Byte* pixels = frame.RowAt(y);
    for (Integer x = 0; x < frame.Width(); ++x)
      if (flags[x]) pixels[x] = Byte(index);
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  control->StoreTransparentFlag(true);
  control->StoreTransparentIndex(index);
  // The move hands the extension over to the frame's list.
  frame.ExtensionList->Add(std::move(control));
}

}  // namespace

void TGifPreview::AddButtonClick(TPersistent*) {
  TProject* project = listener_.OpenProject();
  if (!project) return;
  TBitmap bitmap;
  // This blank 10 by 10 picture becomes the frame when the project has none yet; otherwise the
  // last frame's picture replaces it.
  bitmap.SetSize(10, 10);
  const Integer count = FrameCount();
  TGIFSubImage* last = count > 0 ? project->Image()->Images->FrameAt(count - 1) : nullptr;
  // Taken from the project's image and not from the preview's copy, so a size set through
  // OptionButtonClick does not carry over.
  if (last) bitmap.Assign(last->RenderedBitmap());
  project->AppendFrame(&bitmap, [last](TGIFSubImage& added) {
    // The copy shows what the last frame shows: transparent where it is.
    if (last && last->TransparencyOn && last->MaskReady()) {
      added.TransparencyFromHandle(last->MaskBitmap);
      // No graphic control after the first attempt means that the mask brought no transparent
      // colour, so an index already in use is tried.
      if (!added.ControlExtension) TransparentThroughMaskedIndex(added, last->MaskBitmap);
    }
  });
}

void TGifPreview::OptionButtonClick(TPersistent*) {
  TGIFImage* copy = PreviewCopy();
  TGIFSubImage* frame =
      copy && CurrentFrame >= 0 && CurrentFrame < copy->Images->Count() ? copy->Images->FrameAt(CurrentFrame) : nullptr;
  // A frame without a picture has no size to change.
  if (!frame || frame->IsEmptyFrame()) throw EInvalidGraphicOperation("The current frame has no picture.");
  // The fields start with the placement size of the frame in the copy.
  OptionForm->EditWidth->SetText(IntToStr(frame->GetPlacement(ppWidth)));
  OptionForm->EditHeight->SetText(IntToStr(frame->GetPlacement(ppHeight)));
  if (OptionForm->ShowModal() != mrOk) return;
  // Only the copy's rendering of the frame changes size.
  TBitmap* bitmap = frame->RenderedBitmap();
  bitmap->SetWidth(StrToInt(OptionForm->EditWidth->Text()));
  bitmap->SetHeight(StrToInt(OptionForm->EditHeight->Text()));
  listener_.OpenProject()->MarkModified();
  ShowCurrentFrame();
}

void TGifPreview::ShowCurrentFrame() {
  if (!listener_.OpenProject()) return;
  const Integer count = FrameCount();
  // The upper limit comes first: without frames count - 1 is -1, and the next line lifts that to
  // 0.
  if (CurrentFrame > count - 1) CurrentFrame = count - 1;
  if (CurrentFrame < 0) CurrentFrame = 0;
  // A project without frames has nothing to show.
  if (!StopGif->Enabled() || count == 0) return;
  // The message stands while the frame is rendered; afterwards the progress display is reset and
  // the counter set.
  EditorShowMessage("Redering");
  FrameImage->Picture()->Bitmap()->Assign(PreviewCopy()->Images->FrameAt(CurrentFrame)->RenderedBitmap());
  EditorShowMessage("Ready");
  EditorResetProgress();
  EditorShowFrameCounter(CurrentFrame, count);
}

void TGifPreview::ShowPicture(TBitmap* picture) {
  if (picture)
    FrameImage->Picture()->Bitmap()->Assign(picture);
  else
    FrameImage->Picture()->Assign(nullptr);
  // Repaint draws immediately instead of waiting for the next paint message.
  FrameImage->Repaint();
}

void TGifPreview::EditButtonClick(TPersistent*) {
  // True means that the frame editor was already there and has come forward, so no second one is
  // opened.
  if (EditorShowFrameEditor()) return;
  TGIFImage* copy = PreviewCopy();
  // CurrentFrame can be set from outside, so it is tested against the copy before it is used as an
  // index.
  if (!copy || CurrentFrame < 0 || CurrentFrame >= copy->Images->Count()) return;
  TGIFSubImage& frame = *copy->Images->FrameAt(CurrentFrame);
  TBitmap* picture = frame.RenderedBitmap();
  if (!picture || picture->Empty()) {
    // A frame without pixels has nothing to paint on.
    Application->MessageBox("This frame has no pixels to edit.", "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The editor receives the copy's rendering, so a size set through OptionButtonClick is the one
  // it opens with, as long as the copy has not been replaced since.
  EditorOpenFrameEditor(*picture, CurrentFrame, TransparentPixels(frame));
}
