/*
 * Builds the window that chooses the project's colour reduction and pixel coder, and starts the
 * optimisation. The constructor makes the controls, fits the columns to their captions, connects
 * the handlers and then lets FormShow carry the project's present settings into the radio buttons.
 * Optimize goes the other way: SelectedMethod turns the checked button back into a method, using
 * the same table as FormShow, and the project does the work. The bit count takes its own path,
 * since a click on a count button stores it in DefaultReductionBits, where the command reads it.
 */
#include "editor/Optimize.h"

#include <algorithm>
#include <initializer_list>

#include "editor/EditorServices.h"
#include "editor/core/Project.h"
#include "platform/ui/Dialogs.h"

TOptimizerForm* OptimizerForm = nullptr;

namespace {

// The method buttons in the order the command looks for the selected one,
// each with its method; a count button selects rdOctree.
struct TMethodButton {
  // A pointer to a member rather than to a button, so one constant table serves whichever form
  // applies it with this->*.
  TRadioButton* TOptimizerForm::*button;
  TReductionMethod method;
};
// Read in both directions: FormShow goes from the project's method to a button, SelectedMethod
// from the checked button to a method. A method button without an entry here would be taken for
// rdOctree.
constexpr TMethodButton kMethodButtons[] = {
    {&TOptimizerForm::NetscapeColor, rdWebSafe216}, {&TOptimizerForm::MonochromeColor, rdBlackWhite},
    {&TOptimizerForm::GrayScaleColor, rdGray256},   {&TOptimizerForm::WindowsGray, rdGray4},
    {&TOptimizerForm::Windows20, rdSystem20},       {&TOptimizerForm::Windows256, rdHalftone256},
    {&TOptimizerForm::OptimizedWindows, rdOctreeSystem}, {&TOptimizerForm::NoneColor, rdTrueColor},
};

}  // namespace

TOptimizerForm::TOptimizerForm() {
  SetFormStyle(fsMDIChild);
  SetCaption("Optimization");
  SetBorderStyle(bsSingle);
  SetBounds(226, 238, Width(), Height());
  SetClientSize(329, 207);

  ToolBar1 = Add<TToolBar>(this);
  ToolBar1->SetAlign(alBottom);
  ToolBar1->SetImages(EditorImages());
  ToolBar1->SetShowCaptions(true);
  ToolButton1 = MakeToolButton(*this, ToolBar1, tbsButton, "Optimize", "Optimize|", "optimize");
  Add<TToolButton>(ToolBar1)->SetStyle(tbsSeparator);
  ToolButton2 = MakeToolButton(*this, ToolBar1, tbsButton, "Close", "Close|", "close");
  for (TToolButton* button : {ToolButton1, ToolButton2}) button->SetWidth(84);
  ToolBar1->Arrange();
  ToolBar1->SetLeft(5);

  PageControl1 = Add<TPageControl>(this);
  PageControl1->SetAlign(alClient);
  PageControl1->SetStyle(tsFlatButtons);
  PageControl1->SetCursor(crHandPoint);

  // The tag matters for the count buttons only and holds their bits per pixel: 5 stands for 2^5 =
  // 32 colours. The method buttons keep 0, because the table above identifies them.
  const auto radio = [this](TWinControl* parent, const std::string& caption, Integer left, Integer top,
                            Integer tag = 0) {
    TRadioButton* button = Add<TRadioButton>(parent);
    button->SetCaption(caption);
    button->SetBounds(left, top, 150, 17);
    button->Tag = tag;
    return button;
  };
  TabSheet1 = Add<TTabSheet>(PageControl1);
  TabSheet1->SetCaption("Color");
  // Count and method buttons share this one parent, so checking one clears the others across both
  // columns.
  GroupBox1 = Add<TGroupBox>(TabSheet1);
  GroupBox1->SetAlign(alClient);
  NoneColor = radio(GroupBox1, "None", 8, 16);
  MonochromeColor = radio(GroupBox1, "Monochrome (2 colors)", 8, 34);
  RadioButton5 = radio(GroupBox1, "8 colors", 8, 52, 3);
  RadioButton6 = radio(GroupBox1, "16 colors", 8, 70, 4);
  RadioButton7 = radio(GroupBox1, "32 colors", 8, 88, 5);
  RadioButton15 = radio(GroupBox1, "64 colors", 8, 106, 6);
  RadioButton8 = radio(GroupBox1, "128 colors", 8, 124, 7);
  WindowsGray = radio(GroupBox1, "Windows gray scale (4 colors)", 150, 16);
  Windows20 = radio(GroupBox1, "Windows system (20 colors)", 150, 34);
  Windows256 = radio(GroupBox1, "Windows halftone (256 colors)", 150, 52);
  OptimizedWindows = radio(GroupBox1, "Optimized windows", 150, 70);
  GrayScaleColor = radio(GroupBox1, "Grayscale (256 colors)", 150, 88);
  NetscapeColor = radio(GroupBox1, "Netscape (216 colors)", 150, 106);
  AllFrameCb = Add<TCheckBox>(GroupBox1);
  AllFrameCb->SetCaption("All frame");
  AllFrameCb->SetBounds(150, 124, 150, 17);
  AllFrameCb->SetChecked(true);
  // Holds until FormShow, at the end of the constructor, finds a project image and checks the
  // button for its method.
  NoneColor->SetChecked(true);

  TabSheet2 = Add<TTabSheet>(PageControl1);
  TabSheet2->SetCaption("Compression");
  GroupBox2 = Add<TGroupBox>(TabSheet2);
  GroupBox2->SetAlign(alClient);
  LZWCompress = radio(GroupBox2, "LZW", 8, 16);
  RadioButton14 = radio(GroupBox2, "RLE", 8, 34);
  MaxCompressBox = Add<TCheckBox>(GroupBox2);
  MaxCompressBox->SetCaption("Maximum compress (It is not recommended)");
  MaxCompressBox->SetBounds(8, 52, 280, 17);
  LZWCompress->SetChecked(true);
  PageControl1->SetActivePage(TabSheet1);
  // Has to follow the last caption, because it measures them.
  FitCaptions();

  // Only the bit count is stored at the click; the method and the coder are read from the buttons
  // when Optimize runs.
  for (TRadioButton* count : {RadioButton5, RadioButton6, RadioButton7, RadioButton15, RadioButton8})
    count->OnClick = [this](TPersistent* s) { RadioButton5Click(s); };
  ToolButton1->OnClick = [this](TPersistent* s) { ToolButton1Click(s); };
  ToolButton2->OnClick = [this](TPersistent* s) { ToolButton2Click(s); };
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };
  // An MDI child is shown as it is made: its show handler runs now.
  FormShow(this);
}

void TOptimizerForm::FitCaptions() {
  // Each column of the colour page as wide as its longest caption at the
  // window's font, the check box of the compression page as wide as its
  // caption, and the window widened where they need more than its 329 pixels.
  const auto fit = [](std::initializer_list<TControl*> column, Integer left) {
    // Two passes are needed, as the common width is known only once the whole column has been
    // measured. Tops and heights stay, and the column's right edge goes back to place what
    // follows.
    Integer width = 0;
    for (TControl* control : column) width = std::max(width, control->PreferredWidth());
    for (TControl* control : column) control->SetBounds(left, control->Top(), width, control->Height());
    return left + width;
  };
  const Integer right = fit({NoneColor, MonochromeColor, RadioButton5, RadioButton6, RadioButton7, RadioButton15,
                             RadioButton8},
                            8);
  // The second column starts 12 pixels after the first, but not left of 150: a first column 130
  // wide ends at 138 and leaves it at 150, one 160 wide ends at 168 and moves it to 180.
  const Integer end = fit({WindowsGray, Windows20, Windows256, OptimizedWindows, GrayScaleColor, NetscapeColor,
                           AllFrameCb},
                          std::max<Integer>(150, right + 12));
  MaxCompressBox->SetWidth(std::max<Integer>(280, MaxCompressBox->PreferredWidth()));
  // The page control's frame and the group box's border around the columns.
  constexpr Integer kFrame = 24;
  // Columns that end at 310 ask for 310 + 8 + 24 = 342 pixels. The compression page counts too:
  // its box at 8 with 280 pixels ends at 288 and asks for 320, so 329 would stay.
  SetClientSize(std::max<Integer>(329, std::max(end, MaxCompressBox->Left() + MaxCompressBox->Width()) + 8 + kFrame),
                ClientHeight());
}

TOptimizerForm::~TOptimizerForm() {
  // Cleared only while it names this window, so that the end of an old window leaves the entry of
  // a newer one alone.
  if (OptimizerForm == this) OptimizerForm = nullptr;
}

void TOptimizerForm::RadioButton5Click(TPersistent* Sender) {
  // The cast gives null for a sender that is no radio button, and the bits then stay as they are.
  if (auto* button = dynamic_cast<TRadioButton*>(Sender)) DefaultReductionBits = button->Tag;
}

void TOptimizerForm::FormShow(TPersistent*) {
  TGIFImage* project = EditorProject() ? EditorProject()->Image() : nullptr;
  if (!project) return;
  bool shown = false;
  for (const TMethodButton& entry : kMethodButtons)
    if (entry.method == project->ReductionMethod) {
      (this->*entry.button)->SetChecked(true);
      shown = true;
    }
  // No method button matched, so the bits decide. Tags run from 3 to 7; for other values, such as
  // 2, the button checked before stays checked.
  if (!shown)
    for (TRadioButton* count : {RadioButton5, RadioButton6, RadioButton7, RadioButton15, RadioButton8})
      if (count->Tag == project->ReductionBits) count->SetChecked(true);
  (project->CodeKind == ckRunLength ? RadioButton14 : LZWCompress)->SetChecked(true);
}

TReductionMethod TOptimizerForm::SelectedMethod() const {
  for (const TMethodButton& entry : kMethodButtons)
    if ((this->*entry.button)->Checked()) return entry.method;
  // Reached for a count button, and also when no button is checked at all.
  return rdOctree;
}

void TOptimizerForm::ToolButton1Click(TPersistent*) {
  TCursorOverride wait(crHourGlass);
  TProject* owner = EditorProject();
  if (!owner || !owner->IsOpen()) throw EInvalidGraphicOperation("There is no project to optimize");
  // The bits go along whichever method is selected. The coder is one of two, so LZW unchecked
  // means run length.
  const TOptimizeSettings settings{.Method = SelectedMethod(),
                                   .Bits = DefaultReductionBits,
                                   .CodeKind = LZWCompress->Checked() ? ckLZW : ckRunLength,
                                   .DropCaches = MaxCompressBox->Checked()};
  // The frame number comes from the project's view, which the preview registers; without a view it
  // is frame 0. It is used only while the box for all frames is off.
  const Integer frame = owner->View() ? owner->View()->ShownFrame() : 0;
  owner->Optimize(settings, AllFrameCb->Checked() ? kAllFrames : frame);
  Application->MessageBox("GIF was be optimized.", "Error!", MB_OK | MB_ICONINFORMATION);
}

void TOptimizerForm::ToolButton2Click(TPersistent*) { Close(); }

void TOptimizerForm::FormClose(TPersistent*, TCloseAction& Action) {
  // caFree has the form destroyed after it closes. The global is cleared already here, so that
  // nothing reaches the closing window through it.
  Action = caFree;
  OptimizerForm = nullptr;
}
