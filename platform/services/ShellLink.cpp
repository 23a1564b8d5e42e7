/*
 * Turns a program path and a working folder into the text of a desktop entry and writes it to a
 * new file. Text sends each value through DesktopEntryString, wraps the program path in
 * DesktopEntryExecWord first, and asks ProgramIcon whether there is an icon line to add. Save
 * builds that text after the file is created and unlinks the file again when writing fails.
 */
#include "platform/services/ShellLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/classes/Classes.h"

std::string DesktopEntryString(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    switch (value[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // A blank needs escaping at the very start alone: " a b" becomes "\sa b".
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += value[i];
    }
  }
  return out;
}

std::string DesktopEntryExecWord(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string ProgramIcon(const std::string& program) {
  if (program.empty() || ExtractFileName(program).empty()) return {};
  const std::string icon = ChangeFileExt(program, ".svg");
  return FileExists(icon) ? icon : std::string();
}

std::string TShellLink::Text() const {
  std::string name = ExtractFileName(path_);
  if (name.empty()) name = path_;
  // The two escapings of Exec stack, the word first: a dollar sign in the path becomes \$ inside
  // the quotes and then \\$ in the file.
  std::string text = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=" + DesktopEntryString(name) + "\n"
                     "Exec=" + DesktopEntryString(DesktopEntryExecWord(path_)) + "\n"
                     "Path=" + DesktopEntryString(directory_) + "\n";
  // A shortcut shows its program's icon: the picture installed beside it.
  const std::string icon = ProgramIcon(path_);
  if (!icon.empty()) text += "Icon=" + DesktopEntryString(icon) + "\n";
  return text;
}

void TShellLink::Save(const std::string& fileName) const {
  const auto fail = [&](int error) {
    throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName, std::strerror(error)));
  };
  // O_EXCL fails with EEXIST when the name is taken, even by a symbolic link, so the unlink below
  // is reached after this call has created the file.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (fd < 0) fail(errno);
  const std::string text = Text();
  int error = 0;
  // write may take part of the text, so put counts what has gone out; EINTR leaves it unchanged
  // and the loop tries again.
  for (size_t put = 0; put < text.size() && error == 0;) {
    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n > 0)
      put += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      error = n == 0 ? EIO : errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(fileName.c_str());
    fail(error);
  }
}
