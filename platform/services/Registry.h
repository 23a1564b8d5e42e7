// TRegIniFile: the settings store, kept as an INI-style file under the
// user's configuration folder, one section per registry key.
//
// A few of the system's well-known values answer from this machine when the
// store holds none: the machine key's program-files folder and the user's
// desktop folder.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/services/UserFolders.h"

enum class HKEY { CurrentUser, LocalMachine };
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

class TRegIniFile {
public:
  // Opens (creating it) the key fileName below the current user's root key.
  explicit TRegIniFile(const std::string& fileName);
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  HKEY RootKey() const { return root_; }
  // Switching the root closes the current key.
  void SetRootKey(HKEY root);
  // Opens key below the current one (from the root when it starts with a
  // backslash). Without canCreate, a key that does not exist is not opened
  // and the current key stays. Answers whether the key is open.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey() { path_.clear(); }
  // The current key's path below the root, backslash-separated.
  std::string CurrentPath() const { return path_; }

  // Values of the subkey section of the current key ("" for the key itself).
  // Value names, like key names, ignore case: writing a value that is there
  // under another case replaces it and keeps its name.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& fallback) const;
  // Raises EWriteError when the store cannot be written.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  // Integers as decimal text and booleans as "0" or "1"; a missing or
  // unreadable value gives the fallback.
  Integer ReadInteger(const std::string& section, const std::string& ident, Integer fallback) const;
  void WriteInteger(const std::string& section, const std::string& ident, Integer value);
  bool ReadBool(const std::string& section, const std::string& ident, bool fallback) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  // The store's file. Each read reads it as it is now, and each write
  // replaces it only when the whole new file was written.
  static std::string StoreFileName();

private:
  std::string KeyPath(const std::string& section) const;
  // The store's key of ident in section of the current key.
  std::string ValueKey(const std::string& section, const std::string& ident) const;
  HKEY root_ = HKEY_CURRENT_USER;
  std::string path_;
};
