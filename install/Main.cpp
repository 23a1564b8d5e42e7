/*
 * Builds the wizard's controls in code and drives the installation from their event handlers. The
 * page panels lie on top of one another, and whichever is visible is the only record of how far
 * the user has come; Next and Back hide one and show its neighbour. Next on the folder page calls
 * PerformInstall, which does the whole job inside that click while the unpacker's callbacks move
 * the progress bars. installDone_ is set once the files are unpacked and decides whether closing
 * the window still asks for confirmation.
 */
#include "install/Main.h"

#include "platform/services/Registry.h"
#include "platform/services/Shell.h"
#include "platform/services/ShellLink.h"
#include "platform/ui/Dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

TForm1* Form1 = nullptr;
TColorValue GradientFrom = 0;
TColorValue GradientTo = 0xFF0000;
Integer GradientBands = 100;

namespace {

constexpr TColorValue kWhite = 0xFFFFFF;
constexpr TColorValue kPurple = 0x800080;
const char* const kHeadingFont = "Times New Roman";
const char* const kQuestionCaption = "Attention";
// The editor's program file in the target folder.
const char* const kProgramFile = "Pelisko";

const char* const kLicence =
    "Tavrel Pelisko Pro - licence\n"
    "\n"
    "This program is provided as it is, without any warranty. You may install it on as many "
    "computers as you use and make copies of it for your own backup.\n"
    "\n"
    "You may not sell the program or pass it on as part of another product without the "
    "written permission of Tavrel.\n"
    "\n"
    "Pictures that you create with the program are yours, and you may use and distribute them "
    "as you wish.\n"
    "\n"
    "By continuing the installation you accept these terms.";

// The user's home folder stands for the system drive of the stored defaults.
std::string HomeFolder() { return UserHomeFolder(); }

}  // namespace

TForm1::TForm1() {
  SetCaption("Install Tavrel Pelisko");
  SetBounds(0, 0, 575, 365);
  SetWindowState(wsMaximized);
  SetFont({"MS Sans Serif", 0, 8});

  MakeHeading(this, Label1, Label2, 8, 8, 32, "Tavrel Pelisko Pro");
  // The big title's purple copy is also moved one pixel right, so its shadow falls diagonally; the
  // other headings are shifted down only.
  Label2->SetLeft(9);

  // Only the size counts here, since FormResize sets the position. The pages fit above the
  // buttons: they end at 16 + 113 = 129 and the buttons start at 136. Their right edge, 16 + 377 =
  // 393, is also that of Exit, 304 + 89.
  InstallPanel = Add<TPanel>(this);
  InstallPanel->SetBounds(0, 0, 410, 176);
  InstallPanel->SetBevelWidth(5);

  BackButton = MakeButton(InstallPanel, 16, 136, 89, "Back", "back");
  BackButton->SetEnabled(false);
  NextButton = MakeButton(InstallPanel, 108, 136, 89, "Next", "forward");
  ExitButton = MakeButton(InstallPanel, 304, 136, 89, "Exit", "close");

  // Exactly one page starts visible. The click handlers rely on that, because they find the
  // current page by asking each panel in turn.
  Panel1 = MakePage(true);
  MakeHeading(Panel1, Label3, Label4, 142, 8, 21, "Welcame !");
  MakeHeading(Panel1, Label5, Label6, 15, 56, 16, "This programm will install the Tavrel Pelisko Pro");

  Panel2 = MakePage(false);
  // Label8 is the white copy here and Label7 the purple one, against the numbering of the other
  // headings.
  MakeHeading(Panel2, Label8, Label7, 8, 8, 21, "Licence");
  Memo1 = Add<TMemo>(Panel2);
  Memo1->SetBounds(8, 32, 361, 73);
  Memo1->SetBorderStyle(bsNone);
  Memo1->SetScrollBars(ssVertical);
  Memo1->SetText(kLicence);

  Panel3 = MakePage(false);
  MakeHeading(Panel3, Label9, Label10, 8, 8, 21, "Select Directory");
  EditDir = Add<TEdit>(Panel3);
  EditDir->SetBounds(8, 32, 321, 25);
  BrowseDirButton = MakeButton(Panel3, 328, 32, 33, "", "folder");
  BrowseDirButton->SetHint("Browse");

  Panel4 = MakePage(false);
  MakeHeading(Panel4, Label11, Label12, 8, 8, 21, "Installing Tavrel Pelisko on you computer");
  // The upper bar follows the file being unpacked, the lower one the whole archive.
  ProgressBar1 = Add<TProgressBar>(Panel4);
  ProgressBar1->SetBounds(8, 40, 361, 25);
  ProgressBar2 = Add<TProgressBar>(Panel4);
  ProgressBar2->SetBounds(8, 72, 361, 25);

  // DestDir is not set here, because the user chooses the folder later; PerformInstall fills it in
  // just before extracting.
  Zipper = Add<TVCLZip>();
  Zipper->ZipName = "Pelisko.dat";
  Zipper->RecreateDirs = true;
  Zipper->DoAll = true;
  Zipper->OnFilePercentDone = [this](TPersistent* s, Integer p) { ZipperFilePercentDone(s, p); };
  Zipper->OnTotalPercentDone = [this](TPersistent* s, Integer p) { ZipperTotalPercentDone(s, p); };

  // The handlers are connected last, so none of them can run before the controls it uses exist.
  OnShow = [this](TPersistent* s) { FormShow(s); };
  OnResize = [this](TPersistent* s) { FormResize(s); };
  OnPaint = [this](TPersistent* s) { FormPaint(s); };
  OnCloseQuery = [this](TPersistent* s, bool& c) { FormCloseQuery(s, c); };
  NextButton->OnClick = [this](TPersistent* s) { NextButtonClick(s); };
  BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
  ExitButton->OnClick = [this](TPersistent* s) { ExitButtonClick(s); };
  BrowseDirButton->OnClick = [this](TPersistent* s) { BrowseDirButtonClick(s); };
}

// Hands both labels back through the reference parameters. Whoever changes a heading's text later
// must change both copies, as PerformInstall does.
void TForm1::MakeHeading(TWinControl* parent, TLabel*& white, TLabel*& purple, Integer left,
                         Integer top, Integer height, const std::string& text) {
  const auto make = [&](TColorValue color, Integer y) {
    TLabel* label = Add<TLabel>(parent);
    label->SetTransparent(true);
    label->SetFont({kHeadingFont, height, 0, true, true, color});
    label->SetCaption(text);
    label->SetLeft(left);
    label->SetTop(y);
    return label;
  };
  white = make(kWhite, top);
  purple = make(kPurple, top + 1);
}

// Gives the pages the same bounds inside InstallPanel, so they cover each other and showing one
// means hiding the one before.
TPanel* TForm1::MakePage(bool visible) {
  TPanel* page = Add<TPanel>(InstallPanel);
  page->SetBounds(16, 16, 377, 113);
  page->SetBevelOuter(bvLowered);
  page->SetBevelWidth(2);
  page->SetVisible(visible);
  return page;
}

TSpeedButton* TForm1::MakeButton(TWinControl* parent, Integer left, Integer top, Integer width,
                                 const std::string& caption, const std::string& glyph) {
  TSpeedButton* button = Add<TSpeedButton>(parent);
  button->SetBounds(left, top, width, 25);
  button->SetFlat(true);
  button->SetGlyph(glyph);
  button->SetCaption(caption);
  return button;
}

// Clears installDone_, so that a window shown again asks before closing, and places the panel for
// the current size. The proposed folder comes from the registry, with the home folder as the
// default: a home of /home/user gives /home/user/Tavrel/Pelisko.
void TForm1::FormShow(TPersistent* Sender) {
  installDone_ = false;
  FormResize(Sender);
  TRegIniFile registry("Software");
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.OpenKey("SOFTWARE", false);
  registry.OpenKey("Microsoft", false);
  registry.OpenKey("Windows", false);
  EditDir->SetText(registry.ReadString("CurrentVersion", "ProgramFilesPath", HomeFolder()) +
                   "/Tavrel/Pelisko");
}

// Keeps the panel near the lower right corner: its width of 410 leaves 40 pixels on the right, its
// height of 176 leaves 54 below. A window of 1024 by 768 puts it at 574, 538. The repaint is
// needed because the height of the gradient's bands depends on the window's.
void TForm1::FormResize(TPersistent*) {
  InstallPanel->SetLeft(Width() - 450);
  InstallPanel->SetTop(Height() - 230);
  Repaint();
}

void TForm1::FormPaint(TPersistent*) {
  GradientFrom = 0;
  GradientTo = 0xFF0000;
  GradientBands = 100;
  const Integer width = Width();
  const Integer height = Height();
  const double band = static_cast<double>(height) / GradientBands;

  TPaintCanvas* canvas = Canvas();
  canvas->Pen.Style = TPaintCanvas::PenStyle::Clear;
  canvas->Pen.Width = 0;
  canvas->Brush.Style = TPaintCanvas::BrushStyle::Solid;
  canvas->Pen.Color = kWhite;
  canvas->Brush.Color = kWhite;
  canvas->Rectangle(0, 0, width, height);

  const auto channel = [](TColorValue color, int shift) { return static_cast<int>((color >> shift) & 0xFF); };
  for (Integer i = 0; i < GradientBands; ++i) {
    TColorValue color = 0;
    for (int shift : {0, 8, 16}) {
      const int from = channel(GradientFrom, shift);
      const int to = channel(GradientTo, shift);
      // Dividing by GradientBands - 1 gives the first band exactly the start colour and the last
      // exactly the end colour, so there must be at least two bands. The product comes before the
      // integer division to keep the fraction: from 0 to 255, band 50 gets 255 * 50 / 99 = 128.
      const int value = (from + (to - from) * i / (GradientBands - 1)) & 0xFF;
      color |= static_cast<TColorValue>(value) << shift;
    }
    canvas->Pen.Color = color;
    canvas->Brush.Color = color;
    // The clear pen leaves a rectangle's last row unpainted: each band runs
    // at least to the next band's start, so that no row between two bands
    // stays white, and the gradient ends, as the background does, before
    // the window's last row.
    const Integer y1 = static_cast<Integer>(Round(i * band));
    const Integer next = static_cast<Integer>(Round((i + 1) * band));
    // With a height of 365 a band is 3.65 rows: band 0 runs from 0 to 5 and band 1 starts at 4, so
    // they overlap. For band 99 the sum gives 366, which the minimum cuts to 365.
    const Integer y2 = std::min(std::max(static_cast<Integer>(Round(y1 + band + 1)), next + 1), height);
    canvas->Rectangle(0, y1, width, y2);
  }
}

// Asks only while the files are not yet unpacked. After that CanClose keeps the value it came
// with.
void TForm1::FormCloseQuery(TPersistent*, bool& CanClose) {
  if (installDone_) return;
  CanClose = Application->MessageBox("Do you really want to exit?", kQuestionCaption,
                                     MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

// The else-if chain makes one click move one page: with separate tests, the page just shown would
// match the next test at once.
void TForm1::NextButtonClick(TPersistent*) {
  BackButton->SetEnabled(true);
  if (Panel1->Visible()) {
    Panel1->Hide();
    Panel2->Show();
  } else if (Panel2->Visible()) {
    Panel2->Hide();
    Panel3->Show();
    NextButton->SetCaption("Copy");
  } else if (Panel3->Visible()) {
    Panel3->Hide();
    Panel4->Show();
    // The buttons go before the work starts, so no second click can start another installation.
    // The failure paths of PerformInstall bring back those the user needs.
    NextButton->Hide();
    BackButton->Hide();
    ExitButton->Hide();
    PerformInstall();
  }
}

// The progress page needs no branch, because Back is hidden while it shows. Leaving the folder
// page undoes the "Copy" caption that Next set.
void TForm1::BackButtonClick(TPersistent*) {
  if (Panel3->Visible()) {
    Panel3->Hide();
    Panel2->Show();
    NextButton->SetCaption("Next");
  } else if (Panel2->Visible()) {
    Panel2->Hide();
    Panel1->Show();
    BackButton->SetEnabled(false);
  }
}

void TForm1::ExitButtonClick(TPersistent*) { Close(); }

void TForm1::BrowseDirButtonClick(TPersistent*) {
  std::string directory;
  SelectDirectory("Select Directory", "", directory);
  EditDir->SetText(directory);
}

void TForm1::ZipperFilePercentDone(TPersistent*, Integer Percent) { ProgressBar1->SetPosition(Percent); }

void TForm1::ZipperTotalPercentDone(TPersistent*, Integer Percent) { ProgressBar2->SetPosition(Percent); }

// Checks the folder, unpacks, makes the shortcut and offers to start the program, in that order.
// Each early return first shows a page with at least one usable button, since Next has hidden them
// all.
void TForm1::PerformInstall() {
  // A relative folder is taken from the current folder here, once, so that
  // the files, the shortcut and the started editor all name the same folder.
  // An empty box stays empty: the extraction refuses it.
  const std::string typed = EditDir->Text();
  const std::string target = typed.empty() ? typed : std::filesystem::absolute(typed).string();
  // A folder that cannot take the files is reported and asked for again.
  std::error_code made;
  // A folder that already exists is no error. The error_code form does not throw for a failing
  // file system call, so the message below can give the reason.
  if (!target.empty()) std::filesystem::create_directories(target, made);
  if (target.empty() || made || ::access(target.c_str(), W_OK) != 0) {
    const std::string why = target.empty() ? "No destination folder was given for the extraction"
                                           : Format("Cannot create files in \"%s\": %s", target,
                                                    made ? made.message() : std::strerror(errno));
    Application->MessageBox(why, Caption(), MB_OK | MB_ICONERROR);
    ShowFolderPage();
    return;
  }
  Zipper->DestDir = target;
  try {
    Zipper->ExtractFiles();
  } catch (const EAbort&) {
    throw;  // the program is ending
  } catch (const std::exception& error) {
    Application->ShowException(error);
    // Leaves only Exit, with no way back to the folder page. installDone_ is still false, so
    // leaving asks for confirmation.
    ShowLastPage();
    return;
  }
  // Set before the shortcut is made: the program is in place by then, so a failure on the desktop
  // no longer makes closing ask.
  installDone_ = true;

  // Both copies of the heading change together. They are repainted at once because this code still
  // runs inside the click and the event loop has not had its turn.
  for (TLabel* label : {Label12, Label11}) {
    label->SetCaption("Creating icon");
    label->Repaint();
  }

  TRegIniFile registry("Software");
  registry.OpenKey("Microsoft", false);
  registry.OpenKey("Windows", false);
  registry.OpenKey("CurrentVersion", false);
  registry.OpenKey("Explorer", false);
  const std::string desktop = registry.ReadString("Shell Folders", "Desktop", HomeFolder());
  const std::string program = target + "/" + kProgramFile;
  // A desktop folder that is not there yet is made where the desktop names it.
  std::error_code ignored;
  std::filesystem::create_directories(desktop, ignored);
  try {
    MakeShortcut(program, desktop + "/Pelisko");
  } catch (const std::exception& error) {
    Application->ShowException(error);
    ShowLastPage();
    return;
  }

  if (Application->MessageBox("Installation complete. Run Tavrel Pelisko?", kQuestionCaption,
                              MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
    StartProgram(program, target);
  // Passes through FormCloseQuery without a question, since installDone_ is set.
  Close();
}

// Restores the state before the click on Copy, with the typed folder still in the box, so the user
// can correct it and try again.
void TForm1::ShowFolderPage() {
  Panel4->Hide();
  Panel3->Show();
  NextButton->SetCaption("Copy");
  for (TSpeedButton* button : {NextButton, BackButton, ExitButton}) button->Show();
  BackButton->SetEnabled(true);
}

// Sets the panels and all three buttons itself, whatever the caller left visible.
void TForm1::ShowLastPage() {
  Panel3->Hide();
  Panel4->Show();
  NextButton->Hide();
  BackButton->Hide();
  ExitButton->Show();
}

void TForm1::MakeShortcut(const std::string& target, const std::string& link) {
  TShellLink shortcut;
  shortcut.SetPath(target);
  shortcut.SetWorkingDirectory(ExtractFilePath(target));

  const std::string extension = ".desktop";
  std::string fileName = link + extension;
  if (FileExists(fileName)) {
    const std::string base = fileName.substr(0, fileName.size() - extension.size());
    // Each try is built from the base name, so numbers do not pile up: with Pelisko.desktop and
    // Pelisko(1).desktop present, the result is Pelisko(2).desktop.
    for (Integer n = 1; FileExists(fileName); ++n) fileName = base + "(" + IntToStr(n) + ")" + extension;
  }
  shortcut.Save(fileName);
}
