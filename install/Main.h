// The setup program's window: a four-page wizard over a painted gradient
// that unpacks the editor's archive into a chosen folder, puts a shortcut on
// the desktop and offers to start the editor.
#pragma once

#include <string>

#include "platform/uiservices/VCLZip.h"
#include "platform/ui/Forms.h"

class TForm1 : public TForm {
public:
  TForm1();

  TLabel* Label1;
  TLabel* Label2;
  TPanel* InstallPanel;
  TSpeedButton* BackButton;
  TSpeedButton* NextButton;
  TSpeedButton* ExitButton;
  TPanel* Panel1;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* Label6;
  TPanel* Panel2;
  TLabel* Label7;
  TLabel* Label8;
  TMemo* Memo1;
  TPanel* Panel3;
  TLabel* Label9;
  TLabel* Label10;
  TEdit* EditDir;
  TSpeedButton* BrowseDirButton;
  TPanel* Panel4;
  TLabel* Label11;
  TLabel* Label12;
  TProgressBar* ProgressBar1;
  TProgressBar* ProgressBar2;
  TVCLZip* Zipper;

  void FormShow(TPersistent* Sender);
  void FormResize(TPersistent* Sender);
  void FormPaint(TPersistent* Sender);
  void FormCloseQuery(TPersistent* Sender, bool& CanClose);
  void NextButtonClick(TPersistent* Sender);
  void BackButtonClick(TPersistent* Sender);
  void ExitButtonClick(TPersistent* Sender);
  void BrowseDirButtonClick(TPersistent* Sender);
  void ZipperFilePercentDone(TPersistent* Sender, Integer Percent);
  void ZipperTotalPercentDone(TPersistent* Sender, Integer Percent);

  void PerformInstall();
  // Writes a desktop shortcut to target named link (without extension),
  // numbering the name when a shortcut of that name exists.
  void MakeShortcut(const std::string& target, const std::string& link);

  bool InstallDone() const { return installDone_; }

private:
  // After a failure: the folder page for a folder that cannot take the
  // files, else the last page with Exit.
  void ShowFolderPage();
  void ShowLastPage();
  // A heading drawn twice for a raised look: white, and purple one pixel lower.
  void MakeHeading(TWinControl* parent, TLabel*& white, TLabel*& purple, Integer left, Integer top,
                   Integer height, const std::string& text);
  TPanel* MakePage(bool visible);
  TSpeedButton* MakeButton(TWinControl* parent, Integer left, Integer top, Integer width,
                           const std::string& caption, const std::string& glyph);

  bool installDone_ = false;
};

extern TForm1* Form1;

// Set at the start of every paint.
extern TColorValue GradientFrom;
extern TColorValue GradientTo;
extern Integer GradientBands;
