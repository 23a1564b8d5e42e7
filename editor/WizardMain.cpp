/*
 * Collects the parts of a new animation over several pages and builds it in place of the open
 * project. The constructor makes every page at once on the same spot; Pages decides which one
 * shows and which buttons work, and ShowPage carries that out. Next passes the chosen effect to
 * Pages and acts on the step it returns, preparing the sample or starting the build. The build
 * gathers all fields into one request, checks it, asks about the open project and only then draws.
 * The fields themselves hold the state between pages.
 */
#include "editor/WizardMain.h"

#include <algorithm>

#include "editor/DialogParts.h"
#include "editor/EditorServices.h"
#include "editor/FallWallDlg.h"
#include "editor/PrevWizDlj.h"
#include "editor/core/FrameStore.h"
#include "editor/core/Project.h"

TGIFWizardForm* GIFWizardForm = nullptr;

namespace {
// Chosen to clear the neighbours: the side panel ends at 4 + 181 = 185 and the buttons start at
// 222, while a page covers 190 to 463 across and 4 to 213 down.
constexpr Integer kPageLeft = 190, kPageTop = 4, kPageWidth = 273, kPageHeight = 209;
// The main window's caption for the wizard's animation, which differs from
// the one Create gives a new project ("Tavrel Pelisko Pro: New Gif").
constexpr const char* kWizardCaption = "Tavrel Pelisko: New Gif";

void ShowError(const std::string& message) {
  Application->MessageBox(message, "Error!", MB_OK | MB_ICONINFORMATION);
}

// The side picture: a blue fading into the window's grey.
void PaintSidePicture(TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(187, 200);
  TCanvas& canvas = *bitmap.Canvas();
  for (Integer y = 0; y < 200; y += 4) {
    const Integer level = 96 + y * 96 / 200;
    // Red and green take the level, blue runs 64 above it. The top band has level 96, giving 96,
    // 96, 160; the last, at y = 196, has 96 + 94 = 190, giving 190, 190, 254, just under the cap
    // of 255.
    canvas.Brush()->SetColor(TColor(level | (level << 8) | (std::min(255, level + 64) << 16)));
    canvas.FillRect(Rect(0, y, 187, y + 4));
  }
}
}  // namespace

std::string DefaultWizardBackground() {
  const std::string startDir = EditorStartDir();
  // An empty start folder is kept apart, since joining it would give "/Image/Marble.jpg" at the
  // root of the file system.
  const std::string picture = startDir.empty() ? std::string() : startDir + "/Image/Marble.jpg";
  return !picture.empty() && FileExists(picture) ? picture : std::string();
}

TGIFWizardForm::TGIFWizardForm() {
  SetCaption("Tavrel GIF Wizard");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 471, 287);
  Panel1 = Add<TPanel>(this);
  Panel1->SetAlign(alClient);
  Panel2 = Add<TPanel>(Panel1);
  Panel2->SetBounds(4, 4, 181, 209);
  Panel2->SetBevelOuter(bvLowered);
  Image1 = Add<TImage>(Panel2);
  Image1->SetBounds(1, 1, 179, 207);
  Image1->SetStretch(true);
  Image1->SetTransparent(true);
  PaintSidePicture(*Image1->Picture()->Bitmap());
  LabelEffect1 = Add<TLabelEffect>(Panel2);
  TControlFont title;
  title.Name = "Times New Roman";
  title.Height = 27;
  title.Color = clGray;
  LabelEffect1->SetEffectFont(title);
  LabelEffect1->SetColorHighlight(clBlue);
  LabelEffect1->SetColorShadow(clNavy);
  LabelEffect1->SetTransparent(true);
  LabelEffect1->SetCaption("GIF Wizard");
  LabelEffect1->SetLeft(16);
  LabelEffect1->SetTop(16);

  BuildPages();
  BuildOptionPages();

  // Takes the member pointer by reference, so one call both creates the button and stores it in
  // its field.
  const auto button = [this](TButton*& b, const std::string& caption, Integer left, const char* glyph) {
    b = Add<TButton>(Panel1);
    b->SetCaption(caption);
    b->SetGlyph(glyph);
    b->SetBounds(left, 222, 80, 25);
  };
  button(BackButton, "Back", 216, "previous");
  button(NextButton, "Next", 300, "next");
  button(CancelButton, "Cancel", 384, "close");
  // Needs all three buttons to exist, as it sets the enabled state of each from Pages.
  ShowButtons();
  NextButton->SetDefault(true);
  BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
  NextButton->OnClick = [this](TPersistent* s) { NextButtonClick(s); };
  CancelButton->OnClick = [this](TPersistent* s) { CancelButtonClick(s); };

  OpenDialog1 = std::make_unique<TOpenPictureDialog>();
  OpenDialog1->Filter =
      "All (*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|GIF Image "
      "(*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons "
      "(*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
  FontDialog1 = std::make_unique<TFontDialog>();
  // Page state is set up on showing, not here, so the wizard begins again each time it is opened.
  OnShow = [this](TPersistent* s) { FormShow(s); };
}

TGIFWizardForm::~TGIFWizardForm() {
  if (GIFWizardForm == this) GIFWizardForm = nullptr;
}

// All pages get the same bounds and lie on top of each other; ShowPage must leave only one of them
// visible.
TPanel* TGIFWizardForm::Page(TWinControl* parent) {
  TPanel* page = Add<TPanel>(parent);
  page->SetBounds(kPageLeft, kPageTop, kPageWidth, kPageHeight);
  return page;
}

void TGIFWizardForm::BuildPages() {
  TLabel* label = nullptr;
  Panel3 = Page(Panel1);
  LabelAt(*this, Panel3, "Select gif background:", 8, 8);
  BackGroundEdit = Add<TEdit>(Panel3);
  BackGroundEdit->SetBounds(8, 26, 228, 21);
  BackGroundEdit->SetText(DefaultWizardBackground());
  ChoseBack = Add<TSpeedButton>(Panel3);
  ChoseBack->SetGlyph("open");
  ChoseBack->SetBounds(240, 25, 24, 23);
  ChoseBack->OnClick = [this](TPersistent* s) { ChoseBackClick(s); };
  UseBackParam = CheckBoxAt(*this, Panel3, "Use background params", 8, 54, true);
  UseBackParam->OnClick = [this](TPersistent* s) { UseBackParamClick(s); };
  EditWidth = NumberField(*this, Panel3, label, "Width", 8, 78, 64, 150);
  EditHeight = NumberField(*this, Panel3, label, "Height", 136, 78, 192, 100);
  // Matches UseBackParam, which starts checked; from then on UseBackParamClick keeps the two size
  // fields and the box in step.
  EditWidth->SetEnabled(false);
  EditHeight->SetEnabled(false);
  EditCount = NumberField(*this, Panel3, label, "Count of frame", 8, 110, 112, 10);
  EditN1 = NumberField(*this, Panel3, label, "Delay", 8, 138, 112, 100);
  LoopCheckBox = CheckBoxAt(*this, Panel3, "Loop", 8, 168, false);

  Panel4 = Page(Panel1);
  LabelAt(*this, Panel4, "GIF Text", 8, 8);
  EditText = Add<TEdit>(Panel4);
  EditText->SetBounds(64, 4, 100, 21);
  SelectFont = Add<TSpeedButton>(Panel4);
  SelectFont->SetCaption("Select font");
  SelectFont->SetGlyph("text");
  // As wide as its picture and caption need.
  SelectFont->SetBounds(168, 3, 100, 23);
  SelectFont->SetWidth(std::max(SelectFont->Width(), SelectFont->PreferredWidth()));
  SelectFont->OnClick = [this](TPersistent* s) { SelectFontClick(s); };
  Label6 = LabelAt(*this, Panel4, "Example", 188, 30);
  Label6->Hide();
  LeftPos = NumberField(*this, Panel4, label, "Left", 8, 32, 40, 2);
  TopEdit = NumberField(*this, Panel4, label, "Top", 104, 32, 132, 2);
  ViewButton = Add<TButton>(Panel4);
  ViewButton->SetCaption("View");
  ViewButton->SetBounds(200, 32, 65, 23);
  ViewButton->OnClick = [this](TPersistent* s) { ViewButtonClick(s); };
  ScrollBox1 = Add<TScrollBox>(Panel4);
  ScrollBox1->SetBounds(8, 62, 257, 113);
  PreviewImage = Add<TImage>(ScrollBox1);
  PreviewImage->SetAutoSize(true);
  PreviewImage->OnDblClick = [this](TPersistent* s) { PreviewImageDblClick(s); };
  LabelAt(*this, Panel4, "Double click on image for full view", 8, 182);

  Panel5 = Page(Panel1);
  LabelAt(*this, Panel5, "Select effect:", 8, 8);
  // The one button checked at the start, agreeing with ChosenEffect, which falls back to weNone.
  NoneRB = RadioAt(*this, Panel5, "None", 16, 32, true);
  FallWallRB = RadioAt(*this, Panel5, "Fall wall", 16, 56, false);
  RainRB = RadioAt(*this, Panel5, "Rain", 16, 80, false);
  MoveApartRB = RadioAt(*this, Panel5, "Move apart", 16, 104, false);
  LinesRB = RadioAt(*this, Panel5, "Lines", 16, 128, false);
}

TPanel* TGIFWizardForm::OptionPage(TWinControl* parent, const std::string& title) {
  TPanel* page = Page(parent);
  TLabel* heading = LabelAt(*this, page, title, 8, 8);
  TControlFont font;
  font.Bold = true;
  font.Color = clActiveCaption;
  heading->SetFont(font);
  return page;
}

void TGIFWizardForm::BuildOptionPages() {
  Panel6 = OptionPage(Panel1, "Effect option (Fall wall)");
  FallCB = Add<TComboBox>(Panel6);
  FallCB->SetBounds(8, 32, 140, 21);
  // ReadRequest casts the item index straight to TFallDirection, so the entries must stand in the
  // order of that enumeration.
  AddFallDirections(*FallCB);
  UsePaslette = CheckBoxAt(*this, Panel6, "Use last frame palette", 8, 60, true);
  CopyFrame = CheckBoxAt(*this, Panel6, "Copy first frame to all effected frame", 8, 84, false);
  Unfold = CheckBoxAt(*this, Panel6, "Unfold ", 8, 108, false);
  ScaleCB = CheckBoxAt(*this, Panel6, "Scale", 8, 132, false);
  FullRound = CheckBoxAt(*this, Panel6, "Full round", 8, 156, false);

  Panel7 = OptionPage(Panel1, "Effect option (Rain)");
  RainUsePal = CheckBoxAt(*this, Panel7, "Use last frame palette", 8, 36, true);
  RainCopyFrame = CheckBoxAt(*this, Panel7, "Copy first frame to all effected frame", 8, 60, false);

  Panel8 = OptionPage(Panel1, "Effect option (Move apart)");
  // Each pair of radio buttons gets a parent of its own, because buttons under one parent exclude
  // each other: on a shared panel, choosing Vertical would clear Increase.
  MoveApartOrientation = RadioGroupPanel(*this, Panel8, 8, 32, 120, 48);
  Horizontal = RadioAt(*this, MoveApartOrientation, "Horizontal", 0, 0, true);
  Vertical = RadioAt(*this, MoveApartOrientation, "Vertical", 0, 24, false);
  MoveApartGrowth = RadioGroupPanel(*this, Panel8, 136, 32, 120, 48);
  IncreaseButton = RadioAt(*this, MoveApartGrowth, "Increase ", 0, 0, true);
  DiminishButton = RadioAt(*this, MoveApartGrowth, "Diminish ", 0, 24, false);
  MoveApartUsePal = CheckBoxAt(*this, Panel8, "Use last frame palette", 8, 92, true);
  MoveApartCopyFrame = CheckBoxAt(*this, Panel8, "Copy first frame to all", 8, 116, false);
  Scale = CheckBoxAt(*this, Panel8, "Scale", 8, 140, false);

  Panel9 = OptionPage(Panel1, "Effect option (lines)");
  LinesOrientation = RadioGroupPanel(*this, Panel9, 8, 32, 120, 48);
  Horiz = RadioAt(*this, LinesOrientation, "Horizontal", 0, 0, true);
  Vert = RadioAt(*this, LinesOrientation, "Vertical", 0, 24, false);
  TLabel* label = nullptr;
  EditLines = NumberField(*this, Panel9, label, "Count of lines:", 8, 88, 104, 5);
  LinesPallette = CheckBoxAt(*this, Panel9, "Use last frame palette", 8, 116, true);
  LinesCopyFrame = CheckBoxAt(*this, Panel9, "Copy last frame to all", 8, 140, true);
}

TPanel* TGIFWizardForm::PagePanel(TWizardPage page) const {
  switch (page) {
    case TWizardPage::Background: return Panel3;
    case TWizardPage::Text: return Panel4;
    case TWizardPage::Effect: return Panel5;
    case TWizardPage::FallWallOptions: return Panel6;
    case TWizardPage::RainOptions: return Panel7;
    case TWizardPage::MoveApartOptions: return Panel8;
    case TWizardPage::LinesOptions: return Panel9;
    // Yields a null panel, on which ShowPage hides every page and shows none.
    case TWizardPage::NoPage: break;
  }
  return nullptr;
}

// The five buttons share Panel5, so at most one is checked and the order of the tests does not
// matter.
TWizardEffect TGIFWizardForm::ChosenEffect() const {
  return FallWallRB->Checked()     ? weFallWall
         : RainRB->Checked()       ? weRain
         : MoveApartRB->Checked()  ? weMoveApart
         : LinesRB->Checked()      ? weLines
                                   : weNone;
}

void TGIFWizardForm::ShowPage() {
  TPanel* shown = PagePanel(Pages.Page());
  // A new page has to be added to this list as well as to PagePanel, or it would never be hidden
  // again.
  for (TPanel* page : {Panel3, Panel4, Panel5, Panel6, Panel7, Panel8, Panel9})
    if (page != shown) page->Hide();
  if (shown) shown->Show();
  ShowButtons();
}

void TGIFWizardForm::ShowButtons() {
  const TWizardButtons buttons = Pages.Buttons();
  BackButton->SetEnabled(buttons.Back);
  NextButton->SetEnabled(buttons.Next);
  CancelButton->SetEnabled(buttons.Cancel);
}

// Returns to the starting page but leaves the fields alone, so a wizard opened again keeps its
// earlier entries; only the fall direction goes back to the first item.
void TGIFWizardForm::FormShow(TPersistent*) {
  Pages.Start();
  ShowPage();
  FallCB->SetItemIndex(0);
}

void TGIFWizardForm::NextButtonClick(TPersistent*) {
  // The effect is read at every step, so a choice changed after going back takes effect on the
  // next click.
  const TWizardStep step = Pages.Next(ChosenEffect());
  ShowPage();
  // Runs after ShowPage, so the page and buttons already reflect the new step when the sample is
  // loaded or the build begins.
  if (step == TWizardStep::Sample) PrepareSample();
  else if (step == TWizardStep::Build) BuildAnimation();
}

void TGIFWizardForm::BackButtonClick(TPersistent*) {
  Pages.Back();
  ShowPage();
}

void TGIFWizardForm::CancelButtonClick(TPersistent*) { SetModalResult(mrCancel); }

void TGIFWizardForm::ChoseBackClick(TPersistent*) {
  OpenDialog1->InitialDir = EditorStartDir() + "/Image";
  // A cancelled dialog leaves the path in the field as it was.
  if (OpenDialog1->Execute()) BackGroundEdit->SetText(OpenDialog1->FileName);
}

void TGIFWizardForm::UseBackParamClick(TPersistent*) {
  EditWidth->SetEnabled(!UseBackParam->Checked());
  EditHeight->SetEnabled(!UseBackParam->Checked());
}

void TGIFWizardForm::SelectFontClick(TPersistent*) {
  // The dialog opens on the current font, and its result is copied back only when it is accepted.
  FontDialog1->Font()->Assign(&TextFont);
  if (!FontDialog1->Execute()) return;
  TextFont.Assign(FontDialog1->Font());
  TControlFont font;
  font.Name = TextFont.Name();
  // A TFont height can be negative, which measures the characters without their leading; the
  // control font gets the size alone, so -16 becomes 16.
  font.Height = std::abs(TextFont.Height());
  font.Color = TextFont.Color();
  font.Bold = TextFont.Style().Contains(fsBold);
  font.Italic = TextFont.Style().Contains(fsItalic);
  font.Underline = TextFont.Style().Contains(fsUnderline);
  Label6->SetFont(font);
}

void TGIFWizardForm::PrepareSample() {
  TBitmap& sample = *PreviewImage->Picture()->Bitmap();
  const std::string background = BackGroundEdit->Text();
  // An empty or missing file gives a blank sample here, without a message; BuildAnimation is
  // stricter and refuses a named file that is not there.
  if (!background.empty() && FileExists(background)) {
    TPicture holder;
    holder.LoadFromFile(background);
    sample.Assign(holder.Graphic());
  } else {
    sample.SetSize(StrToInt(EditWidth->Text()), StrToInt(EditHeight->Text()));
  }
  // Comes after loading so that the fields win over the picture's own size: a 300 x 200 picture
  // with 150 and 100 in the fields ends as 150 x 100. Text that is no number raises.
  if (!UseBackParam->Checked()) sample.SetSize(StrToInt(EditWidth->Text()), StrToInt(EditHeight->Text()));
  PreviewImage->Picture()->Assign(&sample);
}

void TGIFWizardForm::ViewButtonClick(TPersistent*) {
  // Starts from the background again on each click, or the new text would be drawn over the text
  // of the click before.
  PrepareSample();
  TBitmap& sample = *PreviewImage->Picture()->Bitmap();
  DrawTransparentText(sample, TextFont, StrToInt(LeftPos->Text()), StrToInt(TopEdit->Text()),
                      EditText->Text());
  PreviewImage->Picture()->Assign(&sample);
}

void TGIFWizardForm::PreviewImageDblClick(TPersistent*) {
  // Relies on the global preview window that CreateEditorWindows makes at the start.
  PreviewWizForm->Image1->Picture()->Assign(PreviewImage->Picture()->Graphic());
  PreviewWizForm->ShowModal();
}

TWizardRequest TGIFWizardForm::ReadRequest(TGraphic* background) {
  TWizardRequest request;
  // Borrowed, like the font below: the picture and this form must outlive the request.
  request.Background = background;
  // Without a picture there is nothing to measure, so the fields give the size even while the box
  // is checked.
  if (background && UseBackParam->Checked()) {
    request.Width = background->GetWidth();
    request.Height = background->GetHeight();
  } else {
    // An unreadable size or count turns into 0 and is left to CheckWizardRequest, whereas an
    // unreadable delay or text position raises right here.
    request.Width = StrToIntDef(EditWidth->Text(), 0);
    request.Height = StrToIntDef(EditHeight->Text(), 0);
  }
  request.Count = StrToIntDef(EditCount->Text(), 0);
  request.DelayMilliseconds = StrToInt(EditN1->Text());
  request.Loop = LoopCheckBox->Checked();
  request.Text = EditText->Text();
  request.Font = &TextFont;
  request.TextLeft = StrToInt(LeftPos->Text());
  request.TextTop = StrToInt(TopEdit->Text());
  request.Effect = ChosenEffect();
  // A combo box with nothing selected reports -1, which is raised to 0, the first direction.
  request.FallWall = {TFallDirection(std::max(FallCB->ItemIndex(), 0)), Unfold->Checked(), ScaleCB->Checked()};
  request.FullRound = FullRound->Checked();
  request.FallWallPalette = UsePaslette->Checked();
  request.FallWallCopy = CopyFrame->Checked();
  request.RainPalette = RainUsePal->Checked();
  request.RainCopy = RainCopyFrame->Checked();
  // One button of each pair is enough: Vertical unchecked means horizontal, and Increase unchecked
  // means diminish.
  request.MoveApart = {Vertical->Checked(), IncreaseButton->Checked(), Scale->Checked()};
  request.MoveApartPalette = MoveApartUsePal->Checked();
  request.MoveApartCopy = MoveApartCopyFrame->Checked();
  // The line count is converted only when lines are chosen, so a bad entry on that page cannot
  // stop a build with another effect.
  if (request.Effect == weLines) request.Lines = {Vert->Checked(), StrToInt(EditLines->Text())};
  request.LinesPalette = LinesPallette->Checked();
  request.LinesCopy = LinesCopyFrame->Checked();
  return request;
}

void TGIFWizardForm::EnableButtons() {
  // Must precede ShowButtons, which only copies what Pages says.
  Pages.BuildStopped();
  ShowButtons();
}

// Runs to the end on the calling thread. Each way out other than success goes through
// EnableButtons, so the wizard stays open and usable; a new early exit has to do the same.
void TGIFWizardForm::BuildAnimation() {
  Pages.BeginBuild();
  ShowButtons();
  // Painted at once, because the build keeps this thread from handling paint messages until it is
  // over.
  for (TButton* button : {NextButton, CancelButton, BackButton}) button->Repaint();
  TCursorOverride wait(crAppStart);
  // Read before the next call overwrites it, so that it can be put back if the user declines to
  // replace the project.
  const std::string status = EditorStatus();
  EditorShowStatus("Creating GIF");
  try {
    TPicture holder;
    const std::string background = BackGroundEdit->Text();
    // An empty field means no background at all; only a path that was given must exist.
    if (!background.empty()) {
      if (!FileExists(background)) {
        ShowError("Background file not found.");
        return EnableButtons();
      }
      holder.LoadFromFile(background);
    }
    // Conversion errors of the fields leave from here to the handler below, before the open
    // project has been touched.
    const TWizardRequest request = ReadRequest(holder.Graphic());
    // Checked before the question about the open project, so the user is not asked to save for a
    // request that cannot be built.
    const std::string problem = CheckWizardRequest(request);
    if (!problem.empty()) {
      ShowError(problem);
      return EnableButtons();
    }
    // The wizard asks about any open project, changed or not; a cancelled
    // question or save keeps the project and the wizard, and the status bar
    // says again what it said of the project.
    if (!EditorConfirmReplace(true)) {
      EditorShowStatus(status);
      return EnableButtons();
    }
    // The animation is built apart and then replaces the project: a build
    // that fails leaves the open project as it was.
    auto project = std::make_unique<TGIFImage>();
    project->ReductionMethod = rdOctreeSystem;
    // The pictures are drawn on a fresh copy of the animation so far.
    std::unique_ptr<TGIFImage> drawing;
    // Each call frees the copy made before it, so the returned reference holds only until the next
    // call.
    const auto freshCopy = [&]() -> TGIFImage& {
      drawing = std::make_unique<TGIFImage>();
      drawing->Assign(project.get());
      return *drawing;
    };
    TGIFImage& built = *project;
    // Captures a reference to the image, not the owning pointer, which is given away after the
    // build.
    const TStoreFrameCallback store = [&built](Integer index, TBitmap& picture) {
      StoreFramePicture(built, index, picture);
    };
    BuildWizardAnimation(built, request, freshCopy, store);
    // Ends the last reference that freshCopy handed out; nothing may draw on it from here on.
    drawing.reset();
    EditorShowStatus("Ready");
    // Takes over ownership, leaving the local pointer empty; the new project is reached through
    // EditorProject afterwards.
    EditorReplaceProject(std::move(project), "", kWizardCaption);
    // A new animation counts as changed: replacing it asks to save it.
    if (TProject* open = EditorProject()) open->MarkModified();
  } catch (...) {
    // The buttons are restored first, then the same exception travels on to be reported by the
    // caller.
    EnableButtons();
    throw;
  }
  // Reached only after a completed build, since the stopped paths return and the failed ones
  // rethrow.
  SetModalResult(mrOk);
}
