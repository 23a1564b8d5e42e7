#include "platform/services/Registry.h"

#include <unistd.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <functional>
#include <vector>

namespace {

// Keys are held as "ROOT/Key/Sub" paths (QSettings groups); the file gets one
// section per key: "[ROOT/Key/Sub]" followed by "name=value" lines.
std::string Escape(const std::string& text, bool key) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '=': out += key ? "\\e" : "="; break;
      case ']': out += key ? "\\b" : "]"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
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

bool ReadStore(QIODevice& device, QSettings::SettingsMap& map) {
  std::string section;
  while (!device.atEnd()) {
    std::string line = device.readLine().toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Unescape(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos || section.empty()) continue;
    const std::string name = Unescape(line.substr(0, equals));
    map.insert(QString::fromStdString(section + "/" + name),
               QString::fromStdString(Unescape(line.substr(equals + 1))));
  }
  return true;
}

bool WriteStore(QIODevice& device, const QSettings::SettingsMap& map) {
  std::string section;
  std::string text;
  for (auto it = map.begin(); it != map.end(); ++it) {  // sorted, so sections stay together
    const std::string key = it.key().toStdString();
    const size_t slash = key.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string keySection = key.substr(0, slash);
    if (keySection != section || text.empty()) {
      if (!text.empty()) text += '\n';
      text += "[" + Escape(keySection, true) + "]\n";
      section = keySection;
    }
    text += Escape(key.substr(slash + 1), true) + "=" +
            Escape(it.value().toString().toStdString(), false) + "\n";
  }
  return device.write(text.data(), static_cast<qint64>(text.size())) ==
         static_cast<qint64>(text.size());
}

QSettings::Format StoreFormat() {
  static const QSettings::Format format = QSettings::registerFormat("ini", ReadStore, WriteStore);
  return format;
}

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
       [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString(); }},
  };
  return values;
}

bool SameKey(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Whether path is key or one of its ancestors.
bool IsKeyOrAncestor(const std::string& path, const std::string& key) {
  if (SameKey(path, key)) return true;
  return key.size() > path.size() && key[path.size()] == '/' && SameKey(path, key.substr(0, path.size()));
}

std::string Normalise(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string out;
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] != '/' || (!out.empty() && out.back() != '/')) out += path[i];
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "/" + b;
}

}  // namespace

class TRegIniFile::Store {
public:
  Store() : settings(QString::fromStdString(StoreFileName()), StoreFormat()) {}
  QSettings settings;

  // Whether a stored value lies in the key full or below it.
  bool HasKey(const std::string& full) {
    settings.sync();
    for (const QString& k : settings.allKeys()) {
      const std::string stored = k.toStdString();
      const size_t slash = stored.rfind('/');
      if (slash != std::string::npos && IsKeyOrAncestor(full, stored.substr(0, slash))) return true;
    }
    return false;
  }
};

TRegIniFile::TRegIniFile(const std::string& fileName) : store_(std::make_unique<Store>()) {
  OpenKey(fileName, true);
}

TRegIniFile::~TRegIniFile() = default;

std::string TRegIniFile::StoreFileName() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/Pelisko/registry.ini";
}

void TRegIniFile::SetRootKey(HKEY root) {
  root_ = root;
  path_.clear();
}

bool TRegIniFile::OpenKey(const std::string& key, bool canCreate) {
  const bool absolute = !key.empty() && (key[0] == '\\' || key[0] == '/');
  const std::string path = Normalise(absolute ? key : Join(path_, key));
  if (!canCreate) {
    bool exists = path.empty() || store_->HasKey(RootName(root_) + "/" + path);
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

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& fallback) const {
  const std::string key = KeyPath(section);
  store_->settings.sync();
  const QString full = QString::fromStdString(RootName(root_) + "/" + Join(key, ident));
  for (const QString& k : store_->settings.allKeys())
    if (k.compare(full, Qt::CaseInsensitive) == 0) return store_->settings.value(k).toString().toStdString();
  for (const SystemValue& value : SystemValues())
    if (value.Root == root_ && SameKey(key, value.Key) && SameKey(ident, value.Ident)) return value.Value();
  return fallback;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
  const std::string key = KeyPath(section);
  store_->settings.setValue(QString::fromStdString(RootName(root_) + "/" + Join(key, ident)),
                            QString::fromStdString(value));
  store_->settings.sync();
  if (store_->settings.status() != QSettings::NoError)
    throw EWriteError(Format("Cannot write the settings file \"%s\"", StoreFileName()));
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

std::string UserHomeFolder() { return QDir::homePath().toStdString(); }
