// The class library's base classes: TPersistent, index-checked lists,
// string lists of byte lines, and the stream family.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

// ---------------------------------------------------------------------------
// TPersistent: Assign copies from another object through the source's
// AssignTo; the base AssignTo raises EConvertError.
// ---------------------------------------------------------------------------
class TPersistent {
public:
  virtual ~TPersistent() = default;
  virtual void Assign(TPersistent* source);
  std::string ClassName() const { return ClassNameOf(*this); }

protected:
  virtual void AssignTo(TPersistent* dest);

private:
  // "Cannot assign a %s to a %s"
  [[noreturn]] void AssignError(TPersistent* source);
};

// Raises EListError "List index out of bounds (%d)".
[[noreturn]] void ListIndexError(Integer index);

// ---------------------------------------------------------------------------
// TList: an ordered list whose indexed operations are checked. T may be a
// std::unique_ptr, which makes the list an owning container. Storage is the
// allocator of the list's storage.
// ---------------------------------------------------------------------------
template <class T, class Storage = std::allocator<T>>
class TList {
public:
  Integer Count() const { return static_cast<Integer>(items_.size() - first_); }
  bool Empty() const { return Count() == 0; }

  T& operator[](Integer index) {
    Check(index);
    return items_[first_ + static_cast<size_t>(index)];
  }
  const T& operator[](Integer index) const {
    Check(index);
    return items_[first_ + static_cast<size_t>(index)];
  }
  T& Get(Integer index) { return (*this)[index]; }
  const T& Get(Integer index) const { return (*this)[index]; }

  Integer Add(T item) {
    items_.push_back(std::move(item));
    return Count() - 1;
  }
  void Insert(Integer index, T item) {
    if (index < 0 || index > Count()) ListIndexError(index);
    items_.insert(At(index), std::move(item));
  }
  // Takes the item out and hands it to the caller. Taking out the first
  // item costs the same however long the list is, so that emptying a list
  // from its front stays linear.
  T Extract(Integer index) {
    Check(index);
    if (index == 0) return TakeFirst();
    T item = std::move(items_[first_ + static_cast<size_t>(index)]);
    items_.erase(At(index));
    return item;
  }
  // Extract(0) of a list that is not empty.
  T TakeFirst() {
    T item = std::move(items_[first_]);
    if (++first_ == items_.size()) {
      items_.clear();
      first_ = 0;
    } else if (first_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), At(0));
      first_ = 0;
    }
    return item;
  }
  void Delete(Integer index) { (void)Extract(index); }
  void Exchange(Integer a, Integer b) {
    Check(a);
    Check(b);
    std::swap(*At(a), *At(b));
  }
  void Move(Integer from, Integer to) {
    if (from == to) return;
    Check(to);
    T item = Extract(from);
    items_.insert(At(to), std::move(item));
  }
  template <class P>
  Integer IndexOf(const P* item) const {
    for (Integer i = 0; i < Count(); ++i)
      if (Address(*At(i)) == item) return i;
    return -1;
  }
  Integer IndexOf(const T& item) const
    requires std::equality_comparable<T> && (!std::is_pointer_v<T>)
  {
    for (Integer i = 0; i < Count(); ++i)
      if (*At(i) == item) return i;
    return -1;
  }
  void Clear() {
    items_.clear();
    first_ = 0;
  }
  // Room for n items in all.
  void Reserve(Integer n) {
    if (n > 0) items_.reserve(first_ + static_cast<size_t>(n));
  }

  auto begin() { return At(0); }
  auto end() { return items_.end(); }
  auto begin() const { return At(0); }
  auto end() const { return items_.end(); }

private:
  void Check(Integer index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
  }
  auto At(Integer index) { return items_.begin() + static_cast<std::ptrdiff_t>(first_ + static_cast<size_t>(index)); }
  auto At(Integer index) const {
    return items_.begin() + static_cast<std::ptrdiff_t>(first_ + static_cast<size_t>(index));
  }
  template <class U>
  static const void* Address(const std::unique_ptr<U>& p) { return p.get(); }
  template <class U>
  static const void* Address(const std::shared_ptr<U>& p) { return p.get(); }
  template <class U>
  static const void* Address(U* p) { return p; }

  // The items from index first_ on; those before it were taken out.
  std::vector<T, Storage> items_;
  size_t first_ = 0;
};

// ---------------------------------------------------------------------------
// TStrings: a list of byte lines.
// ---------------------------------------------------------------------------
class TStrings : public TPersistent {
public:
  Integer Count() const { return static_cast<Integer>(lines_.size()); }
  const std::string& operator[](Integer index) const;
  std::string& operator[](Integer index);
  Integer Add(std::string line);
  void Insert(Integer index, std::string line);
  void Delete(Integer index);
  void Exchange(Integer a, Integer b);
  void Move(Integer from, Integer to);
  void Clear() { lines_.clear(); }
  Integer IndexOf(const std::string& line) const;  // case-insensitive, as the class library
  // Lines joined with CRLF, each line ended; setting it splits at CR, LF or CRLF.
  std::string Text() const;
  void SetText(const std::string& text);
  void AddStrings(const TStrings& other);
  void Assign(TPersistent* source) override;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  const std::vector<std::string>& Lines() const { return lines_; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

private:
  std::vector<std::string> lines_;
};
using TStringList = TStrings;

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
  virtual ~TStream() = default;
  // Plain transfers: answer the count moved, 0 at the end; no error.
  virtual Integer Read(void* buffer, Integer count) = 0;
  virtual Integer Write(const void* buffer, Integer count) = 0;
  // Seeking past the end is allowed.
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 position) { Seek(position, soBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 size);

  // Exact transfers: raise EReadError "Stream read error" or EWriteError
  // "Stream write error" when fewer bytes move.
  void ReadBuffer(void* buffer, Integer count);
  void WriteBuffer(const void* buffer, Integer count);
  // Copies count bytes from source (the whole source from its start when count is 0).
  Int64 CopyFrom(TStream& source, Int64 count);
  // The bytes from the position to the end, for a stream that holds them in
  // memory: their start, and their count in `count`. A reader may look at
  // them and then Seek past what it took. nullptr for other streams.
  virtual const Byte* Contiguous(Int64& count) {
    count = 0;
    return nullptr;
  }

protected:
  // Raised by WriteBuffer; a file stream adds its file and the system's reason.
  [[noreturn]] virtual void RaiseWriteError();
};

class TCustomMemoryStream : public TStream {
public:
  Integer Read(void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return static_cast<Int64>(data_.size()); }
  const Byte* Contiguous(Int64& count) override {
    count = std::max<Int64>(static_cast<Int64>(data_.size()) - position_, 0);
    return count > 0 ? data_.data() + position_ : nullptr;
  }
  Byte* Memory() { return data_.data(); }
  const Byte* Memory() const { return data_.data(); }
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

protected:
  std::vector<Byte> data_;
  Int64 position_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<Byte> bytes) { data_ = std::move(bytes); }
  Integer Write(const void* buffer, Integer count) override;
  void SetSize(Int64 size) override;
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  const std::vector<Byte>& Bytes() const { return data_; }
  std::vector<Byte> TakeBytes();
};

// File modes, combinable as in the class library: an open mode with a share mode.
enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

class TFileStream : public TStream {
public:
  // Raises EFCreateError "Cannot create file \"%s\". %s" or EFOpenError
  // "Cannot open file \"%s\". %s" with the system's reason.
  TFileStream(const std::string& fileName, Word mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 size) override;
  const std::string& FileName() const { return fileName_; }

protected:
  // EWriteError "Stream write error in \"%s\". %s" with the system's reason.
  [[noreturn]] void RaiseWriteError() override;

private:
  friend class TSafeFileWriter;
  // Takes over an open descriptor; fileName is the name that messages show.
  TFileStream(int fd, std::string fileName);

  std::string fileName_;
  int fd_ = -1;
  int error_ = 0;  // the system's reason of the last failed write
  int pipe_ = -1;  // whether the descriptor is a pipe or socket; -1 until asked
};

// Writes a file safely: the bytes go to a temporary file in the target's
// folder, which Commit puts in the target's place only when the whole file
// was written. A writer destroyed without Commit leaves the target as it
// was. Where the file system allows it the temporary file has no name until
// Commit, so that a save killed midway leaves nothing behind; elsewhere it
// is a hidden file beside the target. Commit syncs the file's data to the
// disk before it takes the target's name, and the folder after. A target
// that is a symbolic link is followed to the file it names (which may not
// exist yet): that file is written and the link stays. A target that is
// read-only is refused. A target that is a character device or a pipe is
// never replaced: it is written in place, as it goes; other special files
// (disks, sockets) are refused.
// A save that TSafeFileWriter refuses for what the target is (read-only, a
// pipe that nobody reads, a disk): "Cannot create file \"%s\". %s" with
// the reason, which Reason also holds.
class ESaveRefused : public EFCreateError {
public:
  ESaveRefused(const std::string& fileName, std::string reason);
  std::string Reason;
};

class TSafeFileWriter {
public:
  enum TTemporary {
    tmUnnamed,  // unnamed where the file system allows it, else named
    tmNamed,    // always a named temporary file
  };
  // EFCreateError "Cannot create file \"%s\". %s" with the system's reason.
  explicit TSafeFileWriter(const std::string& fileName, TTemporary temporary = tmUnnamed);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;
  TStream& Stream() { return *stream_; }
  void Commit();  // EWriteError "Cannot write file \"%s\". %s" when it cannot be put in place

private:
  // EFCreateError or EWriteError with errno's reason.
  [[noreturn]] void Fail(bool creating) const;
  [[noreturn]] void Refuse(const char* reason) const;

  std::string fileName_;  // as the caller named it, for messages
  std::string target_;    // the file that is replaced: fileName_ with its links followed
  std::string tempName_;  // the named temporary file, while there is one
  std::unique_ptr<TFileStream> stream_;
  bool unnamed_ = false;
  bool inPlace_ = false;  // the stream writes the target itself
  bool committed_ = false;
};
