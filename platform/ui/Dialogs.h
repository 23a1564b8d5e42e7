// Every dialog the programs show goes through one replaceable service, so
// that tests answer them by script: message boxes, message dialogs, file
// dialogs, the font dialog, the folder browser and modal forms.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/graphics/Canvas.h"

class TForm;

// Message box buttons, icons and answers, with the system's values.
enum : int {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The class library's message dialogs: a type (which gives the caption and
// the icon) and a set of buttons; the answer is the modal result of the
// button (mrYes, mrNo, mrCancel, mrAbort, mrIgnore, mrAll, ...).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll };
using TMsgDlgButtons = std::set<TMsgDlgBtn>;
// "Warning", "Error", "Information", "Confirm"; the application's title for mtCustom.
std::string MessageDlgCaption(TMsgDlgType type);

enum class TFileDialogKind { Open, Save, OpenPicture };

// What a file dialog is asked with; FileName is its initial name.
struct TFileDialogRequest {
  TFileDialogKind Kind = TFileDialogKind::Open;
  std::string Title;
  std::string Filter;  // "description|patterns|description|patterns..."
  std::string InitialDir;
  std::string FileName;
  std::string DefaultExt;
  // The filter shown first, counted from 1.
  int FilterIndex = 1;
};

class TDialogService {
public:
  virtual ~TDialogService() = default;
  // Answers IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
  // Answers the modal result of the chosen button.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons) = 0;
  // A folder browser starting at root (the desktop when empty). Answers
  // whether a folder was chosen; directory is empty when not.
  virtual bool SelectDirectory(const std::string& caption, const std::string& root,
                               std::string& directory) = 0;
  // A file dialog; answers whether a file was chosen, its name and the
  // filter chosen last (counted from 1).
  virtual bool FileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) = 0;
  // A font dialog that starts on font; after OK font holds the choice (its
  // colour stays). Answers whether OK was chosen.
  virtual bool FontDialog(TFont& font) = 0;
  // Runs a modal form until its modal state ends (TForm::ShowModal).
  virtual void ShowModal(TForm& form) = 0;
  // The colour dialog, starting on color (a colour value, red in the low
  // byte), fully expanded when asked; answers whether a colour was chosen.
  virtual bool ColorDialog(int& color, bool fullOpen) = 0;
};

// The service in use: the Qt dialogs unless one was installed.
TDialogService& Dialogs();
// Installs a service and answers the previous one (nullptr: the Qt dialogs).
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// The folder browser of the class library.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);
int MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
               int helpContext = 0);

// ---------------------------------------------------------------------------
// The file dialogs. Execute answers whether a file was chosen. As the
// system's dialog does when DefaultExt is set, a chosen name without an
// extension gets the extension of the chosen filter, or DefaultExt when that
// filter names none ("*.*"). Without an InitialDir the dialog opens in the
// folder of the file chosen last in any file dialog, else in the home folder.
// ---------------------------------------------------------------------------
class TOpenDialog {
public:
  explicit TOpenDialog(TFileDialogKind kind = TFileDialogKind::Open) : kind_(kind) {}
  virtual ~TOpenDialog() = default;
  bool Execute();
  std::string FileName;
  std::string Filter;
  std::string DefaultExt;
  std::string InitialDir;
  std::string Title;
  // The filter shown, counted from 1; after Execute, the one chosen.
  int FilterIndex = 1;

private:
  TFileDialogKind kind_;
};

class TSaveDialog : public TOpenDialog {
public:
  TSaveDialog() : TOpenDialog(TFileDialogKind::Save) {}
};

// The open dialog with a picture preview.
class TOpenPictureDialog : public TOpenDialog {
public:
  TOpenPictureDialog() : TOpenDialog(TFileDialogKind::OpenPicture) {}
};

// The colour dialog: Execute answers whether the user chose a colour,
// which Color then holds.
class TColorDialog {
public:
  bool Execute();
  int Color = 0;
  bool FullOpen = false;
};

// The default extension rule on its own: name, or name + "." + ext when the
// name's last part has no extension.
std::string ApplyDefaultExt(const std::string& name, const std::string& ext);
// The extension that filter number index (from 1) of "description|patterns|..."
// names by its first pattern ("jpg" for "*.jpg;*.jpeg"); empty for a pattern
// with wildcards in it ("*.*") and for a filter that is not there.
std::string FilterExtension(const std::string& filter, int index);
// The folder where a file dialog without an InitialDir opens.
std::string LastDialogFolder();

// The font dialog of the class library: Execute starts on Font and, after
// OK, leaves the choice in it.
class TFontDialog {
public:
  bool Execute() { return Dialogs().FontDialog(font_); }
  TFont* Font() { return &font_; }

private:
  TFont font_;
};
