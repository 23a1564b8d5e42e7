#include "platform/classes/Classes.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

// ---------------------------------------------------------------------------
// TPersistent
// ---------------------------------------------------------------------------
void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  const std::string sourceName = source ? source->ClassName() : std::string("nil");
  throw EConvertError(Format("Cannot assign a %s to a %s", sourceName, ClassName()));
}

void ListIndexError(Integer index) {
  throw EListError(Format("List index out of bounds (%d)", index));
}

// ---------------------------------------------------------------------------
// TStrings
// ---------------------------------------------------------------------------
const std::string& TStrings::operator[](Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return lines_[static_cast<size_t>(index)];
}

std::string& TStrings::operator[](Integer index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return lines_[static_cast<size_t>(index)];
}

Integer TStrings::Add(std::string line) {
  lines_.push_back(std::move(line));
  return Count() - 1;
}

void TStrings::Insert(Integer index, std::string line) {
  if (index < 0 || index > Count()) ListIndexError(index);
  lines_.insert(lines_.begin() + index, std::move(line));
}

void TStrings::Delete(Integer index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  lines_.erase(lines_.begin() + index);
}

void TStrings::Exchange(Integer a, Integer b) {
  if (a < 0 || a >= Count()) ListIndexError(a);
  if (b < 0 || b >= Count()) ListIndexError(b);
  std::swap(lines_[static_cast<size_t>(a)], lines_[static_cast<size_t>(b)]);
}

void TStrings::Move(Integer from, Integer to) {
  if (from == to) return;
  if (from < 0 || from >= Count()) ListIndexError(from);
  if (to < 0 || to >= Count()) ListIndexError(to);
  std::string line = std::move(lines_[static_cast<size_t>(from)]);
  lines_.erase(lines_.begin() + from);
  lines_.insert(lines_.begin() + to, std::move(line));
}

Integer TStrings::IndexOf(const std::string& line) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (SameText(lines_[i], line)) return static_cast<Integer>(i);
  return -1;
}

std::string TStrings::Text() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(const std::string& text) {
  lines_.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    lines_.push_back(text.substr(i, j - i));
    if (j < text.size() && text[j] == '\r') ++j;
    if (j < text.size() && text[j] == '\n') ++j;
    i = j;
  }
}

void TStrings::AddStrings(const TStrings& other) {
  for (const auto& line : other.lines_) lines_.push_back(line);
}

void TStrings::Assign(TPersistent* source) {
  if (auto other = dynamic_cast<TStrings*>(source)) {
    if (other != this) lines_ = other->lines_;
    return;
  }
  TPersistent::Assign(source);
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  TMemoryStream bytes;
  bytes.LoadFromStream(file);
  SetText(std::string(reinterpret_cast<const char*>(bytes.Memory()),
                      static_cast<size_t>(bytes.Size())));
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TSafeFileWriter writer(fileName);
  const std::string text = Text();
  writer.Stream().WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  writer.Commit();
}

// ---------------------------------------------------------------------------
// TStream
// ---------------------------------------------------------------------------
Int64 TStream::Size() {
  const Int64 pos = Seek(0, soCurrent);
  const Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, Integer count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
  if (count != 0 && Write(buffer, count) != count) RaiseWriteError();
}

void TStream::RaiseWriteError() { throw EWriteError("Stream write error"); }

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<Byte> buffer(static_cast<size_t>(std::min<Int64>(count, 1 << 16)));
  Int64 left = count;
  while (left > 0) {
    const Integer n = static_cast<Integer>(std::min<Int64>(left, static_cast<Int64>(buffer.size())));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Memory streams
// ---------------------------------------------------------------------------
namespace {

// Readers of block formats take many single bytes and short fields: those
// are copied here in a few fixed-size moves rather than through a call.
void CopyBytes(Byte* to, const Byte* from, size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else {
    to[0] = from[0];
  }
}

}  // namespace

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  const Int64 left = static_cast<Int64>(data_.size()) - position_;
  if (count <= 0 || left <= 0) return 0;
  const Int64 n = std::min<Int64>(count, left);
  const Byte* from = data_.data() + position_;
  CopyBytes(static_cast<Byte*>(buffer), from, static_cast<size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 base = 0;
  if (origin == soCurrent) base = position_;
  else if (origin == soEnd) base = static_cast<Int64>(data_.size());
  position_ = std::max<Int64>(0, base + offset);
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  if (!data_.empty()) stream.WriteBuffer(data_.data(), static_cast<Integer>(data_.size()));
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TSafeFileWriter writer(fileName);
  SaveToStream(writer.Stream());
  writer.Commit();
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  const Int64 end = position_ + count;
  if (end > static_cast<Int64>(data_.size())) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

void TMemoryStream::SetSize(Int64 size) {
  data_.resize(static_cast<size_t>(std::max<Int64>(size, 0)));
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  data_.clear();
  Byte buffer[1 << 16];
  for (;;) {
    const Integer n = stream.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    data_.insert(data_.end(), buffer, buffer + n);
  }
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

std::vector<Byte> TMemoryStream::TakeBytes() {
  position_ = 0;
  return std::move(data_);
}

// ---------------------------------------------------------------------------
// TFileStream
// ---------------------------------------------------------------------------
TFileStream::TFileStream(const std::string& fileName, Word mode) : fileName_(fileName) {
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
      throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName, std::strerror(errno)));
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode & 0x0003) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  fd_ = ::open(fileName.c_str(), flags);
  if (fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      errno = EISDIR;
    }
  }
  if (fd_ < 0)
    throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName, std::strerror(errno)));
}

TFileStream::TFileStream(int fd, std::string fileName) : fileName_(std::move(fileName)), fd_(fd) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

Integer TFileStream::Read(void* buffer, Integer count) {
  Integer total = 0;
  auto* p = static_cast<Byte*>(buffer);
  while (total < count) {
    const ssize_t n = ::read(fd_, p + total, static_cast<size_t>(count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<Integer>(n);
  }
  return total;
}

namespace {

// A pipe or socket whose reader has gone answers EPIPE and also raises
// SIGPIPE, which would end the program in the middle of a save. The signal
// is held back while such a descriptor is written and, when this write
// raised it, taken again, so the save fails with its message instead.
ssize_t WriteWithoutBrokenPipeSignal(int fd, const void* data, size_t count) {
  sigset_t brokenPipe, before, pending;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
  const ssize_t n = ::write(fd, data, count);
  const int error = errno;
  if (n < 0 && error == EPIPE && !alreadyPending) {
    const timespec now{};
    while (::sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return n;
}

}  // namespace

Integer TFileStream::Write(const void* buffer, Integer count) {
  if (pipe_ < 0) {
    struct stat st {};
    pipe_ = ::fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) ? 1 : 0;
  }
  Integer total = 0;
  auto* p = static_cast<const Byte*>(buffer);
  while (total < count) {
    const size_t rest = static_cast<size_t>(count - total);
    const ssize_t n = pipe_ ? WriteWithoutBrokenPipeSignal(fd_, p + total, rest) : ::write(fd_, p + total, rest);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n <= 0) break;
    total += static_cast<Integer>(n);
  }
  return total;
}

void TFileStream::RaiseWriteError() {
  if (error_ == 0) throw EWriteError(Format("Stream write error in \"%s\"", fileName_));
  throw EWriteError(Format("Stream write error in \"%s\". %s", fileName_, std::strerror(error_)));
}

Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<Int64>(r);
}

void TFileStream::SetSize(Int64 size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    error_ = errno;
    RaiseWriteError();
  }
  if (Position() > size) SetPosition(size);
}

// ---------------------------------------------------------------------------
// TSafeFileWriter
// ---------------------------------------------------------------------------
namespace {

// The folder part of a path with its trailing slash; "" for a bare name.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the symbolic links that path ends in, as opening it for writing
// would: the result is the file written, which need not exist. False, with
// errno ELOOP, when the links go round.
bool FollowLinks(std::string& path) {
  char link[PATH_MAX];
  for (int hops = 0;; ++hops) {
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    // Not a link, or not there: opening the name tells the rest.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof link)) return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    const std::string target(link, static_cast<size_t>(n));
    path = target[0] == '/' ? target : FolderOf(path) + target;
  }
}

// A hidden name beside the target for a temporary file.
std::string TemporaryName(const std::string& target) {
  static thread_local std::mt19937 random{std::random_device{}()};
  return FolderOf(target) + "." + ExtractFileName(target) + "." + IntToHex(static_cast<Int64>(random() & 0xFFFFFF), 6) +
         ".tmp";
}

// Gives the open unnamed file fd the name; false, with errno, when it cannot.
bool NameUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // Without /proc: by the descriptor itself, which needs more rights.
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// True when the file's mode lets the saving user not write it. The
// superuser may write any file, so for it a file is read-only when its mode
// lets nobody write it.
bool ReadOnly(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return true;
  return ::geteuid() != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Syncs the folder that holds path, so that the name it was given is on the
// disk; false, with errno, when the disk reports a failure. A folder that
// cannot be opened for it, or a file system that keeps no such order, is
// left as it is.
bool SyncFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& fileName, TTemporary temporary)
    : fileName_(fileName), target_(fileName) {
  if (!FollowLinks(target_)) Fail(true);
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode) && ReadOnly(target_, st)) Refuse("The file is read-only");
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // Written in place, as copying onto it would. Without a reader a pipe
      // would keep the save waiting for good.
      const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == ENXIO && S_ISFIFO(st.st_mode)) Refuse("No program reads from the pipe");
      if (fd < 0) Fail(true);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      inPlace_ = true;
      stream_.reset(new TFileStream(fd, fileName_));
      return;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) Refuse("It is not a file");
  }
  if (temporary == tmUnnamed) {
    const std::string folder = FolderOf(target_);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) {
      unnamed_ = true;
      stream_.reset(new TFileStream(fd, fileName_));
      return;
    }
    // File systems without unnamed files refuse in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(true);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName_ = TemporaryName(target_);
    const int fd = ::open(tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      stream_.reset(new TFileStream(fd, fileName_));
      return;
    }
    if (errno != EEXIST) break;
  }
  tempName_.clear();
  Fail(true);
}

TSafeFileWriter::~TSafeFileWriter() {
  stream_.reset();
  if (!committed_ && !tempName_.empty()) ::unlink(tempName_.c_str());
}

ESaveRefused::ESaveRefused(const std::string& fileName, std::string reason)
    : EFCreateError(Format("Cannot create file \"%s\". %s", fileName, reason)), Reason(std::move(reason)) {}

void TSafeFileWriter::Refuse(const char* reason) const { throw ESaveRefused(fileName_, reason); }

void TSafeFileWriter::Fail(bool creating) const {
  const char* reason = std::strerror(errno);
  if (creating) throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName_, reason));
  throw EWriteError(Format("Cannot write file \"%s\". %s", fileName_, reason));
}

void TSafeFileWriter::Commit() {
  if (committed_) return;
  if (!stream_) {
    errno = EBADF;
    Fail(false);
  }
  const int fd = std::exchange(stream_->fd_, -1);
  stream_.reset();
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  if (inPlace_) {
    closer.fd = -1;
    if (::close(fd) != 0) Fail(false);
    committed_ = true;
    return;
  }
  // Keep the permissions of a file that is replaced.
  struct stat st {};
  const bool replaces = ::stat(target_.c_str(), &st) == 0;
  if (replaces) ::fchmod(fd, st.st_mode & 07777);
  // The data is on the disk before the file takes the name, so that a crash
  // leaves the old file or the whole new one.
  if (::fsync(fd) != 0) Fail(false);
  if (unnamed_) {
    // A new file takes its name at once; one that replaces another is
    // named beside it first, since a link never replaces a name.
    if (!replaces && NameUnnamed(fd, target_)) {
      committed_ = true;
      if (!SyncFolder(target_)) Fail(false);
      return;
    }
    if (!replaces && errno != EEXIST) Fail(false);
    for (int attempt = 0; tempName_.empty(); ++attempt) {
      const std::string name = TemporaryName(target_);
      if (NameUnnamed(fd, name)) tempName_ = name;
      else if (errno != EEXIST || attempt == 100) Fail(false);
    }
  } else {
    closer.fd = -1;
    if (::close(fd) != 0) Fail(false);
  }
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) Fail(false);
  committed_ = true;
  if (!SyncFolder(target_)) Fail(false);
}
