// Saving a file: the temporary file beside the target, links followed to
// the file they name, failures that tell the file and the system's reason,
// and a save killed midway.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/classes/Classes.h"

namespace {

namespace fs = std::filesystem;

// The file's bytes ("" when it cannot be read), and a file of the bytes
// (the platform tests' own ReadFile and WriteFile deal in byte vectors).
std::string Contents(const fs::path& path) {
  // A file that does not open yields no characters, so a missing file looks like an empty one. The
  // checks therefore compare with text that is not empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when the function returns. An existing file is cut to nothing first.
void Put(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Every name in the folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  // The iterator gives names in no fixed order, hence the sort. It includes hidden files, so a
  // temporary file left behind shows up in every comparison that uses this list.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One complete save. An exception from opening, writing or committing passes to the caller, and
// the writer is then destroyed without a finished Commit.
void Save(const fs::path& name, const std::string& data, TSafeFileWriter::TTemporary temporary) {
  TSafeFileWriter writer(name.string(), temporary);
  writer.Stream().WriteBuffer(data.data(), static_cast<Integer>(data.size()));
  writer.Commit();
}

// Runs the action and turns its outcome into text, so that success and failure can be compared in
// the same way. Exceptions of other types are not caught and fail the test.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Tries it out, as support depends on the file system and not just on the kernel. The probe file
// has no name and is gone once its descriptor is closed.
bool TakesUnnamedFiles(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Nearly every test runs in both modes, because the result of a save must not depend on which kind
// of temporary file it used.
const TSafeFileWriter::TTemporary kBothWays[] = {TSafeFileWriter::tmUnnamed, TSafeFileWriter::tmNamed};

// Limits the size of every file this process writes, for a scope.
class FileSizeLimit {
public:
  // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
  // the soft one again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past it fails instead
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores both settings also when the save throws, since otherwise later writes of this process
  // would fail as well.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }

private:
  rlimit old_{};
  sighandler_t oldSignal_;
};

}  // namespace

// Without Commit the target and the folder look as if nothing had happened. With it the new bytes
// appear under the old permissions, here 0640, and a target that did not exist yet is created.
TEST(FileSave, ReplacesTheFileOnlyOnCommitAndKeepsItsPermissions) {
  for (const auto temporary : kBothWays) {
    SCOPED_TRACE(temporary);
    TempDir dir;
    const fs::path target = dir / "keep.txt";
    Put(target, "old");
    ::chmod(target.c_str(), 0640);
    {
      TSafeFileWriter writer(target.string(), temporary);
      writer.Stream().WriteBuffer("new", 3);
      // Gone without Commit: the target keeps its bytes.
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"keep.txt"});
    Save(target, "newer", temporary);
    EXPECT_EQ(Contents(target), "newer");
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
    Save(dir / "fresh.txt", "first", temporary);
    EXPECT_EQ(Contents(dir / "fresh.txt"), "first");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fresh.txt", "keep.txt"}));
  }
}

TEST(FileSave, ALinkIsFollowedToTheFileItNamesAndStays) {
  struct Case {
    const char* name;
    // Links made in the folder "links": name and what it holds; the save
    // goes to the first one.
    std::vector<std::pair<std::string, std::string>> links;
    // Given separately from the links, as it is where the chain ends. A relative link is resolved
    // from the folder that holds it, so "../files/b.gif" in links leads to files/b.gif.
    std::string written;  // the file below the test folder that the save writes
    bool existed;
  };
  const std::vector<Case> cases = {
      {"to a file beside it", {{"a.gif", "b.gif"}}, "links/b.gif", true},
      {"relative, into another folder", {{"a.gif", "../files/b.gif"}}, "files/b.gif", true},
      {"absolute", {{"a.gif", "@/files/b.gif"}}, "files/b.gif", true},
      {"through a second link", {{"a.gif", "c.gif"}, {"c.gif", "../files/b.gif"}}, "files/b.gif", true},
      {"dangling", {{"a.gif", "../files/new.gif"}}, "files/new.gif", false},
      {"dangling through a second link", {{"a.gif", "c.gif"}, {"c.gif", "new.gif"}}, "links/new.gif", false},
  };
  for (const Case& c : cases)
    for (const auto temporary : kBothWays) {
      SCOPED_TRACE(std::string(c.name) + (temporary == TSafeFileWriter::tmNamed ? ", named" : ", unnamed"));
      TempDir dir;
      fs::create_directory(dir / "links");
      fs::create_directory(dir / "files");
      Put(dir / "links/b.gif", "old");
      Put(dir / "files/b.gif", "old");
      // The pair is copied so that held can be changed without touching the case. The @ stands for
      // the test folder, whose path is known only now: "@/files/b.gif" loses two characters and is
      // joined to that path.
      for (auto [name, held] : c.links) {
        if (held[0] == '@') held = (dir.Path() / held.substr(2)).string();
        fs::create_symlink(held, dir / "links" / name);
      }
      const auto linksBefore = Names(dir / "links");
      const auto filesBefore = Names(dir / "files");
      Save(dir / "links/a.gif", "new", temporary);
      EXPECT_EQ(Contents(dir / c.written), "new");
      for (const auto& [name, held] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir / "links" / name)) << name;
        // The text of an absolute link was replaced when it was made, so it no longer equals the
        // one in the case. For that link only its being a link is checked.
        if (held[0] != '@') {
          EXPECT_EQ(fs::read_symlink(dir / "links" / name).string(), held) << name;
        }
      }
      // Nothing but the written file is new in either folder.
      auto links = linksBefore, files = filesBefore;
      // A dangling link makes the save create the file it names, so exactly one name is added, in
      // the folder that the written path begins with. For "links/new.gif" that is new.gif in
      // links, and files stays the same.
      if (!c.existed) {
        auto& grown = c.written.rfind("links/", 0) == 0 ? links : files;
        grown.push_back(fs::path(c.written).filename().string());
        std::sort(grown.begin(), grown.end());
      }
      EXPECT_EQ(Names(dir / "links"), links);
      EXPECT_EQ(Names(dir / "files"), files);
    }
}

TEST(FileSave, FailuresTellTheFileAndTheSystemsReason) {
  TempDir dir;
  const fs::path target = dir / "keep.gif";
  Put(target, "old");
  // Two links that name each other never reach a file, so the system gives up with ELOOP.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  fs::create_directory(dir / "folder.gif");
  const std::string missing = (dir / "no-such-folder/x.gif").string();
  const std::string loop = (dir / "loop-a").string();
  const std::string folder = (dir / "folder.gif").string();
  struct Case {
    std::string message;
    std::string expected;
  };
  for (const auto temporary : kBothWays) {
    SCOPED_TRACE(temporary);
    // The saves run while this array is being filled, one after the other, and the messages are
    // compared afterwards.
    const Case cases[] = {
        {Message([&] { Save(missing, "x", temporary); }),
         "Cannot create file \"" + missing + "\". " + std::strerror(ENOENT)},
        {Message([&] { Save(loop, "x", temporary); }),
         "Cannot create file \"" + loop + "\". " + std::strerror(ELOOP)},
        {Message([&] { Save(folder, "x", temporary); }),
         "Cannot write file \"" + folder + "\". " + std::strerror(EISDIR)},
        // A file that outgrows what the system lets it have, as on a full
        // disk: the target keeps its bytes.
        {Message([&] {
           // The limit is 65536 bytes and the data 131072, so the write fails partway. The limit
           // is lifted as the exception leaves the lambda, before Message reads its text.
           FileSizeLimit limit(1 << 16);
           Save(target, std::string(1 << 17, 'x'), temporary);
         }),
         "Stream write error in \"" + target.string() + "\". " + std::strerror(EFBIG)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected);
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.gif", "keep.gif", "loop-a", "loop-b"}));
  }
  // A full device.
  EXPECT_EQ(Message([] {
              // This device can be opened like any other, but a write to it fails with ENOSPC,
              // which gives a full disk without filling one.
              TFileStream full("/dev/full", fmOpenWrite);
              full.WriteBuffer("x", 1);
            }),
            std::string("Stream write error in \"/dev/full\". ") + std::strerror(ENOSPC));
}

// SIGKILL leaves the writer no chance to clean up. The folder stays tidy only because the
// temporary file has no name, so the system frees it when the process ends. Where such files are
// not supported the test is skipped.
TEST(FileSave, ASaveKilledMidwayLeavesOnlyTheOldFile) {
  TempDir dir;
  if (!TakesUnnamedFiles(dir.Path()))
    GTEST_SKIP() << "the file system of " << dir.Path() << " has no unnamed files (O_TMPFILE)";
  const fs::path target = dir / "keep.gif";
  Put(target, "old");
  // The pipe tells the parent when the child has written its half, so the kill cannot come too
  // early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Half a save, then it waits to be killed.
    TSafeFileWriter writer(target.string());
    // One mebibyte, written but never committed.
    const std::string chunk(1 << 20, 'x');
    writer.Stream().WriteBuffer(chunk.data(), static_cast<Integer>(chunk.size()));
    (void)!::write(ready[1], "w", 1);
    // The child must not leave this block, or it would go on running the tests as a second copy of
    // the program. The loop covers a pause that returns after a signal.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  // The parent has closed its own writing end first. If the child dies early, the read then
  // returns 0 instead of waiting forever.
  char byte = 0;
  const bool wrote = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  EXPECT_TRUE(wrote) << "the child did not write";
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"keep.gif"}) << "while the save is under way";
  ::kill(child, SIGKILL);
  int status = 0;
  // Waiting comes before the last checks, because the child's files are certain to be closed only
  // once it has ended.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Makes sure that the child was ended by the kill and did not exit by itself.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"keep.gif"});
  EXPECT_EQ(Contents(target), "old");
}

namespace {

// A device node like the system's own; false when this process may not make
// one (a user without the right, a container that forbids it).
bool MakeNode(const fs::path& path, mode_t type, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), type | 0666, ::makedev(major, minor)) == 0;
}

// The type and device of what a name stands for, links not followed.
std::pair<mode_t, dev_t> Kind(const fs::path& path) {
  // The permission bits are masked out, so only the type and the device number count. A name that
  // cannot be examined gives {0, 0}, which matches no node made here.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_mode & S_IFMT, st.st_rdev};
}

}  // namespace

// Putting a new file in the place of a device or a pipe would destroy it for every other program,
// so the bytes have to go into the node itself. Its type and device number are therefore compared
// before and after. A block device is refused, and so is a pipe that nobody reads.
TEST(FileSave, ADeviceOrAPipeIsWrittenInPlaceAndNeverReplaced) {
  struct Case {
    const char* name;
    mode_t type;
    unsigned major, minor;  // of a device
    bool link;              // the save goes through a link to it
    bool reader;            // a pipe that a reader has open
    std::string expected;   // the error, "" for none; @ stands for the saved name
  };
  const std::vector<Case> cases = {
      {"a copy of /dev/null", S_IFCHR, 1, 3, false, false, ""},
      {"a link to a copy of /dev/null", S_IFCHR, 1, 3, true, false, ""},
      {"a copy of /dev/full", S_IFCHR, 1, 7, false, false,
       std::string("Stream write error in \"@\". ") + std::strerror(ENOSPC)},
      {"a disk", S_IFBLK, 7, 0, false, false, "Cannot create file \"@\". It is not a file"},
      {"a pipe with a reader", S_IFIFO, 0, 0, false, true, ""},
      {"a link to a pipe with a reader", S_IFIFO, 0, 0, true, true, ""},
      {"a pipe without a reader", S_IFIFO, 0, 0, false, false,
       "Cannot create file \"@\". No program reads from the pipe"},
  };
  std::vector<std::string> skipped;
  for (const Case& c : cases)
    for (const auto temporary : kBothWays) {
      SCOPED_TRACE(std::string(c.name) + (temporary == TSafeFileWriter::tmNamed ? ", named" : ", unnamed"));
      TempDir dir;
      const fs::path node = dir / "node";
      // Any user may make a pipe, but a device node needs a special right. The pipe cases
      // therefore run everywhere, and the device cases are left out and noted where the node
      // cannot be made.
      if (c.type == S_IFIFO) {
        ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0) << std::strerror(errno);
      } else if (!MakeNode(node, c.type, c.major, c.minor)) {
        skipped.push_back(c.name);
        continue;
      }
      const auto before = Kind(node);
      const fs::path saved = c.link ? dir / "link.gif" : node;
      if (c.link) fs::create_symlink("node", saved);
      // Without O_NONBLOCK this open would wait for a writer, and the writer is opened later by
      // this same thread. The flag also keeps the read below from hanging if nothing was written.
      const int reader = c.reader ? ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      std::string expected = c.expected;
      // The message names the file as the caller gave it, so for a save through a link that is the
      // link and not the node.
      if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, saved.string());
      EXPECT_EQ(Message([&] { Save(saved, "new", temporary); }), expected.empty() ? "(no error)" : expected);
      if (reader >= 0) {
        // The buffer is zeroed and larger than the three bytes expected, so the text in it is
        // terminated.
        char got[8] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 3);
        EXPECT_EQ(std::string(got), "new");
        ::close(reader);
      }
      EXPECT_EQ(Kind(node), before) << "the node was replaced";
      if (c.link) {
        EXPECT_TRUE(fs::is_symlink(saved));
      }
      EXPECT_EQ(Names(dir.Path()), c.link ? (std::vector<std::string>{"link.gif", "node"})
                                          : std::vector<std::string>{"node"});
    }
  // The skip is reported only after the loop, so the cases that could run have been checked by
  // then. A name appears once for each mode.
  if (!skipped.empty()) {
    std::string names;
    for (const auto& name : skipped) names += (names.empty() ? "" : ", ") + name;
    GTEST_SKIP() << "device nodes cannot be made here (mknod: " << std::strerror(EPERM) << "): " << names;
  }
}

TEST(FileSave, APipeWhoseReaderGoesFailsTheSaveAndTheProgramGoesOn) {
  TempDir dir;
  const fs::path node = dir / "node";
  ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0) << std::strerror(errno);
  // The reader has to be there before the writer is made, as a pipe without one is refused at
  // once. Closing it afterwards moves the failure to the write, which is the case wanted here.
  const int reader = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TSafeFileWriter writer(node.string());
  ::close(reader);
  // Without its handling the broken pipe's signal would end this test here.
  EXPECT_EQ(Message([&] { writer.Stream().WriteBuffer("new", 3); }),
            "Stream write error in \"" + node.string() + "\". " + std::strerror(EPIPE));
  // A signal that is blocked during the write and not taken back would stay pending and could end
  // the program later, when it is unblocked. The error must leave nothing of that kind behind.
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the signal is left waiting";
  EXPECT_EQ(Kind(node).first, static_cast<mode_t>(S_IFIFO));
}

// Replacing a file by renaming another over it needs write permission on the folder, not on the
// file, so the system alone would let a read-only file be replaced. The refusal has to come from
// the writer, and it is expected for root too, whom the mode would not stop.
TEST(FileSave, AReadOnlyFileIsRefusedAndStays) {
  struct Case {
    const char* name;
    mode_t mode;
    bool link;  // the save goes through a link to it
    bool refused;
  };
  // The execute bits of 0555 make no difference; what counts is that no write bit is set. The last
  // case shows that an ordinary file still goes through.
  const Case cases[] = {
      {"mode 0444", 0444, false, true},
      {"mode 0400", 0400, false, true},
      {"mode 0555", 0555, false, true},
      {"a link to a file of mode 0444", 0444, true, true},
      {"mode 0644, which may be written", 0644, false, false},
  };
  for (const Case& c : cases)
    for (const auto temporary : kBothWays) {
      SCOPED_TRACE(std::string(c.name) + (temporary == TSafeFileWriter::tmNamed ? ", named" : ", unnamed"));
      TempDir dir;
      const fs::path file = dir / "file.gif";
      Put(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
      const fs::path saved = c.link ? dir / "link.gif" : file;
      if (c.link) fs::create_symlink("file.gif", saved);
      // The error names the link when the save went through one, although the mode that caused it
      // belongs to the file behind it.
      EXPECT_EQ(Message([&] { Save(saved, "new", temporary); }),
                c.refused ? "Cannot create file \"" + saved.string() + "\". The file is read-only" : "(no error)");
      EXPECT_EQ(Contents(file), c.refused ? "old" : "new");
      // The mode is unchanged in both outcomes: a refused save does not touch the file, and a
      // successful one carries its permissions over.
      EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(c.mode));
      EXPECT_EQ(Names(dir.Path()), c.link ? (std::vector<std::string>{"file.gif", "link.gif"})
                                          : std::vector<std::string>{"file.gif"});
    }
}
