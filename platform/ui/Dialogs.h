// Every dialog the programs show goes through one replaceable service, so
// that tests answer them by script.
#pragma once

#include <memory>
#include <string>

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

class TDialogService {
public:
  virtual ~TDialogService() = default;
  // Answers IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
  // A folder browser starting at root (the desktop when empty). Answers
  // whether a folder was chosen; directory is empty when not.
  virtual bool SelectDirectory(const std::string& caption, const std::string& root,
                               std::string& directory) = 0;
};

// The service in use: the Qt dialogs unless one was installed.
TDialogService& Dialogs();
// Installs a service and answers the previous one (nullptr: the Qt dialogs).
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// The folder browser of the class library.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);
