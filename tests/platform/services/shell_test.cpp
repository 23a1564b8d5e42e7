// Starting programs and handing addresses to the desktop's opener: every
// text reaches the program as the argument it was, never through a shell.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/services/Shell.h"
#include "services_support.h"

namespace servicestest {
namespace {

using Shell = ServicesTest;

// A shell script at path that writes its working folder and its arguments,
// one a line, to the file report (the folder
// with its links resolved), putting it in place only when complete.
void WriteRecorder(const std::string& path, const std::string& report) {
  // The report's path stands in single quotes in the script, so it must not hold one itself. The
  // script writes to a .part file and renames it at the end, so whoever sees the report sees it
  // whole.
  WriteFile(path, "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + report +
                      ".part'\nmv '" + report + ".part' '" + report + "'\n");
  // Without the execute permission the script could not be started as a program.
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// The report, once the started program has written it.
std::string AwaitReport(const std::string& report) {
  // Started programs run on their own, so the test has to poll. It gives up after 6000 steps of 10
  // ms, about a minute, so a program that never reports can't hang the test.
  for (int i = 0; i < 6000 && !std::filesystem::exists(report); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ReadFile(report);
}

TEST_F(Shell, TheOpenerGetsTheAddressAsItsOneArgument) {
  const std::string bin = Root() + "/bin";
  std::filesystem::create_directories(bin);
  const std::string report = Root() + "/opened";
  WriteRecorder(bin + "/xdg-open", report);
  // The recorder's folder comes first, so it is found before an installed opener; the system
  // folders stay because the script needs mv.
  SetEnv("PATH", bin + ":/usr/bin:/bin");
  const std::string address = "https://tavrel.example/a b;c?q='x'&r=\"$(touch " + Root() + "/pwned)\"`id`|z";
  ASSERT_FALSE(IsOpenableAddress(address)) << "a bare space or double quote is no address";
  // Spaces and double quotes are encoded here, but single quotes, the semicolon, the ampersand and
  // $( ) stay. A shell would act on those, so the report matches only if the address arrived
  // unchanged.
  const std::string encoded = "https://tavrel.example/a%20b;c?q='x';$(touch%20" + Root() + "/pwned)&r=%22y%22";
  ASSERT_TRUE(IsOpenableAddress(encoded));
  ASSERT_TRUE(OpenAddress(encoded));
  // The opener runs in the test's own working folder, and one line after it means exactly one
  // argument.
  EXPECT_EQ(AwaitReport(report), std::filesystem::canonical(".").string() + "\n" + encoded + "\n");
  EXPECT_FALSE(std::filesystem::exists(Root() + "/pwned"));

  SetEnv("PATH", Root() + "/nowhere");
  EXPECT_FALSE(OpenAddress("https://tavrel.example/")) << "without an opener nothing was handed on";
}

TEST_F(Shell, AProgramStartsByItsNameInItsFolderWhateverTheNameHolds) {
  // A folder name full of shell syntax. The touch in it names a relative path, so the checks below
  // look for its file both in this folder and in the root.
  const std::string folder = Root() + "/odd ; \"q\" 'r' $(touch pwned) `id` & |";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/run me; now";
  const std::string report = Root() + "/started";
  WriteRecorder(program, report);
  StartProgram(program, folder);
  // The report prints a line for each argument, so the folder's line alone proves that there was
  // none.
  EXPECT_EQ(AwaitReport(report), std::filesystem::canonical(folder).string() + "\n") << "no arguments, the given working folder";
  EXPECT_FALSE(std::filesystem::exists(folder + "/pwned"));
  EXPECT_FALSE(std::filesystem::exists(Root() + "/pwned"));

  // A missing program and a missing working folder are both reported to the caller as exceptions,
  // not lost in the started process.
  EXPECT_THROW(StartProgram(folder + "/missing", folder), Exception);
  EXPECT_THROW(StartProgram(program, Root() + "/no such folder"), Exception);
}

TEST_F(Shell, OnlyWellFormedWebAndMailAddressesAreOpened) {
  std::vector<std::string> opened;
  // The handler takes the place of the desktop's opener, so no program starts here. It answers
  // true, so a false from OpenAddress means that the address was refused.
  SetAddressHandler([&](const std::string& address) {
    opened.push_back(address);
    return true;
  });
  struct Case {
    const char* address;
    bool opens;
  };
  std::vector<std::string> openable;
  // Accepted are http, https and mailto in either letter case, with a host or a recipient. Refused
  // are other schemes, spaces, line ends, backslashes, broken percent escapes such as %2 and %zz,
  // malformed host names, and ports that are no number or above 65535.
  for (const Case& c : {Case{"https://tavrel.example/pelisko/", true}, Case{"http://tavrel.example/", true},
                        Case{"HTTP://Tavrel.example", true},
                        Case{"https://user@tavrel.example:8080/a?b=c#d", true}, Case{"https://[::1]/", true},
                        Case{"https://tavrel.example/%C3%A4/\xc3\xa4", true}, Case{"mailto:pelisko@tavrel.example", true},
                        Case{"https://", false}, Case{"https:tavrel.example", false}, Case{"https:///path", false},
                        Case{"mailto:", false}, Case{"mailto:?subject=x", false}, Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false}, Case{"/usr/bin/xterm", false},
                        Case{" https://tavrel.example/", false}, Case{"https://tavrel.example/a\nb", false},
                        Case{"https://tavrel.example/a\\b", false}, Case{"https://tavrel.example/a%2", false},
                        Case{"https://tavrel.example/%zz", false}, Case{"https://tavrel.example/a<b>", false},
                        Case{"https://-tavrel.example/", false}, Case{"https://tavrel..example/", false},
                        Case{"https://tavrel.example:99999/", false}, Case{"https://tavrel.example:8x/", false}}) {
    EXPECT_EQ(IsOpenableAddress(c.address), c.opens) << c.address;
    EXPECT_EQ(OpenAddress(c.address), c.opens) << c.address;
    if (c.opens) openable.push_back(c.address);
  }
  // The handler refers to this test's local list, so it must be gone before the test ends.
  SetAddressHandler(nullptr);
  // Equal lists show that accepted addresses arrived once, unchanged and in order, and that
  // refused ones never reached the handler.
  EXPECT_EQ(opened, openable);
}

}  // namespace
}  // namespace servicestest
