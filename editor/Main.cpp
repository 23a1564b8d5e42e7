#include "editor/Main.h"

#include "editor/Client.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>

#include "editor/core/BlankFrames.h"
#include "editor/core/ProjectFile.h"
#include "editor/NewGIF.h"
#include "editor/FrameOptionDlg.h"
#include "editor/OpenWizDlg.h"
#include "editor/Optimize.h"
#include "editor/Preview.h"
#include "editor/SaveJPEGDlg.h"
#include "gif/GIFPainter.h"
#include "platform/graphics/Jpeg.h"
#include "platform/services/Registry.h"
#include "platform/services/Shell.h"

TRozora* Rozora = nullptr;

namespace {

const char* const SeverityNames[3] = {"Info", "Warning", "Error"};
const char* const kBaseCaption = "Tavrel Pelisko Pro";
constexpr Integer kMaxRecentProjects = 7;

// The addresses behind the links, as settings with these defaults.
const char* const kHomePage = "https://tavrel.example/pelisko/";
const char* const kHelpPage = "https://tavrel.example/pelisko/help.html";
const char* const kContact = "mailto:pelisko@tavrel.example";

// A file's full path (the current folder before a relative one).
std::string FullPath(const std::string& name) {
  if (name.empty()) return name;
  return std::filesystem::absolute(name).lexically_normal().string();
}

// The links' labels: 13-pixel bold italic Times New Roman.
TControlFont LabelFont(TColorValue color) { return {"Times New Roman", 13, 0, true, true, color}; }

// Where a window lies and how it is put there: a control's outer bounds, or
// the main window's place inside the window manager's frame, which comes
// back exactly as it was read.
struct Placement {
  std::function<TScreenArea()> get;
  std::function<void(const TScreenArea&)> set;
};

Placement OuterPlace(TControl& control) {
  return {[&control] {
            return TScreenArea{control.Left(), control.Top(), control.Left() + control.Width(),
                               control.Top() + control.Height()};
          },
          [&control](const TScreenArea& place) {
            control.SetBounds(place.Left, place.Top, place.Width(), place.Height());
          }};
}

Placement InnerPlace(TForm& form) {
  return {[&form] { return form.InnerBounds(); }, [&form](const TScreenArea& place) { form.SetInnerBounds(place); }};
}

// A stored place kept inside an area, as a user expects after changing to a
// smaller screen: the size at most the area's (and at least minimum), the
// window moved in so that it lies wholly inside (at the area's top-left
// corner when it is larger). The window's own minimum size may make it
// larger than asked; it is then placed by the size it took.
void PlaceInside(const Placement& window, Integer left, Integer top, Integer width, Integer height,
                 const TScreenArea& area, Integer minimum = 1) {
  const auto inside = [](Integer start, Integer size, Integer low, Integer high) {
    return std::clamp(start, low, std::max(high - size, low));
  };
  const auto place = [&](Integer w, Integer h) {
    const Integer x = inside(left, w, area.Left, area.Right), y = inside(top, h, area.Top, area.Bottom);
    window.set({x, y, x + w, y + h});
  };
  width = std::clamp(width, minimum, std::max(area.Width(), minimum));
  height = std::clamp(height, minimum, std::max(area.Height(), minimum));
  place(width, height);
  const TScreenArea taken = window.get();
  if (taken.Width() != width || taken.Height() != height) place(taken.Width(), taken.Height());
}

}  // namespace

TRozora::TRozora() {
  SetCaption("Pelisko Pro");
  SetFormStyle(fsMDIForm);
  SetBounds(206, 130, 587, 386);

  ImageList1 = Add<TImageList>(MainImageNames());
  BuildMenus();
  BuildToolBars();
  // The status bar goes first so that it sits below the progress panel.
  StatusBar = Add<TStatusBar>(this);
  StatusBar->AddPanel(440);
  StatusBar->AddPanel(50, "Tavrel Pelisko");
  BuildBottomPanel();
  avi_ = std::make_unique<TAviOperations>(
      *ProgressBar, TAviOperations::THooks{
                        .Running =
                            [this](bool running) {
                              EnableCommandGroup(kReplacingGroup, !running);
                              EnableProjectCommands(!running && Project.IsOpen());
                            },
                        .Warning = [this](TPersistent* sender, Byte severity,
                                          const std::string& message) { ImageWarning(sender, severity, message); },
                        .Close = [this] { Close(); },
                    });

  OpenGifDialog = std::make_unique<TOpenDialog>();
  OpenGifDialog->Filter =
      "All (*.gif;*.avi;*.jpg;*.gif;*.jpeg;*.bmp)|*.gif;*.avi;*.jpg;*.jpeg;*.bmp|Gif files|*.gif|"
      "Video for windows|*.avi|Bmp files|*.bmp|Jpeg files|*.jpg;*.jpeg|All files|*.*";
  SaveGif = std::make_unique<TSaveDialog>();
  SaveGif->DefaultExt = "gif";
  SaveGif->Filter = "Gif files|*.gif|Jpg files|*.jpg;*.jpeg|Bmp files|*.bmp|Video for windows|*.avi";
  ExportDialog1 = std::make_unique<TSaveDialog>();
  ExportDialog1->DefaultExt = "bmp";
  ExportDialog1->Filter = "BMP Files|*.bmp|GIF Files|*.gif|JPG and JPEG Files|*.jpg;*.jpeg";
  ImportDialog1 = std::make_unique<TOpenPictureDialog>();
  ImportDialog1->Filter =
      "All (*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
      "GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
      "Bitmaps (*.bmp)|*.bmp";

  OnShow = [this](TPersistent* s) { FormShow(s); };
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };
  OnResize = [this](TPersistent* s) { FormResize(s); };
  clipboardViewer_.OnChange = [this](TPersistent*) { UpdatePasteCommand(); };

  // Creation: every image made from now on (projects, the preview's copies,
  // temporary images) paints straight onto its target, without a composed
  // bitmap; then the start directory, the drawing tools off.
  DefaultDrawFlags |= afUnbuffered;
  SetEditorProject(&Project);
  projectListener_ = Project.AddListener([this](const TProjectChange& change) { ProjectChanged(change); });
  // The pixels that one opened file may hold, in millions, when the
  // settings give them ("LoadBudgetMegapixels"); else the library's default.
  const Integer megapixels = TRegIniFile(kSettingsKey).ReadInteger(kOptionSection, "LoadBudgetMegapixels", 0);
  SetMaxLoadedPixels(Int64(std::max(megapixels, 0)) * 1000000);
  StartDir = GetCurrentDir();
  EnableDrawingTools(false);
  FormResize(this);
  InstallEditorServices(services_);
}

TRozora::~TRozora() {
  RemoveEditorServices(services_);
  if (Rozora == this) Rozora = nullptr;
}

void TRozora::BuildMenus() {
  MainMenu1 = Add<TMainMenu>();
  MainMenu1->SetImages(ImageList1);
  TMenuItem* menu = nullptr;
  for (const TCommand& command : MainCommands()) {
    if (command.kind == TCommand::kMenu) {
      menu = this->*command.item = MainMenu1->Add(command.caption);
      continue;
    }
    if (command.kind == TCommand::kLine) {
      menu->Add("-");
      continue;
    }
    if (!command.item) continue;
    TMenuItem* item = this->*command.item = menu->Add(command.caption);
    if (*command.shortCut) item->SetShortCut(command.shortCut);
    if (*command.moreKeys) item->AddShortCut(command.moreKeys);
    item->SetHint(command.hint);
    if (*command.picture) item->SetImageIndex(ImageList1->IndexOf(command.picture));
    if (command.hidden) item->SetVisible(false);
    if (command.startsOff & kItemControl) item->SetEnabled(false);
    if (command.run) item->OnClick = TCommandClick{this, &command};
  }
  SetMenu(MainMenu1);
}

void TRozora::BuildToolBars() {
  ControlBar1 = Add<TControlBar>(this);
  ControlBar1->SetAlign(alTop);
  for (const TCommandBar& layout : MainCommandBars()) {
    TToolBar* bar = Add<TToolBar>(ControlBar1);
    this->*layout.bar = bar;
    bar->SetImages(ImageList1);
    for (TToolButton* TRozora::*member : layout.buttons) {
      if (!member) {
        Add<TToolButton>(bar)->SetStyle(tbsSeparator);
        continue;
      }
      const TCommand* command = ButtonCommand(member);
      // A button shows its picture, or its letter where the image list has
      // no such picture.
      TToolButton* button =
          MakeToolButton(*this, bar, command->style, command->letter, command->ButtonHint(), command->picture);
      this->*member = button;
      if (command->hidden) button->SetVisible(false);
      if (command->startsOff & kButtonControl) button->SetEnabled(false);
      if (command->run) button->OnClick = TCommandClick{this, command};
    }
    bar->Arrange();
  }
  SelectDrawingTool(TToolKind::Cursor);

  ToolBar1->SetBounds(12, 2, ToolBar1->Width(), ToolBar1->Height());
  ToolBar4->SetBounds(360, 2, ToolBar4->Width(), ToolBar4->Height());
  ToolBar3->SetBounds(12, 28, ToolBar3->Width(), ToolBar3->Height());
}

void TRozora::BuildBottomPanel() {
  Panel1 = Add<TPanel>(this);
  Panel1->SetHeight(18);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetAlign(alBottom);

  const auto label = [this](TLabel*& target, const std::string& caption, Integer left, Integer top,
                            TColorValue color) {
    target = Add<TLabel>(Panel1);
    target->SetTransparent(true);
    target->SetFont(LabelFont(color));
    target->SetCaption(caption);
    target->SetLeft(left);
    target->SetTop(top);
  };
  label(Label3, "Progress:", 5, 2, clWhite);
  label(Label1, "Progress:", 4, 1, clBlack);
  ProgressBar = Add<TProgressBar>(Panel1);
  ProgressBar->SetBounds(64, 2, 196, 14);
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);

  std::string contact = ContactAddress();
  if (contact.rfind("mailto:", 0) == 0) contact = contact.substr(7);
  label(Label5, contact, 273, 2, clWhite);
  label(Label6, contact, 272, 1, clBlue);
  label(Label2, "Tavrel Pelisko Pro 1.0 Home Page", 449, 2, clWhite);
  label(HomePage, "Tavrel Pelisko Pro 1.0 Home Page", 448, 1, clBlue);
  for (TLabel* link : {Label6, HomePage}) {
    TControlFont font = LabelFont(clBlue);
    font.Underline = true;
    link->SetFont(font);
    link->SetCursor(crHandPoint);
  }
  HomePage->SetHint("Go to my Home Page|");
  HomePage->OnClick = [this](TPersistent* s) { HomePageClick(s); };
  Label6->OnClick = [this](TPersistent* s) { Label6Click(s); };
}

// ---------------------------------------------------------------------------
// First show and closing

void TRozora::FormShow(TPersistent*) {
  if (Application->ParamCount() >= 1) {
    // A file that cannot be opened is reported, and the first show goes on.
    const std::string name = Application->ParamStr(1);
    if (!Application->Dispatch([&] { OpenProjectFile(name); })) CloseProject();
  } else {
    CloseProject();
  }
  UpdatePasteCommand();
  Application->OnHint = [this](TPersistent* s) { ShowHintInStatus(s); };
  LoadRecentProjects();
  TRegIniFile settings(kSettingsKey);
  OpenWizForm->ShowNextTime->SetChecked(settings.ReadBool(kOptionSection, "ShowOpenWiz", true));
  if (OpenWizForm->ShowNextTime->Checked()) OpenWizForm->ShowModal();
  LoadWindowSettings();
}

void TRozora::FormClose(TPersistent*, TCloseAction& Action) {
  if (avi_->DeferClose()) {
    // The editor closes once the conversion or export has ended.
    Action = caNone;
    return;
  }
  if (TGIFImage* copy = ShownCopy()) copy->HaltPainter();
  if (Project.IsOpen()) {
    switch (MessageDlg("Save changes?", mtConfirmation, {mbYes, mbNo, mbCancel})) {
      case mrYes: {
        // A failing save keeps the editor open with its error.
        bool saved = false;
        Application->Dispatch([&] {
          SaveButtonClick(this);
          saved = true;
        });
        if (!saved) {
          Action = caNone;
          return;
        }
        break;
      }
      case mrNo: break;
      default: Action = caNone; return;
    }
  }
  // From here on the editor closes: a store that cannot be written is
  // reported, and the closing goes on.
  Application->Dispatch([this] { SaveWindowSettings(); });
  // The frame editor answered its question when the closing began (Yes
  // stored the frame before "Save changes?", No gave it up): it goes now,
  // before closing the project would ask it again.
  if (GifClientForm && Application->OwnsForm(GifClientForm)) Application->FreeForm(GifClientForm);
  CloseProject();
  Application->Dispatch([this] { SaveRecentProjects(); });
  Application->OnHint = nullptr;
  for (TForm* tool : {static_cast<TForm*>(FrameOptionForm), static_cast<TForm*>(OptimizerForm)})
    if (tool && Application->OwnsForm(tool)) Application->FreeForm(tool);
}

void TRozora::CloseButtonClick(TPersistent*) { Close(); }

void TRozora::FormResize(TPersistent*) {
  if (StatusBar) StatusBar->Panels(0)->SetWidth(Width() - framePanelRoom_);
}

// ---------------------------------------------------------------------------
// Command groups, status output and warnings

void TRozora::EnableCommandGroup(TCommandGroup group, bool on) {
  if (group == kProjectGroup && GifPreview) GifPreview->EnableCommands(on);
  for (const TCommandBar& layout : MainCommandBars())
    if (layout.groups & group) (this->*layout.bar)->SetEnabled(on);
  for (const TCommand& command : MainCommands()) {
    if (!(command.groups & group)) continue;
    if (command.item) (this->*command.item)->SetEnabled(on);
    if (command.button) (this->*command.button)->SetEnabled(on);
  }
}

void TRozora::EnableProjectCommands(bool on) { EnableCommandGroup(kProjectGroup, on); }

void TRozora::EnableDrawingTools(bool on) { EnableCommandGroup(kDrawingGroup, on); }

namespace {

// The drawing tool buttons and their tools.
constexpr std::pair<TToolButton* TRozora::*, TToolKind> kToolButtons[] = {
    {&TRozora::CursorlButton, TToolKind::Cursor},   {&TRozora::SelectButton, TToolKind::Select},
    {&TRozora::GetColorButton, TToolKind::Picker},  {&TRozora::PenButton, TToolKind::Pen},
    {&TRozora::LongPenButton, TToolKind::LongPen},  {&TRozora::LineButton, TToolKind::Line},
    {&TRozora::QuadButton, TToolKind::Rectangle},   {&TRozora::EllipseButton, TToolKind::Ellipse},
    {&TRozora::FillButton, TToolKind::Fill}};

}  // namespace

void TRozora::ReleaseToolButtons() {
  for (Integer i = 0; i < ToolBar4->ButtonCount(); ++i) ToolBar4->Buttons(i)->SetDown(false);
}

void TRozora::SelectDrawingTool(TToolKind tool) {
  drawingTool_ = tool;
  for (const auto& [button, kind] : kToolButtons) (this->*button)->SetDown(kind == tool);
}

void TRozora::ToolButtonClick(TToolButton* button) {
  if (GifClientForm && GifClientForm->HasFloatingSelection()) GifClientForm->StampSelection();
  ReleaseToolButtons();
  for (const auto& [member, kind] : kToolButtons)
    if (this->*member == button) SelectDrawingTool(kind);
  if (GifClientForm) GifClientForm->SetPictureCursor(button == CursorlButton ? crDefault : crCross);
}

void TRozora::ShowHintInStatus(TPersistent*) { StatusBar->Panels(0)->SetText(Application->Hint()); }

void TRozora::ImageWarning(TPersistent*, Byte Severity, const std::string& Message) {
  const std::string severity = Severity < 3 ? SeverityNames[Severity] : IntToStr(Severity);
  const std::string text =
      "GIF Message:\rSeverity: " + severity + "\rMessage:  " + Message;
  if (MessageDlg(text, mtWarning, {mbAbort, mbIgnore, mbAll}) != mrIgnore)
    throw GIFException("GIF file aborted");
}

std::string FrameCounterText(Integer index, Integer count) {
  return " Frame " + IntToStr(index + 1) + " of " + IntToStr(count);
}

void TRozora::PainterFrameChanged(TPersistent* Sender) {
  auto* painter = dynamic_cast<TGIFPainter*>(Sender);
  if (!painter) return;
  if (painter->ActiveFrame < 0) {
    ShowInFramePanel("");
  } else {
    ShowFrameCounter(painter->ActiveFrame, painter->SourceImage->Images->Count());
    StatusBar->Repaint();
  }
}

void TRozora::ShowInFramePanel(const std::string& text, Integer count) {
  Integer room = std::max<Integer>(100, StatusBar->PanelWidthFor(text));
  if (count > 0) room = std::max(room, StatusBar->PanelWidthFor(FrameCounterText(count - 1, count)));
  StatusBar->Panels(1)->SetText(text);
  if (room == framePanelRoom_) return;
  framePanelRoom_ = room;
  FormResize(this);
}

void TRozora::ShowFrameCounter(Integer index, Integer count) {
  ShowInFramePanel(FrameCounterText(index, count), count);
}

void TRozora::ImageProgress(TPersistent*, TProgressStage Stage, Byte PercentDone, bool, const TRect&,
                            const std::string& Msg) {
  if (Stage == psEnding) {
    ProgressBar->SetPosition(0);
    StatusBar->Panels(0)->SetText("");
    return;
  }
  // Long operations report often; what shows changes only now and then.
  if (ProgressBar->Position() == PercentDone && StatusBar->Panels(0)->Text() == Msg) return;
  ProgressBar->SetPosition(PercentDone);
  StatusBar->Panels(0)->SetText(Msg);
  ProgressBar->Repaint();
  StatusBar->Repaint();
}

// ---------------------------------------------------------------------------
// Project lifecycle

void TRozora::CloseProject() {
  if (!Project.FileName().empty()) AddRecentProject(Project.FileName());
  Project.Close();
}

void TRozora::ProjectChanged(const TProjectChange& change) {
  if (change.Event != TProjectEvent::Replaced) return;
  if (!Project.IsOpen())
    SetCaption(kBaseCaption);
  else
    SetCaption(std::string(kBaseCaption) + ": " +
               (Project.FileName().empty() ? std::string("New Gif") : ExtractFileName(Project.FileName())));
  if (Project.IsOpen()) ShowInFramePanel("");
  EnableProjectCommands(Project.IsOpen());
}

void TRozora::ReplaceProject(std::unique_ptr<TGIFImage> image, const std::string& fileName) {
  // An opened file joins the recent list, as the name of a project that a
  // new one replaces does.
  const std::string recent = fileName.empty() ? Project.FileName() : fileName;
  if (!recent.empty()) AddRecentProject(recent);
  Project.Replace(std::move(image), fileName);
}

bool TRozora::ConfirmProjectReplace(bool evenUnchanged) {
  if (!Project.AskGuards()) return false;
  if (!Project.IsOpen() || (!Project.Modified() && !evenUnchanged)) return true;
  switch (MessageDlg("Save changes?", mtConfirmation, {mbYes, mbNo, mbCancel})) {
    case mrYes: {
      bool saved = false;
      Application->Dispatch([&] { saved = SaveProject(); });
      return saved;
    }
    case mrNo: return true;
    default: return false;
  }
}

void TRozora::PrepareFileDialog(TOpenDialog& dialog) const {
  dialog.InitialDir = Project.FileName().empty() ? std::string() : ExtractFilePath(Project.FileName());
}

void TRozora::OpenButtonClick(TPersistent*) {
  if (GifPreview) GifPreview->PressStop();
  PrepareFileDialog(*OpenGifDialog);
  if (!OpenGifDialog->Execute()) return;
  OpenProjectFile(OpenGifDialog->FileName);
}

void TRozora::CreateButtonClick(TPersistent*) {
  if (CreateGIFForm->ShowModal() != mrOk) return;
  const Integer count = StrToIntDef(CreateGIFForm->FrameCountEdit->Text(), 0);
  const Integer width = StrToIntDef(CreateGIFForm->FrameWidthEdit->Text(), 0);
  const Integer height = StrToIntDef(CreateGIFForm->FrameHeightEdit->Text(), 0);
  // A negative size is refused as a zero one: nothing changes.
  if (count <= 0 || width <= 0 || height <= 0) {
    Application->MessageBox("One of parameter = 0.", "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // More than the library can hold is refused before anything is made.
  if (const std::string refusal = BlankFramesRefusal(count, width, height); !refusal.empty()) {
    Application->MessageBox(refusal, "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!ConfirmProjectReplace()) return;
  TCursorOverride wait(crHourGlass);
  // The frames are made before the open project goes, so that a Create that
  // fails leaves it as it was.
  auto image = std::make_unique<TGIFImage>();
  SetUpProjectImage(*image);
  image->ReductionMethod = rdOctreeSystem;
  AppendBlankFrames(*image, count, width, height);
  ReplaceProject(std::move(image), "");
}

void TRozora::Saveas1Click(TPersistent*) {
  PrepareFileDialog(*SaveGif);
  SaveGif->FileName.clear();
  if (!SaveGif->Execute()) return;
  SaveProjectAs(SaveGif->FileName, true);
}

void TRozora::Optimize1Click(TPersistent*) {
  if (!Project.IsOpen()) return;
  if (TGIFImage* copy = ShownCopy()) {
    copy->MergeColorTables();
    Project.MarkModified();
  }
}

void TRozora::SaveButtonClick(TPersistent*) { SaveProject(); }

bool TRozora::SaveProject() {
  if (!Project.FileName().empty()) return SaveProjectAs(Project.FileName(), false);
  PrepareFileDialog(*SaveGif);
  SaveGif->FileName.clear();
  if (!SaveGif->Execute()) return false;
  return SaveProjectAs(SaveGif->FileName, false);
}

bool TRozora::SaveProjectAs(const std::string& name, bool caption) {
  TCursorOverride wait(crHourGlass);
  TGIFImage* copy = ShownCopy();
  if (!copy) throw EInvalidGraphicOperation("There is no image to save");
  const std::string ext = UpperCase(ExtractFileExt(name));
  const bool jpeg = ext == ".JPG" || ext == ".JPEG";
  // The JPEG options come before the name is taken: their Cancel leaves the
  // project's name and the caption as they were.
  if (jpeg && SaveJPEGForm->ShowModal() != mrOk) return false;
  Project.SetFileName(name);
  if (caption) SetCaption(std::string(kBaseCaption) + ": " + ExtractFileName(name));
  if (ext == ".BMP") {
    TBitmap bitmap;
    bitmap.Assign(copy);
    bitmap.SaveToFile(name);
  } else if (jpeg) {
    // ".jpeg" is a JPEG name as much as ".jpg".
    TJPEGImage picture;
    picture.SetGrayscale(SaveJPEGForm->Grayscale->Checked());
    picture.SetSmoothing(SaveJPEGForm->Smoothing->Checked());
    picture.SetCompressionQuality(SaveJPEGForm->CompressQual->Position());
    TBitmap bitmap;
    bitmap.Assign(copy);
    picture.Assign(&bitmap);
    picture.SaveToFile(name);
  } else if (ext == ".AVI") {
    avi_->Export(*copy, name);
  } else {
    copy->SaveToFile(name);
  }
  Project.MarkSaved();
  return true;
}

// ---------------------------------------------------------------------------
// Settings

void TRozora::LoadWindowSettings() {
  TRegIniFile settings(kSettingsKey);
  struct Value {
    const char* name;  // none: not a setting
    Integer fallback;
  };
  const auto read = [&](Value value) {
    return value.name ? settings.ReadInteger(kOptionSection, value.name, value.fallback) : value.fallback;
  };
  const auto stored = [&](std::initializer_list<Value> values) {
    return std::any_of(values.begin(), values.end(), [&](Value value) {
      return value.name && !settings.ReadString(kOptionSection, value.name, "").empty();
    });
  };
  // A stored place is kept inside what holds it, as a user expects after
  // changing to a smaller screen: the main window inside the screen's work
  // area (its defaults too, which a small screen may not hold), the tool bars
  // inside the control bar, the preview inside the MDI client area. Without
  // stored values a bar or the preview takes its design place, which for the
  // preview reaches a little below the client area of a main window of the
  // default size.
  const auto restore = [&](const Placement& window, Value left, Value top, Value width, Value height,
                           const TScreenArea& area, Integer minimum, bool always) {
    if (always || stored({left, top, width, height}))
      PlaceInside(window, read(left), read(top), read(width), read(height), area, minimum);
    else
      window.set({read(left), read(top), read(left) + read(width), read(top) + read(height)});
  };
  const TScreenArea screen = Screen->WorkAreaRect();
  // The main window's place is stored without the window manager's frame,
  // which is not known before the window is shown: so it comes back where
  // it was, restart after restart.
  restore(InnerPlace(*this), {"Left", 600}, {"Top", 400}, {"Width", 600}, {"Heigth", 400}, screen, 100, true);
  // The state comes last, but a window that will be maximised holds its bars
  // and the preview in the room it will have then: the whole work area.
  const Integer state = read({"WinState", 0});
  const Integer grownWidth = state == wsMaximized ? std::max(screen.Width() - Width(), 0) : 0;
  const Integer grownHeight = state == wsMaximized ? std::max(screen.Height() - Height(), 0) : 0;
  // The bars lie in as many rows as there are bars, each row a bar high with
  // a 2-pixel gap above it.
  TScreenArea rows{0, 0, ControlBar1->Width() + grownWidth, 0};
  for (TToolBar* bar : {ToolBar1, ToolBar4, ToolBar3}) rows.Bottom += bar->Height() + 2;
  const auto restoreBar = [&](TToolBar* bar, Value left, Value top) {
    restore(OuterPlace(*bar), left, top, {nullptr, bar->Width()}, {nullptr, bar->Height()}, rows, 1, false);
  };
  restoreBar(ToolBar1, {"TB1Left", 12}, {"TB1Top", 2});
  restoreBar(ToolBar4, {"TB2Left", 360}, {"TB2Top", 2});
  restoreBar(ToolBar3, {"TB3Left", 12}, {"TB3Top", 28});
  // The MDI client area is the control that fills what the aligned bars
  // leave; its whole room counts, with the scroll bars that the preview's
  // place at creation may have called up.
  TScreenArea client{0, 0, MDIClientWidth(), MDIClientHeight()};
  for (Integer i = 0; i < ControlCount(); ++i)
    if (Controls(i)->Align() == alClient) client = {0, 0, Controls(i)->Width(), Controls(i)->Height()};
  client.Right += grownWidth;
  client.Bottom += grownHeight;
  if (GifPreview)
    restore(OuterPlace(*GifPreview), {"PreviewLeft", 100}, {"PreviewTop", 100}, {"PreviewWidth", 200},
            {"PreviewHeight", 200}, client, 1, false);
  SetWindowState(state == 1 ? wsMinimized : state == 2 ? wsMaximized : wsNormal);
}

void TRozora::SaveWindowSettings() {
  TRegIniFile settings(kSettingsKey);
  const auto write = [&](const char* name, Integer value) {
    settings.WriteInteger(kOptionSection, name, value);
  };
  const TWindowState state = WindowState();
  if (state == wsNormal) {
    const TScreenArea place = InnerBounds();
    write("Width", place.Width());
    write("Heigth", place.Height());
    write("Left", place.Left);
    write("Top", place.Top);
  }
  write("WinState", state);
  write("TB1Left", ToolBar1->Left());
  write("TB1Top", ToolBar1->Top());
  write("TB2Left", ToolBar4->Left());
  write("TB2Top", ToolBar4->Top());
  write("TB3Left", ToolBar3->Left());
  write("TB3Top", ToolBar3->Top());
  if (GifPreview && GifPreview->WindowState() == wsNormal) {
    write("PreviewLeft", GifPreview->Left());
    write("PreviewTop", GifPreview->Top());
    write("PreviewWidth", GifPreview->Width());
    write("PreviewHeight", GifPreview->Height());
  }
}

// ---------------------------------------------------------------------------
// Recent projects

std::string TRozora::RecentFileName() const {
  return std::filesystem::path(TRegIniFile::StoreFileName()).replace_filename("File.dat").string();
}

std::string TRozora::EarlierRecentFileName() const { return StartDir + "/File.dat"; }

void TRozora::AddRecentProject(const std::string& name) {
  if (std::find(RecentProjects.begin(), RecentProjects.end(), name) != RecentProjects.end()) return;
  RecentProjects.push_back(name);
  TMenuItem* item = Lastprojects1->Add(EscapeMenuCaption(name));
  item->OnClick = [this](TPersistent* s) { RecentProjectClick(s); };
  if (Integer(RecentProjects.size()) > kMaxRecentProjects) {
    RecentProjects.erase(RecentProjects.begin());
    Lastprojects1->Delete(0);
  }
}

void TRozora::RecentProjectClick(TPersistent* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  if (GifPreview) GifPreview->PressStop();
  Integer place = 0;
  while (place < Lastprojects1->Count() && Lastprojects1->Items(place) != item) ++place;
  if (place >= Integer(RecentProjects.size())) return;
  const std::string name = RecentProjects[size_t(place)];
  if (!FileExists(name)) {
    Application->MessageBox("File not found.", "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  OpenProjectFile(name);
}

void TRozora::SetUpProjectImage(TGIFImage& image) {
  image.OnWarningMessage = [this](TPersistent* s, Byte severity, const std::string& message) {
    ImageWarning(s, severity, message);
  };
  image.OnProgress = [this](TPersistent* s, TProgressStage stage, Byte percent, bool redraw, const TRect& r,
                            const std::string& message) { ImageProgress(s, stage, percent, redraw, r, message); };
  image.BackdropColor = clWindow;
}

void TRozora::ConnectShownCopy(TGIFImage& copy) {
  copy.OnBeforeFrame = [this](TPersistent* s) { PainterFrameChanged(s); };
  copy.OnAnimationEnd = [this](TPersistent* s) { PainterFrameChanged(s); };
  copy.OnProgress = [this](TPersistent* s, TProgressStage stage, Byte percent, bool redraw, const TRect& r,
                              const std::string& message) { ImageProgress(s, stage, percent, redraw, r, message); };
}

void TRozora::OpenProjectFile(const std::string& name) {
  if (UpperCase(ExtractFileExt(name)) == ".AVI") {
    // The video becomes a GIF file beside it, which is opened instead (and
    // asks there before the open project is replaced).
    const std::string converted = avi_->ConvertToGifFile(FullPath(name));
    if (converted.empty()) return;
    OpenProjectFile(converted);
    return;
  }
  if (!ConfirmProjectReplace()) return;
  const std::string fileName = FullPath(name);
  TCursorOverride wait(crHourGlass);
  // The file is read before anything of the open project goes: one that
  // cannot be read leaves the project as it was.
  const TProjectPicture picture = ReadProjectPicture(fileName);
  // A file that stops before its data does opens with the frames it holds
  // once the user has heard of it, as a video with missing frames does;
  // Abort leaves the project as it was.
  if (picture.EndedEarly)
    ImageWarning(nullptr, gsWarning,
                 EndedEarlyText(fileName, static_cast<TGIFImage&>(*picture.Graphic).Images->Count()));
  auto image = std::make_unique<TGIFImage>();
  SetUpProjectImage(*image);
  try {
    image->Assign(picture.Graphic.get());
  } catch (...) {
    // The picture was read but could not become the project (a warning
    // answered with Abort, say): nothing of it stays where Save could write
    // it over the file, and no project is open.
    Project.SetFileName(fileName);
    CloseProject();
    throw;
  }
  ReplaceProject(std::move(image), fileName);
}

void TRozora::LoadRecentProjects() {
  // The list of an earlier editor, which kept it in its start folder, is
  // taken over while the user has none of their own.
  std::string name = RecentFileName();
  if (!FileExists(name)) name = EarlierRecentFileName();
  if (!FileExists(name)) return;
  TStringList lines;
  lines.LoadFromFile(name);
  for (const std::string& line : lines) AddRecentProject(line);
}

void TRozora::SaveRecentProjects() {
  TStringList lines;
  for (const std::string& name : RecentProjects) lines.Add(name);
  std::filesystem::create_directories(std::filesystem::path(RecentFileName()).parent_path());
  TSafeFileWriter file(RecentFileName());
  const std::string text = lines.Text();
  file.Stream().WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  file.Commit();
}

// ---------------------------------------------------------------------------
// Clipboard and links

void TRozora::UpdatePasteCommand() { EnableCommandGroup(kClipboardGroup, ClipboardHasBitmap()); }

std::string TRozora::Address(const char* name, const char* fallback) const {
  TRegIniFile settings(kSettingsKey);
  return settings.ReadString(kOptionSection, name, fallback);
}

std::string TRozora::HomePageAddress() const { return Address("HomePage", kHomePage); }
std::string TRozora::HelpPageAddress() const { return Address("HelpPage", kHelpPage); }
std::string TRozora::ContactAddress() const { return Address("Contact", kContact); }

void TRozora::ShellOpen(const std::string& address) {
  if (!OpenAddress(address))
    Application->MessageBox("No web browser or mail program could be started for this address:\n" + address,
                            "Error!", MB_OK | MB_ICONINFORMATION);
}
void TRozora::HomePageClick(TPersistent*) { ShellOpen(HomePageAddress()); }
void TRozora::Help2Click(TPersistent*) { ShellOpen(HelpPageAddress()); }
void TRozora::Label6Click(TPersistent*) { ShellOpen(ContactAddress()); }
