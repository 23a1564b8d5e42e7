/*
 * Starts the command-line peers as child processes, measures them, and moves files and pictures
 * between them and the benchmark. RunProgramMeasured does the work for RunProgram and, through it,
 * for PeakBytes, which wraps the command in GNU time. Failures are raised as std::runtime_error,
 * so a measurement stops rather than reporting a number from a broken run.
 */
#include "bench/Peers.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace bench {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelisko-bench-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure there instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ProgramRun RunProgramMeasured(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the call; the list must end with a null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument has to be the program's path.
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  rusage usage{};
  // wait4 also fills in the resource use of this one child; a wait interrupted by a signal is
  // begun again.
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  // Linux gives ru_maxrss in units of 1024 bytes.
  return ProgramRun{took.count(), double(usage.ru_maxrss) * 1024};
}

double RunProgram(const std::vector<std::string>& argv) { return RunProgramMeasured(argv).seconds; }

double PeakBytes(const TempFolder& folder, const std::vector<std::string>& argv) {
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", folder.Path("peak.txt")};
  timed.insert(timed.end(), argv.begin(), argv.end());
  RunProgram(timed);
  const Bytes text = ReadFile(folder.Path("peak.txt"));
  // The report is in kilobytes as well: "5120" becomes 5242880 bytes.
  return std::stod(std::string(text.begin(), text.end())) * 1024;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WritePpm(const std::string& path, const Picture& picture) {
  const std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  Bytes file(head.begin(), head.end());
  file.insert(file.end(), picture.rgb.begin(), picture.rgb.end());
  WriteFile(path, file);
}

Picture ReadPpm(const std::string& path) {
  const Bytes file = ReadFile(path);
  std::istringstream head(std::string(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64)));
  std::string magic;
  Picture p;
  int maximum = 0;
  head >> magic >> p.width >> p.height >> maximum;
  // The position after the maximum plus the single whitespace byte that ends the header. For "P6",
  // "640 480" and "255" on three lines it is 14 + 1 = 15, and 921600 bytes of pixels must follow.
  const auto start = static_cast<std::size_t>(head.tellg()) + 1;
  const std::size_t size = static_cast<std::size_t>(p.width) * p.height * 3;
  if (magic != "P6" || maximum != 255 || p.width <= 0 || p.height <= 0 || file.size() < start + size)
    throw std::runtime_error(path + " is not a binary PPM of 8 bits");
  p.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
               file.begin() + static_cast<std::ptrdiff_t>(start + size));
  return p;
}

double Psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
    throw std::runtime_error("pictures of different sizes");
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.rgb.size());
  // Equal pictures would divide by zero, so they score a fixed 99. A difference of 1 in every byte
  // gives a mean square of 1 and about 48.1 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace bench
