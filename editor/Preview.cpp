#include "editor/Preview.h"

#include "editor/Client.h"
#include <algorithm>
#include <array>

#include "editor/Main.h"
#include "editor/OptionDlg.h"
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
  if (Rozora) ToolBar1->SetImages(Rozora->ImageList1);
  FrameList = Add<TComboBox>(ToolBar1);
  FrameList->SetWidth(kFrameListWidth);
  ToolBar1->Arrange();
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  PrevFrameButton = Button("<", "Previous frame|", tbsButton, "previous");
  NextFrameButton = Button(">", "Next frame|", tbsButton, "next");
  RunGif = Button("Run", "Run animation|", tbsCheck, "play");
  StopGif = Button("Stop", "Stop animation|", tbsCheck, "stop");
  RunGif->SetGrouped(true);
  StopGif->SetGrouped(true);
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  AddButton = Button("+", "Add frame|Add frame to the end of project", tbsButton, "add-frame");
  EditButton = Button("E", "Edit frame|", tbsButton, "edit-frame");
  DelButton = Button("-", "Delete frame|Delete current frame", tbsButton, "delete-frame");
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  OptionButton = Button("O", "", tbsButton, "options");
  EnableCommands(false);
  ScrollBox1 = Add<TScrollBox>(TabSheet1);
  ScrollBox1->SetAlign(alClient);
  FrameImage = Add<TImage>(ScrollBox1);
  FrameImage->SetAutoSize(true);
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

  project_ = EditorProject();
  if (project_) {
    listener_ = project_->AddListener([this](const TProjectChange& change) { ProjectChanged(change); });
    project_->SetView(this);
  }
}

TGifPreview::~TGifPreview() {
  if (TProject* project = Project()) {
    project->RemoveListener(listener_);
    if (project->View() == this) project->SetView(nullptr);
  }
  if (GifPreview == this) GifPreview = nullptr;
}

TProject* TGifPreview::Project() const { return project_ && EditorProject() == project_ ? project_ : nullptr; }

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

TAnimationFlags TGifPreview::PlayOptionFlags() const {
  TAnimationFlags flags = afLoop;
  if (RunGif->Down()) flags |= afAnimate;
  if (CBTransparent->Checked()) flags |= afTransparent;
  if (CBDither->Checked()) flags |= afDither;
  if (CBAutoDither->Checked()) flags |= afDitherOnPaletteDisplay;
  if (CBLoop->Checked()) flags |= afLoopEndless;
  if (CBThreaded->Checked()) flags |= afThreaded;
  if (!CBThreaded->Checked() || !CBBuffered->Checked()) flags |= afUnbuffered;
  if (CBTile->Checked()) flags |= afTile;
  return flags;
}

TGIFImage* TGifPreview::PreviewCopy() const {
  return dynamic_cast<TGIFImage*>(PreviewImage->Picture()->Graphic());
}

void TGifPreview::SetCopy(TGIFImage* image) {
  PreviewImage->Picture()->Assign(image);
  if (Rozora) Rozora->SetUpPreviewCopy();
}

Integer TGifPreview::FrameCount() const { return Project() ? Project()->FrameCount() : 0; }

void TGifPreview::ProjectChanged(const TProjectChange& change) {
  TProject* project = Project();
  if (!project) return;
  switch (change.Event) {
    case TProjectEvent::Replaced:
      if (!project->IsOpen()) {
        // Nothing of a closed project stays where Save or the frame
        // commands could take it for the next one.
        SetCopy(nullptr);
        FrameImage->Picture()->Assign(nullptr);
        FillFrameList(false);
        return;
      }
      SetCopy(project->Image());
      ApplyPlayOptions();
      CurrentFrame = 0;
      PreviewImage->Hide();
      ShowCurrentFrame();
      FillFrameList(true);
      PreviewImage->Repaint();
      return;
    case TProjectEvent::ColorTableChanged:
      // The copy keeps what only it has (a merged colour map, a frame's
      // size) and takes the new colours; frames rendered with the old ones
      // show the new ones at once.
      if (TGIFImage* copy = PreviewCopy()) {
        copy->GlobalColorTable().Assign(&project->Image()->GlobalColorTable());
        copy->DropCachedRendering();
      }
      PreviewImage->Update();
      ShowCurrentFrame();
      return;
    case TProjectEvent::ExtensionsChanged: SetCopy(project->Image()); return;
    case TProjectEvent::FramesChanged:
    case TProjectEvent::PixelsChanged:
      SetCopy(project->Image());
      if (ownCommand_) return;
      if (FrameList->Items().Count() != FrameCount()) FillFrameList(false);
      ShowCurrentFrame();
      return;
  }
}

namespace {

// Marks a window's own command while it runs.
struct OwnCommand {
  bool& flag;
  explicit OwnCommand(bool& f) : flag(f) { flag = true; }
  ~OwnCommand() { flag = false; }
};

}  // namespace

void TGifPreview::FillFrameList(bool selectFirst) {
  FrameList->Items().Clear();
  const Integer count = FrameCount();
  for (Integer i = 1; i <= count; ++i) FrameList->Items().Add(IntToStr(i));
  FrameList->SetItemIndex(selectFirst && count > 0 ? 0 : -1);
  // Wide enough for the last frame's number (digits may differ in width).
  Integer width = kFrameListWidth;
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
  copy->HaltPainter();
  copy->ChangeDrawFlags(PlayOptionFlags());
  PreviewImage->Invalidate();
}

void TGifPreview::RunGifClick(TPersistent*) {
  PreviewImage->Show();
  FrameImage->Hide();
  ApplyPlayOptions();
}

void TGifPreview::StopGifClick(TPersistent*) {
  PreviewImage->Hide();
  FrameImage->Show();
  ApplyPlayOptions();
  ShowCurrentFrame();
}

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
  const Integer speed = std::clamp(StrToIntDef(SpeedEdit->Text(), 0), Integer(0), kMaxSpeedPercent);
  DefaultSpeedPercent = speed;
  if (TGIFImage* copy = PreviewCopy()) copy->ChangeAnimationSpeed(speed);
}

void TGifPreview::DelButtonClick(TPersistent*) {
  // The only frame stays: a GIF image without frames cannot be saved.
  if (FrameCount() <= 1) return;
  if (Application->MessageBox("Are you sure that you want delete this frame?", "Warning",
                              MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  {
    OwnCommand own(ownCommand_);
    if (!Project()->DeleteFrames({CurrentFrame})) return;
  }
  Step(true);
  FillFrameList(false);
}

namespace {

// A frame whose table is full has no room for a transparent colour of its
// own; an index that only the pixels under the mask use serves instead (the
// last frame's transparent colour, when no other entry has it). The masked
// pixels take it and the frame gets a graphic control naming it. Nothing
// changes when every index also shows somewhere outside the mask.
void TransparentThroughMaskedIndex(TGIFSubImage& frame, HBITMAP mask) {
  TBorrowedBitmap wrapper(mask);
  if (wrapper.Width() < frame.Width() || wrapper.Height() < frame.Height()) return;
  TBitmap bytes;
  bytes.Assign(&wrapper);
  TDIBReader reader(bytes, pf8bit);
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
  for (Integer y = 0; y < frame.Height(); ++y) {
    const Byte* flags = static_cast<const Byte*>(reader.RowAddress(y));
    Byte* pixels = frame.RowAt(y);
    for (Integer x = 0; x < frame.Width(); ++x)
      if (flags[x]) pixels[x] = Byte(index);
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  control->StoreTransparentFlag(true);
  control->StoreTransparentIndex(index);
  frame.ExtensionList->Add(std::move(control));
}

}  // namespace

void TGifPreview::AddButtonClick(TPersistent*) {
  TProject* project = Project();
  if (!project || !project->IsOpen()) return;
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  const Integer count = FrameCount();
  TGIFSubImage* last = count > 0 ? project->Image()->Images->FrameAt(count - 1) : nullptr;
  if (last) bitmap.Assign(last->RenderedBitmap());
  {
    OwnCommand own(ownCommand_);
    project->AppendFrame(&bitmap, [last](TGIFSubImage& added) {
      // The copy shows what the last frame shows: transparent where it is.
      if (last && last->TransparencyOn && last->MaskReady()) {
        added.TransparencyFromHandle(last->MaskBitmap);
        if (!added.ControlExtension) TransparentThroughMaskedIndex(added, last->MaskBitmap);
      }
    });
  }
  CurrentFrame = FrameCount() - 1;
  FillFrameList(false);
}

void TGifPreview::OptionButtonClick(TPersistent*) {
  TGIFImage* copy = PreviewCopy();
  TGIFSubImage* frame =
      copy && CurrentFrame >= 0 && CurrentFrame < copy->Images->Count() ? copy->Images->FrameAt(CurrentFrame) : nullptr;
  // A frame without a picture has no size to change.
  if (!frame || frame->IsEmptyFrame()) throw EInvalidGraphicOperation("The current frame has no picture.");
  OptionForm->EditWidth->SetText(IntToStr(frame->GetPlacement(ppWidth)));
  OptionForm->EditHeight->SetText(IntToStr(frame->GetPlacement(ppHeight)));
  if (OptionForm->ShowModal() != mrOk) return;
  // Only the copy's rendering of the frame changes size.
  TBitmap* bitmap = frame->RenderedBitmap();
  bitmap->SetWidth(StrToInt(OptionForm->EditWidth->Text()));
  bitmap->SetHeight(StrToInt(OptionForm->EditHeight->Text()));
  Project()->MarkModified();
  ShowCurrentFrame();
}

void TGifPreview::ShowCurrentFrame() {
  if (!Rozora || !Project() || !Project()->IsOpen()) return;
  const Integer count = FrameCount();
  if (CurrentFrame > count - 1) CurrentFrame = count - 1;
  if (CurrentFrame < 0) CurrentFrame = 0;
  // A project without frames has nothing to show.
  if (!StopGif->Enabled() || count == 0) return;
  TStatusBar* status = Rozora->StatusBar;
  status->Panels(0)->SetText("Redering");
  status->Repaint();
  FrameImage->Picture()->Bitmap()->Assign(PreviewCopy()->Images->FrameAt(CurrentFrame)->RenderedBitmap());
  status->Panels(0)->SetText("Ready");
  Rozora->ProgressBar->SetPosition(0);
  Rozora->ShowFrameCounter(CurrentFrame, count);
  status->Repaint();
}

void TGifPreview::EditButtonClick(TPersistent*) {
  if (GifClientForm) {
    GifClientForm->Show();
    GifClientForm->SetWindowState(wsNormal);
    return;
  }
  TGIFImage* copy = PreviewCopy();
  if (!copy || CurrentFrame < 0 || CurrentFrame >= copy->Images->Count()) return;
  TGIFSubImage& frame = *copy->Images->FrameAt(CurrentFrame);
  TBitmap* picture = frame.RenderedBitmap();
  if (!picture || picture->Empty()) {
    // A frame without pixels has nothing to paint on.
    Application->MessageBox("This frame has no pixels to edit.", "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  Application->CreateForm(GifClientForm);
  GifClientForm->OpenOn(*picture, CurrentFrame, TransparentPixels(frame));
}
