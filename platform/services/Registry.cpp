#include "platform/services/Registry.h"

#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/services/IniFile.h"

namespace {

// Keys are held as "ROOT/Key/Sub" paths; the file has one section per key:
// "[ROOT/Key/Sub]" followed by its values' "name=value" lines.
std::string RootName(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The well-known values that answer from this machine.
struct SystemValue {
  HKEY Root;
  const char* Key;
  const char* Ident;
  std::function<std::string()> Value;
};

const std::vector<SystemValue>& SystemValues() {
  static const std::vector<SystemValue> values = {
      {HKEY_LOCAL_MACHINE, "SOFTWARE/Microsoft/Windows/CurrentVersion", "ProgramFilesPath",
       [] {
         return geteuid() == 0 ? std::string("/opt") : UserHomeFolder() + "/.local/opt";
       }},
      {HKEY_CURRENT_USER, "Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders", "Desktop",
       UserDesktopFolder},
  };
  return values;
}

// Whether path is key or one of its ancestors.
bool IsKeyOrAncestor(const std::string& path, const std::string& key) {
  if (SameText(path, key)) return true;
  return key.size() > path.size() && key[path.size()] == '/' && SameText(path, key.substr(0, path.size()));
}

// The path without empty steps or a slash at either end.
std::string WithoutEmptySteps(const std::string& path) {
  std::string out;
  for (char c : path)
    if (c != '/' || (!out.empty() && out.back() != '/')) out += c;
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// A key's path with slashes for backslashes.
std::string Normalise(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return WithoutEmptySteps(path);
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "/" + b;
}

// The store as it is now; one that cannot be read holds nothing.
TIniValues ReadStore() {
  try {
    return ReadIniFile(TRegIniFile::StoreFileName());
  } catch (const EStreamError&) {
    return {};
  }
}

// The stored key that key names, ignoring case.
TIniValues::const_iterator FindKey(const TIniValues& values, const std::string& key) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (SameText(it->first, key)) return it;
  return values.end();
}

}  // namespace

TRegIniFile::TRegIniFile(const std::string& fileName) { OpenKey(fileName, true); }

std::string TRegIniFile::StoreFileName() { return UserConfigFolder() + "/Pelisko/registry.ini"; }

void TRegIniFile::SetRootKey(HKEY root) {
  root_ = root;
  path_.clear();
}

bool TRegIniFile::OpenKey(const std::string& key, bool canCreate) {
  const bool absolute = !key.empty() && (key[0] == '\\' || key[0] == '/');
  const std::string path = Normalise(absolute ? key : Join(path_, key));
  if (!canCreate) {
    const std::string full = RootName(root_) + "/" + path;
    bool exists = path.empty();
    for (const auto& [stored, value] : ReadStore())
      exists = exists || IsKeyOrAncestor(full, stored.substr(0, stored.rfind('/')));
    for (const SystemValue& value : SystemValues())
      exists = exists || (value.Root == root_ && IsKeyOrAncestor(path, value.Key));
    if (!exists) return false;
  }
  path_ = path;
  return true;
}

std::string TRegIniFile::KeyPath(const std::string& section) const {
  return Join(path_, Normalise(section));
}

std::string TRegIniFile::ValueKey(const std::string& section, const std::string& ident) const {
  // A slash in ident names a subkey; a backslash is part of the name.
  return WithoutEmptySteps(RootName(root_) + "/" + Join(KeyPath(section), ident));
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& fallback) const {
  const TIniValues values = ReadStore();
  if (const auto found = FindKey(values, ValueKey(section, ident)); found != values.end()) return found->second;
  const std::string key = KeyPath(section);
  for (const SystemValue& value : SystemValues())
    if (value.Root == root_ && SameText(key, value.Key) && SameText(ident, value.Ident)) return value.Value();
  return fallback;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
  const std::string fileName = StoreFileName();
  try {
    // A store that is there but cannot be read is not replaced by one that
    // holds this value alone.
    TIniValues values = ReadIniFile(fileName);
    const std::string key = ValueKey(section, ident);
    const auto found = FindKey(values, key);
    values[found == values.end() ? key : found->first] = value;
    WriteIniFile(fileName, values);
  } catch (const EStreamError&) {
    throw EWriteError(Format("Cannot write the settings file \"%s\"", fileName));
  }
}

Integer TRegIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                 Integer fallback) const {
  return StrToIntDef(ReadString(section, ident, ""), fallback);
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident, Integer value) {
  WriteString(section, ident, IntToStr(value));
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident, bool fallback) const {
  return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}
