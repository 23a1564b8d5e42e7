/*
 * Works out the user's home, configuration and desktop folders from the environment, the password
 * database and user-dirs.dirs. The functions build on each other: the desktop lookup reads its
 * file from the configuration folder, which falls back to a folder below home. Results are not
 * cached, so a changed environment shows at the next call.
 */
#include "platform/services/UserFolders.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace {

// Keeps the first slash of a run and stops trimming at one character: "/a//b/" gives "/a/b", and
// "//" gives "/".
std::string WithoutExtraSlashes(const std::string& path) {
  std::string out;
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The text of a value in "user-dirs.dirs": quotes taken off and the shell's
// backslash escapes undone.
std::string UserDirsValue(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

std::string UserHomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir) home = user->pw_dir;
  }
  return home.empty() ? "/" : WithoutExtraSlashes(home);
}

std::string UserConfigFolder() {
  const std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return config;
  return WithoutExtraSlashes(UserHomeFolder() + "/.config");
}

std::string UserDesktopFolder() {
  std::ifstream file(UserConfigFolder() + "/user-dirs.dirs");
  const std::string prefix = "XDG_DESKTOP_DIR=";
  std::string desktop;
  // The last matching line wins; a file that cannot be opened leaves desktop empty, which leads to
  // the default below.
  for (std::string line; std::getline(file, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) desktop = UserDirsValue(line.substr(prefix.size()));
  const std::string home = UserHomeFolder();
  // substr(5) drops "$HOME" and keeps the slash, so "$HOME/Desk" becomes the home folder followed
  // by "/Desk".
  if (desktop == "$HOME" || desktop.compare(0, 6, "$HOME/") == 0) desktop = home + desktop.substr(5);
  if (desktop.empty() || desktop[0] != '/') desktop = home + "/Desktop";
  return WithoutExtraSlashes(desktop);
}
