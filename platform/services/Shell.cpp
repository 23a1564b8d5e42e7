#include "platform/services/Shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/rtl/SysUtils.h"

extern char** environ;

namespace {

// Starts program with the arguments, each handed on as it is, without a
// shell: in a session of its own, with no signal blocked, in directory
// unless that is empty. A thread of ours waits for its end, so that it
// leaves nothing behind. search looks the program up on PATH. Answers
// whether it started (false with errno when not).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& directory, bool search) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = (search ? posix_spawnp : posix_spawn)(&child, program.c_str(), &actions, &attributes,
                                                          argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return false;
  }
  std::thread([child] {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::function<bool(const std::string&)>& AddressHandler() {
  static std::function<bool(const std::string&)> handler;
  return handler;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether every character may stand in an address as it is: the letters,
// digits and marks that addresses reserve or leave free, a percent sign
// before two hexadecimal digits, and any character beyond ASCII.
bool HasOnlyAddressCharacters(const std::string& address) {
  static const std::string kMarks = "-._~:/?#[]@!$&'()*+,;=";
  for (size_t i = 0; i < address.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c >= 0x80 || std::isalnum(c) || kMarks.find(static_cast<char>(c)) != std::string::npos) continue;
    if (c == '%' && i + 2 < address.size() && IsHexDigit(address[i + 1]) && IsHexDigit(address[i + 2])) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

// Whether the authority of a web address ("user@host:port") names a host:
// a bracketed IP address, or names separated by dots, none empty or
// starting with a hyphen; and a port, if any, up to 65535.
bool NamesAHost(std::string authority) {
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority;
  std::string port;
  if (const size_t colon = authority.rfind(':');
      colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      (!port.empty() && std::stoi(port) > 65535))
    return false;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
  if (host.empty() || host.find_first_of("[]") != std::string::npos) return false;
  for (size_t start = 0;;) {
    const size_t dot = host.find('.', start);
    const std::string name = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (dot == std::string::npos) return name.empty() ? start > 0 : name[0] != '-';
    if (name.empty() || name[0] == '-') return false;
    start = dot + 1;
  }
}

}  // namespace

void StartProgram(const std::string& program, const std::string& directory) {
  const std::string path = !program.empty() && program[0] == '/' ? program : GetCurrentDir() + "/" + program;
  if (!StartDetached(path, {}, directory, false)) throw Exception(Format("Cannot start \"%s\"", path));
}

bool IsOpenableAddress(const std::string& address) {
  if (!HasOnlyAddressCharacters(address)) return false;
  const size_t colon = address.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = LowerCase(address.substr(0, colon));
  const std::string rest = address.substr(colon + 1);
  if (scheme == "mailto") return !rest.empty() && rest[0] != '?' && rest[0] != '#';
  if (scheme != "http" && scheme != "https") return false;
  if (rest.compare(0, 2, "//") != 0) return false;
  return NamesAHost(rest.substr(2, rest.find_first_of("/?#", 2) - 2));
}

bool OpenAddress(const std::string& address) {
  if (!IsOpenableAddress(address)) return false;
  if (AddressHandler()) return AddressHandler()(address);
  // The desktop's opener finds the browser or mail program; when there is
  // none to start, the caller tells the user.
  return StartDetached("xdg-open", {address}, "", true);
}

void SetAddressHandler(std::function<bool(const std::string& address)> handler) {
  AddressHandler() = std::move(handler);
}
