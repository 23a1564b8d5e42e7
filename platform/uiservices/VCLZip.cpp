#include "platform/uiservices/VCLZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace {

constexpr zip_int64_t kChunk = 64 * 1024;

struct Entry {
  zip_uint64_t Index = 0;
  std::string Name;
  std::vector<std::string> Parts;  // folders, then the file's own name
  bool Folder = false;
  zip_uint64_t Size = 0;
  bool HasMode = false;
  mode_t Mode = 0;
};

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw EZipError(Format("The archive entry \"%s\" is refused: %s", name, why));
}

std::string SystemError() { return std::strerror(errno); }

// Splits an entry's name into its folders and file name, refusing names
// that could leave the destination.
std::vector<std::string> SplitName(const std::string& name) {
  if (name.empty()) Refuse(name, "it has no name");
  if (name[0] == '/' || name[0] == '\\') Refuse(name, "it is an absolute name");
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    Refuse(name, "it names a drive");
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (part == "..") Refuse(name, "it leads out of the destination folder");
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += name[i];
    }
  }
  return parts;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

// Opens (creating it when asked) the folder parts[0..count) below root,
// never following a symbolic link. The folders it makes are added to made,
// when given, by their paths below root. Where a folder is missing and not
// to be made, the answer is no descriptor.
Descriptor OpenFolder(int root, const Entry& entry, size_t count, bool create,
                      std::vector<std::string>* made = nullptr) {
  Descriptor current(::dup(root));
  std::string path;
  for (size_t i = 0; i < count; ++i) {
    const char* part = entry.Parts[i].c_str();
    path += (i == 0 ? "" : "/") + entry.Parts[i];
    if (create) {
      if (::mkdirat(current.Get(), part, 0777) == 0) {
        if (made) made->push_back(path);
      } else if (errno != EEXIST) {
        throw EZipError(Format("Cannot create the folder for \"%s\": %s", entry.Name, SystemError()));
      }
    }
    Descriptor next(::openat(current.Get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0 && errno == ENOENT && !create) return Descriptor();
    if (next.Get() < 0)
      throw EZipError(Format("Cannot open the folder for \"%s\": %s", entry.Name, SystemError()));
    current = std::move(next);
  }
  return current;
}

// The folder that the entries are extracted into, so that the target gets
// them only when every one is whole: hidden beside the target, named after
// it, or inside the target where the target is a file system of its own
// (the entries are moved, never copied, into place). A folder of that name
// is what an earlier run left when it was stopped: it is removed first. The
// folder goes when this is gone.
class Staging {
public:
  Staging(const std::string& target, int targetFolder) {
    std::filesystem::path folder = std::filesystem::path(target).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    const std::string name = "." + (folder.has_filename() ? folder.filename().string() : "Pelisko") + ".setup";
    const std::filesystem::path parent = folder.has_parent_path() ? folder.parent_path() : ".";
    struct stat inside {}, beside {};
    Descriptor home(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (home.Get() >= 0 && ::fstat(home.Get(), &beside) == 0 && ::fstat(targetFolder, &inside) == 0 &&
        beside.st_dev == inside.st_dev && Make(home.Get(), parent / name))
      return;
    home = Descriptor(::dup(targetFolder));
    if (!Make(home.Get(), folder / name))
      throw EZipError(Format("Cannot create the folder \"%s\": %s", path_.string(), SystemError()));
  }
  ~Staging() {
    if (path_.empty()) return;
    folder_ = Descriptor();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  int Get() const { return folder_.Get(); }

private:
  // Makes the folder path (below the folder home), removing a leftover.
  bool Make(int home, const std::filesystem::path& path) {
    path_ = path;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    const std::string name = path.filename().string();
    if (::mkdirat(home, name.c_str(), 0700) == 0)
      folder_ = Descriptor(::openat(home, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder_.Get() >= 0) return true;
    const int error = errno;
    ::unlinkat(home, name.c_str(), AT_REMOVEDIR);
    errno = error;
    return false;
  }

  std::filesystem::path path_;
  Descriptor folder_;
};

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Reports a percentage when it changed since the last report.
class PercentReporter {
public:
  PercentReporter(TPersistent* sender, const TPercentDoneEvent& event) : sender_(sender), event_(event) {}
  void Report(zip_uint64_t done, zip_uint64_t total) {
    const Integer percent = total == 0 ? 100 : static_cast<Integer>(done * 100 / total);
    if (percent == last_) return;
    last_ = percent;
    if (event_) event_(sender_, percent);
  }
  void Start() {
    last_ = -1;
    Report(0, 1);
  }

private:
  TPersistent* sender_;
  const TPercentDoneEvent& event_;
  Integer last_ = -1;
};

void PumpMessages() {
  if (!Application) return;
  Application->ProcessMessages();
  if (Application->Terminated()) Abort();
}

[[noreturn]] void CannotOpen(const std::string& zipName, int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const std::string why = zip_error_strerror(&error);
  zip_error_fini(&error);
  throw EZipError(Format("Cannot open the archive \"%s\": %s", zipName, why));
}

// What the planned entries put at each place below the destination, so
// that entries which clash are refused before anything is written.
class Places {
public:
  void Plan(const Entry& entry) {
    std::string path;
    for (size_t i = 0; i < entry.Parts.size(); ++i) {
      path += (i == 0 ? "" : "/") + entry.Parts[i];
      const bool folder = entry.Folder || i + 1 < entry.Parts.size();
      const auto [place, fresh] = places_.try_emplace(path, Place{entry.Name, folder});
      if (fresh) continue;
      const Place& other = place->second;
      if (!folder && !other.Folder)
        Refuse(entry.Name, other.Entry == entry.Name
                               ? std::string("the archive holds two entries of this name")
                               : Format("it names the same file as the entry \"%s\"", other.Entry));
      if (!folder)
        Refuse(entry.Name, Format("it is a file, but the entry \"%s\" needs a folder of this name",
                                  other.Entry));
      if (!other.Folder)
        Refuse(entry.Name, Format("it needs a folder \"%s\", but the entry \"%s\" is a file", path,
                                  other.Entry));
    }
  }

private:
  struct Place {
    std::string Entry;  // the first entry that put it there
    bool Folder;
  };
  std::map<std::string, Place> places_;
};

}  // namespace

Integer TVCLZip::ExtractFiles() {
  if (DestDir.empty()) throw EZipError("No destination folder was given for the extraction");
  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open(ZipName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code), &zip_discard);
  // The consistency check refuses two entries of one name without naming
  // them: read without it, the plan below names them.
  const bool twice = !archive && code == ZIP_ER_EXISTS;
  if (twice) archive.reset(zip_open(ZipName.c_str(), ZIP_RDONLY, &code));
  if (!archive) CannotOpen(ZipName, code);

  // Plan every entry first, so that an unsafe archive writes nothing.
  std::vector<Entry> entries;
  Places places;
  zip_uint64_t totalSize = 0;
  const zip_int64_t count = DoAll ? zip_get_num_entries(archive.get(), 0) : 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME))
      throw EZipError(Format("The archive \"%s\" is damaged: %s", ZipName,
                             zip_strerror(archive.get())));
    Entry entry;
    entry.Index = static_cast<zip_uint64_t>(i);
    entry.Name = st.name;
    entry.Size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    entry.Parts = SplitName(entry.Name);
    entry.Folder = entry.Name.back() == '/' || entry.Name.back() == '\\';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), entry.Index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      if (S_ISLNK(mode)) Refuse(entry.Name, "it is a symbolic link");
      if (S_ISDIR(mode)) {
        entry.Folder = true;
      } else if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) {
        Refuse(entry.Name, "it is not a file or a folder");
      }
      entry.HasMode = true;
      entry.Mode = mode & 0777;
    }
    if (entry.Parts.empty()) {
      if (entry.Folder) continue;
      Refuse(entry.Name, "it has no name");
    }
    if (!RecreateDirs) {
      if (entry.Folder) continue;
      entry.Parts = {entry.Parts.back()};
    }
    places.Plan(entry);
    if (!entry.Folder) totalSize += entry.Size;
    entries.push_back(std::move(entry));
  }
  if (twice) CannotOpen(ZipName, ZIP_ER_EXISTS);

  std::error_code error;
  const bool existed = std::filesystem::exists(DestDir, error);
  std::filesystem::create_directories(DestDir, error);
  Descriptor root(::open(DestDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0)
    throw EZipError(Format("Cannot open the destination folder \"%s\": %s", DestDir, SystemError()));
  // On a failure the target is left as this run found it: the staging folder
  // goes, and so do the folders and files this run put into the target, and
  // the target itself when this run made it.
  struct Undo {
    int Root;
    const std::string& Target;
    bool Made;
    std::vector<std::pair<std::string, bool>> Placed;  // path below the target, folder
    bool Done = false;
    ~Undo() {
      if (Done) return;
      for (auto place = Placed.rbegin(); place != Placed.rend(); ++place)
        ::unlinkat(Root, place->first.c_str(), place->second ? AT_REMOVEDIR : 0);
      if (Made) ::rmdir(Target.c_str());
    }
  } undo{root.Get(), DestDir, !existed, {}};
  Staging staging(DestDir, root.Get());

  const mode_t umask = CurrentUmask();
  PercentReporter total(this, OnTotalPercentDone);
  PercentReporter file(this, OnFilePercentDone);
  std::vector<char> buffer(kChunk);
  std::vector<const Entry*> extracted;
  zip_uint64_t totalDone = 0;
  total.Start();
  for (const Entry& entry : entries) {
    if (entry.Folder) {
      OpenFolder(staging.Get(), entry, entry.Parts.size(), true);
      extracted.push_back(&entry);
      continue;
    }
    const std::string& name = entry.Parts.back();
    const std::string shown = DestDir + "/" + entry.Name;

    const Descriptor place = OpenFolder(root.Get(), entry, entry.Parts.size() - 1, false);
    struct stat existing;
    if (place.Get() >= 0 && ::fstatat(place.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(existing.st_mode))
        throw EZipError(Format("Cannot replace \"%s\": it is not a file", shown));
      const int answer = Dialogs().MessageBox(
          Format("The file \"%s\" already exists.\nReplace it?", shown), "Confirm file replace",
          MB_YESNO | MB_ICONQUESTION);
      if (answer != IDYES) {
        totalDone += entry.Size;
        total.Report(totalDone, totalSize);
        continue;
      }
    }

    const Descriptor folder = OpenFolder(staging.Get(), entry, entry.Parts.size() - 1, true);
    Descriptor out(::openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0) throw EZipError(Format("Cannot create \"%s\": %s", shown, SystemError()));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(
        zip_fopen_index(archive.get(), entry.Index, 0), &zip_fclose);
    if (!in)
      throw EZipError(Format("Cannot read \"%s\" from the archive: %s", entry.Name,
                             zip_strerror(archive.get())));
    file.Start();
    zip_uint64_t done = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(in.get(), buffer.data(), kChunk);
      if (got < 0)
        throw EZipError(Format("The archive entry \"%s\" is damaged: %s", entry.Name,
                               zip_file_strerror(in.get())));
      if (got == 0) break;
      for (zip_int64_t put = 0; put < got;) {
        const ssize_t n = ::write(out.Get(), buffer.data() + put, static_cast<size_t>(got - put));
        if (n < 0) {
          if (errno == EINTR) continue;
          throw EZipError(Format("Cannot write \"%s\": %s", shown, SystemError()));
        }
        put += n;
      }
      done += static_cast<zip_uint64_t>(got);
      file.Report(std::min(done, entry.Size), entry.Size);
      total.Report(totalDone + std::min(done, entry.Size), totalSize);
      PumpMessages();
    }
    if (done != entry.Size || zip_fclose(in.release()) != 0)
      throw EZipError(Format("The archive entry \"%s\" is damaged", entry.Name));
    const mode_t mode = (entry.HasMode ? entry.Mode : 0666) & ~umask;
    if (::fchmod(out.Get(), mode) != 0 || ::close(out.Release()) != 0)
      throw EZipError(Format("Cannot write \"%s\": %s", shown, SystemError()));
    file.Report(entry.Size, entry.Size);
    totalDone += entry.Size;
    extracted.push_back(&entry);
  }

  // Every entry is whole: into place with them.
  Integer written = 0;
  for (const Entry* entry : extracted) {
    std::vector<std::string> made;
    const size_t folders = entry->Parts.size() - (entry->Folder ? 0 : 1);
    const Descriptor to = OpenFolder(root.Get(), *entry, folders, true, &made);
    for (auto& folder : made) undo.Placed.emplace_back(std::move(folder), true);
    if (entry->Folder) continue;
    const std::string& name = entry->Parts.back();
    const Descriptor from = OpenFolder(staging.Get(), *entry, folders, false);
    struct stat existing;
    const bool replaces = ::fstatat(to.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (::renameat(from.Get(), name.c_str(), to.Get(), name.c_str()) != 0)
      throw EZipError(Format("Cannot create \"%s\": %s", DestDir + "/" + entry->Name, SystemError()));
    if (!replaces) {
      std::string path;
      for (const auto& part : entry->Parts) path += (path.empty() ? "" : "/") + part;
      undo.Placed.emplace_back(path, false);
    }
    ++written;
  }
  undo.Done = true;
  total.Report(totalSize, totalSize);
  return written;
}
