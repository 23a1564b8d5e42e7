// gifdump --save onto what is already there: a device or a pipe is written
// in place and stays what it was, a read-only file is refused and stays, and
// a saved file is synced to the disk before it takes its name and its
// folder after (seen through strace).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "image_support.h"

namespace fs = std::filesystem;
using gifcheck::Bytes;

namespace {

const fs::path kGifdump = fs::path(PELISKO_BIN) / "gifdump";

// A GIF of one pixel.
const Bytes kPixel = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 9, 9, 9,
                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};

std::string ReadText(const fs::path& path) {
  Bytes bytes = gifcheck::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The program's path found along PATH; "" when it is not there.
std::string Program(const std::string& name) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string folder; std::getline(path, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
  return "";
}

mode_t Type(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

}  // namespace

TEST(ImageToolSave, ADeviceOrAPipeIsWrittenInPlaceAndAReadOnlyFileIsRefused) {
  ASSERT_TRUE(fs::exists(kGifdump)) << kGifdump;
  struct Case {
    const char* name;
    mode_t type;          // of the node made, 0 for a read-only file
    unsigned major, minor;
    int exit;
    std::string error;    // what standard error holds after the target's name
  };
  const Case cases[] = {
      {"a copy of /dev/null", S_IFCHR, 1, 3, 0, ""},
      {"a copy of /dev/full", S_IFCHR, 1, 7, 1, std::string("\". ") + std::strerror(ENOSPC)},
      {"a pipe without a reader", S_IFIFO, 0, 0, 1, "\". No program reads from the pipe"},
      {"a file of mode 0444", S_IFREG, 0, 0, 1, "\". The file is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gifcheck::TempDir dir;
    gifcheck::WriteFile(dir / "in.gif", kPixel);
    const fs::path target = dir / "target";
    if (c.type == S_IFIFO) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0) << std::strerror(errno);
    } else if (c.type == S_IFREG) {
      gifcheck::WriteFile(target, Bytes{'o', 'l', 'd'});
      ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    } else if (::mknod(target.c_str(), c.type | 0666, ::makedev(c.major, c.minor)) != 0) {
      std::cout << "[  SKIPPED ] " << c.name << ": no device node can be made here: " << std::strerror(errno)
                << "\n";
      continue;
    }
    EXPECT_EQ(gifcheck::Run({kGifdump.string(), (dir / "in.gif").string(), "--save", target.string()}, "",
                            (dir / "err.txt").string()),
              c.exit);
    const std::string err = ReadText(dir / "err.txt");
    if (c.error.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find("\"" + target.string() + c.error), std::string::npos) << err;
    }
    EXPECT_EQ(Type(target), c.type) << "the target was replaced";
    if (c.type == S_IFREG) {
      EXPECT_EQ(ReadText(target), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 3) << "a temporary file is left";
  }
}

// strace's lines of the syncs and of the calls that give a file a name.
struct Trace {
  std::vector<std::string> lines;
  // The first line at or after `from` that holds every one of the texts.
  size_t Find(const std::vector<std::string>& texts, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i) {
      bool all = true;
      for (const auto& text : texts) all = all && lines[i].find(text) != std::string::npos;
      if (all) return i;
    }
    return std::string::npos;
  }
};

TEST(ImageToolSave, TheFileIsSyncedBeforeItTakesTheNameAndTheFolderAfter) {
  ASSERT_TRUE(fs::exists(kGifdump)) << kGifdump;
  const std::string strace = Program("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
  gifcheck::TempDir probe;
  if (gifcheck::Run({strace, "-o", (probe / "probe.txt").string(), "/bin/true"}) != 0)
    GTEST_SKIP() << "strace cannot trace here (tracing is not allowed)";
  // The leak checker of a sanitizer build cannot run under a tracer, so the
  // traced program does without it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string untracedLeaks =
      std::string("ASAN_OPTIONS=") + (sanitizer ? std::string(sanitizer) + ":" : "") + "detect_leaks=0";
  for (const bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "replacing a file" : "a new file");
    gifcheck::TempDir dir;
    const std::string folder = fs::canonical(dir.Path()).string();
    gifcheck::WriteFile(dir / "in.gif", kPixel);
    const std::string out = folder + "/out.gif";
    if (replaces) gifcheck::WriteFile(out, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(gifcheck::Run({strace, "-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,linkat",
                             "-E", untracedLeaks, "-o", (dir / "trace.txt").string(), kGifdump.string(),
                             (dir / "in.gif").string(), "--save", out}),
              0);
    EXPECT_EQ(gifcheck::ReadFile(out), kPixel);
    Trace trace;
    std::istringstream lines(ReadText(dir / "trace.txt"));
    for (std::string line; std::getline(lines, line);) trace.lines.push_back(line);
    std::string all;
    for (const auto& line : trace.lines) all += line + "\n";
    SCOPED_TRACE(all);
    const size_t named = trace.Find({"\"" + out + "\"", "= 0"});
    ASSERT_NE(named, std::string::npos) << "no call gave the file its name";
    const size_t synced = std::min(trace.Find({"fsync(", "<" + folder + "/", "= 0"}),
                                   trace.Find({"fdatasync(", "<" + folder + "/", "= 0"}));
    EXPECT_LT(synced, named) << "the file's data was not synced before it took the name";
    EXPECT_NE(trace.Find({"fsync(", "<" + folder + ">)", "= 0"}, named + 1), std::string::npos)
        << "the folder was not synced after the file took the name";
  }
}
