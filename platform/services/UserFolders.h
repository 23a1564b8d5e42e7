// The user's folders as the desktop names them.
#pragma once

#include <string>

// HOME, or the user's entry in the password database when HOME is empty,
// or "/"; without doubled or trailing slashes.
std::string UserHomeFolder();
// XDG_CONFIG_HOME when it is an absolute path, else ".config" in the home
// folder.
std::string UserConfigFolder();
// The desktop named by XDG_DESKTOP_DIR in "user-dirs.dirs" of the
// configuration folder ("$HOME/..." or an absolute path, quoted or not),
// else "Desktop" in the home folder.
std::string UserDesktopFolder();
