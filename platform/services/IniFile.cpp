/*
 * Turns a map of settings into sectioned text and back, and reads and writes that text as a file.
 * ReadIniFile collects the whole file before ParseIni splits it; WriteIniFile has FormatIni build
 * the whole text before the writer is made. Escape and Unescape form a pair: a change to one needs
 * the matching change in the other, or stored names and values come back altered.
 */
#include "platform/services/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/classes/Classes.h"

namespace {

std::string Escape(std::string_view text, bool name) {
  std::string out;
  // The backslash only hides the character from ParseIni's first-character tests; the loop still
  // writes the character itself. The name "[a=b" becomes "\[a\eb".
  if (name && !text.empty() && (text[0] == '[' || text[0] == ';')) out += '\\';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '=': out += name ? "\\e" : "="; break;
      case ']': out += name ? "\\b" : "]"; break;
      default: out += c;
    }
  }
  return out;
}

// A single pass from left to right takes each backslash with the character after it, so an escaped
// backslash followed by "n" does not turn into a line break. A backslash at the very end stays as
// it is.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'e': out += '='; break;
      case 'b': out += ']'; break;
      default: out += text[i];
    }
  }
  return out;
}

}  // namespace

TIniValues ParseIni(std::string_view text) {
  TIniValues values;
  std::string section;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blanks are not trimmed, so a line of spaces is not empty and blanks around "=" belong to the
    // name or the value.
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Unescape(line.substr(1, line.size() - 2));
      continue;
    }
    // The line is split before unescaping: "=" inside a name is still "\e" here, so the first "="
    // is the separator and later ones belong to the value.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || section.empty()) continue;
    values[section + "/" + Unescape(line.substr(0, equals))] = Unescape(line.substr(equals + 1));
  }
  return values;
}

std::string FormatIni(const TIniValues& values) {
  std::string text;
  std::string_view section;
  for (const auto& [key, value] : values) {
    // Splitting at the last slash means a name with a slash moves to another section when written:
    // "x/y" in section "a" is written as "y" in "a/x". Its key "a/x/y" reads back the same.
    const size_t slash = key.rfind('/');
    // Keys without a slash have no section and are left out of the text.
    if (slash == std::string::npos) continue;
    const std::string_view keySection = std::string_view(key).substr(0, slash);
    if (keySection != section || text.empty()) {
      if (!text.empty()) text += '\n';
      text += "[" + Escape(keySection, true) + "]\n";
      section = keySection;
    }
    text += Escape(std::string_view(key).substr(slash + 1), true) + "=" + Escape(value, false) + "\n";
  }
  return text;
}

TIniValues ReadIniFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return {};
  const auto fail = [&](int error) {
    throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName, std::strerror(error)));
  };
  // Errors other than an absent file must raise, or a caller could take an unreadable file for
  // empty settings.
  if (fd < 0) fail(errno);
  std::string text;
  char buffer[8192];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // The error is kept in a variable because close may change errno before the message is
      // built. An interrupted read is simply tried again.
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) fail(error);
  return ParseIni(text);
}

void WriteIniFile(const std::string& fileName, const TIniValues& values) {
  const std::string folder = ExtractFilePath(fileName);
  std::error_code failed;
  // create_directories may answer false without an error when nothing had to be made, so only a
  // set error code raises.
  if (!folder.empty() && !std::filesystem::is_directory(folder) &&
      !std::filesystem::create_directories(folder, failed) && failed)
    throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName, failed.message()));
  const std::string text = FormatIni(values);
  TSafeFileWriter writer(fileName);
  writer.Stream().WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  // Commit must stay last: WriteBuffer raises on failure, and then it is never reached.
  writer.Commit();
}
