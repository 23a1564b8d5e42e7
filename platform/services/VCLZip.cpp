/*
 * Unpacks an archive into a destination folder in two passes. The first turns the archive's
 * entries into a plan, with SplitName checking names and Places checking clashes; the second
 * carries the plan out, reaching folders step by step from one root descriptor and writing a file
 * under a temporary name before renaming it into place. Both passes use the same open archive, and
 * an entry's Index links its plan to its data. Progress goes out through two PercentReporters, and
 * messages are pumped between chunks, so a long extraction can be ended midway.
 */
#include "platform/services/VCLZip.h"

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

// One planned entry. Parts holds the checked steps below the destination, cut down to the file's
// own name when folders are not recreated; Mode counts only when HasMode is set.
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
  // The colon needs a letter before it: "C:x" is refused, "1:x" is not.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    Refuse(name, "it names a drive");
  std::vector<std::string> parts;
  std::string part;
  // The loop runs one step past the end so that the last part is closed like the others. A
  // backslash separates too: "a/./b\c.txt" gives a, b and c.txt, while "a/../b" is refused.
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
  // The source is left with -1, so exactly one object closes the descriptor.
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping hands the old descriptor to other, whose destructor closes it; in OpenFolder that is
  // how the parent folder is closed at the end of each step.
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
// never following a symbolic link.
Descriptor OpenFolder(int root, const Entry& entry, size_t count, bool create) {
  // Walks from a duplicate, so that closing current leaves root open for the next entry.
  Descriptor current(::dup(root));
  for (size_t i = 0; i < count; ++i) {
    const char* part = entry.Parts[i].c_str();
    // EEXIST is accepted whatever stands there; the openat below fails if it is a link or not a
    // folder.
    if (create && ::mkdirat(current.Get(), part, 0777) != 0 && errno != EEXIST)
      throw EZipError(Format("Cannot create the folder for \"%s\": %s", entry.Name, SystemError()));
    Descriptor next(::openat(current.Get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0)
      throw EZipError(Format("Cannot open the folder for \"%s\": %s", entry.Name, SystemError()));
    current = std::move(next);
  }
  return current;
}

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so the old one is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Reports a percentage when it changed since the last report.
class PercentReporter {
public:
  PercentReporter(TPersistent* sender, const TPercentDoneEvent& event) : sender_(sender), event_(event) {}
  void Report(zip_uint64_t done, zip_uint64_t total) {
    // A total of 0 counts as complete, which also avoids dividing by zero. The division rounds
    // down: 999 of 1000 gives 99.
    const Integer percent = total == 0 ? 100 : static_cast<Integer>(done * 100 / total);
    if (percent == last_) return;
    last_ = percent;
    if (event_) event_(sender_, percent);
  }
  void Start() {
    // Forgets the last percentage so that a new 0 goes out; the total is 1 because 0 of 0 would
    // report 100.
    last_ = -1;
    Report(0, 1);
  }

private:
  TPersistent* sender_;
  // Held by reference, so the event must outlive the reporter.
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
  // Copied into a string before zip_error_fini, which may free the text.
  const std::string why = zip_error_strerror(&error);
  zip_error_fini(&error);
  throw EZipError(Format("Cannot open the archive \"%s\": %s", zipName, why));
}

// What the planned entries put at each place below the destination, so
// that entries which clash are refused before anything is written.
class Places {
public:
  // Claims each step of the path: "a/b/c.txt" puts folders at "a" and "a/b" and a file at the end.
  // Two entries may share a place only when both need a folder there; the first one's name is kept
  // for the messages.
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
  // zip_discard closes the archive without writing anything back, which suits one opened for
  // reading.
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
  // Without DoAll the plan stays empty and the result is 0.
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
    // A size the archive does not give counts as 0, so any data in such an entry fails the size
    // check after reading.
    entry.Size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    entry.Parts = SplitName(entry.Name);
    entry.Folder = entry.Name.back() == '/' || entry.Name.back() == '\\';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits are read as a Unix mode only for entries marked as made on Unix:
    // 0x81A40000 gives 0100644, a regular file with permissions 0644. For others, the separator at
    // the name's end alone tells a folder.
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
      // Drops the setuid, setgid and sticky bits.
      entry.Mode = mode & 0777;
    }
    // A name such as "./" leaves no parts: it means the destination itself, which is created
    // anyway.
    if (entry.Parts.empty()) {
      if (entry.Folder) continue;
      Refuse(entry.Name, "it has no name");
    }
    // Flattening must come before Plan: "a/x.txt" and "b/x.txt" both become "x.txt", and the
    // second is then refused.
    if (!RecreateDirs) {
      if (entry.Folder) continue;
      entry.Parts = {entry.Parts.back()};
    }
    places.Plan(entry);
    if (!entry.Folder) totalSize += entry.Size;
    entries.push_back(std::move(entry));
  }
  // Reached when the plan met no clash, for instance because the doubled entries were folders
  // skipped above; the archive is still refused.
  if (twice) CannotOpen(ZipName, ZIP_ER_EXISTS);

  std::error_code error;
  // The error is not looked at here, since a folder that could not be made fails the open below.
  std::filesystem::create_directories(DestDir, error);
  Descriptor root(::open(DestDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0)
    throw EZipError(Format("Cannot open the destination folder \"%s\": %s", DestDir, SystemError()));

  const mode_t umask = CurrentUmask();
  PercentReporter total(this, OnTotalPercentDone);
  PercentReporter file(this, OnFilePercentDone);
  std::vector<char> buffer(kChunk);
  zip_uint64_t totalDone = 0;
  Integer written = 0;
  total.Start();
  for (const Entry& entry : entries) {
    if (entry.Folder) {
      OpenFolder(root.Get(), entry, entry.Parts.size(), true);
      continue;
    }
    // Leaves out the file's own name. With flattened names the count is 0, and the result is the
    // destination itself.
    const Descriptor folder = OpenFolder(root.Get(), entry, entry.Parts.size() - 1, RecreateDirs);
    const std::string& name = entry.Parts.back();
    const std::string shown = DestDir + "/" + entry.Name;

    struct stat existing;
    // A symbolic link is examined as itself, so it is refused below and not replaced.
    if (::fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(existing.st_mode))
        throw EZipError(Format("Cannot replace \"%s\": it is not a file", shown));
      const int answer = Dialogs().MessageBox(
          Format("The file \"%s\" already exists.\nReplace it?", shown), "Confirm file replace",
          MB_YESNO | MB_ICONQUESTION);
      if (answer != IDYES) {
        // A file the user keeps counts as done, so the total can still reach 100.
        totalDone += entry.Size;
        total.Report(totalDone, totalSize);
        continue;
      }
    }

    // The data goes to a temporary file beside the target, which replaces
    // the target only when the whole entry was read and its CRC matched.
    std::string temporary;
    Descriptor out;
    // A taken name moves on to the next number, from ".x.part0" up to ".x.part101"; any other
    // error ends the extraction at once.
    for (int attempt = 0; out.Get() < 0; ++attempt) {
      temporary = "." + name + ".part" + IntToStr(attempt);
      out = Descriptor(::openat(folder.Get(), temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (out.Get() < 0 && (errno != EEXIST || attempt > 100))
        throw EZipError(Format("Cannot create \"%s\": %s", shown, SystemError()));
    }
    // Removes the temporary file on every way out, exceptions included, until Keep is set. It is
    // declared after folder, so that descriptor is still open when the destructor runs.
    struct TemporaryGuard {
      int Folder;
      const std::string& Name;
      bool Keep = false;
      ~TemporaryGuard() {
        if (!Keep) ::unlinkat(Folder, Name.c_str(), 0);
      }
    } guard{folder.Get(), temporary};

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
      // Capped because an entry may deliver more than its stated size, which would report above
      // 100.
      file.Report(std::min(done, entry.Size), entry.Size);
      total.Report(totalDone + std::min(done, entry.Size), totalSize);
      PumpMessages();
    }
    // release gives up ownership so that the result of zip_fclose can be checked without a second
    // close. When the sizes differ, it is not reached and the unique_ptr closes the entry.
    if (done != entry.Size || zip_fclose(in.release()) != 0)
      throw EZipError(Format("The archive entry \"%s\" is damaged", entry.Name));
    // fchmod does not apply the umask, so it is taken off here: 0666 under a umask of 022 gives
    // 0644.
    const mode_t mode = (entry.HasMode ? entry.Mode : 0666) & ~umask;
    if (::fchmod(out.Get(), mode) != 0 || ::close(out.Release()) != 0)
      throw EZipError(Format("Cannot write \"%s\": %s", shown, SystemError()));
    // Both names lie in the same folder, so the rename replaces an existing target in one step.
    if (::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
      throw EZipError(Format("Cannot create \"%s\": %s", shown, SystemError()));
    guard.Keep = true;
    // An empty entry reports nothing in the loop above, so its 100 comes from here.
    file.Report(entry.Size, entry.Size);
    totalDone += entry.Size;
    ++written;
  }
  total.Report(totalSize, totalSize);
  return written;
}
