// TShellLink: a desktop shortcut to a program, written as a freedesktop
// desktop entry file.
#pragma once

#include <string>

class TShellLink {
public:
  void SetPath(const std::string& path) { path_ = path; }
  void SetWorkingDirectory(const std::string& directory) { directory_ = directory; }
  const std::string& Path() const { return path_; }
  const std::string& WorkingDirectory() const { return directory_; }

  // The desktop entry: the program by its path as the only word of Exec,
  // the working folder as Path, the program's icon (ProgramIcon) as Icon
  // when it has one, each value escaped as the format requires.
  std::string Text() const;
  // Creates fileName, executable, with Text; never replaces an existing
  // file. Raises EFCreateError when the file cannot be written.
  void Save(const std::string& fileName) const;

private:
  std::string path_;
  std::string directory_;
};

// The icon of a program file: the picture of its name with the extension
// ".svg" beside it; empty when there is none.
std::string ProgramIcon(const std::string& program);
// A string value of a desktop entry: backslash, newline, tab and carriage
// return escaped, a leading blank as \s.
std::string DesktopEntryString(const std::string& value);
// One word of an Exec line: quoted, with the characters that the quoting
// reserves escaped, and '%' doubled.
std::string DesktopEntryExecWord(const std::string& word);
