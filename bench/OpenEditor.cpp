// open_editor_KIND for the page and the clip kinds: the editor's opening of
// the file, as a process of its own, against gifdump's. The editor is
// bench/editor's pelisko-open (started as the program starts, the file
// opened from its command line and its first frame drawn, then ended),
// offscreen in a private home whose settings turn the start-up choice off.
// Its opening is the time from its main window's first show to the end of
// its first drawing (which pelisko-open --time reports) with the file, less
// the same without one. The editor's start (about 170 ms of loading
// libraries and making windows) and its closing (writing its settings) take
// the same with a file and without one but vary by tens of ms from run to
// run, which a difference of whole runs carries; the process times are
// printed beside it. gifdump's opening is its time with the file (its listing
// thrown away) less its time without one (its usage message): its start is
// short and steady. Each of the times is the fastest of kRounds runs, taken
// in turn; times in ms. The line checks that the editor lists as many
// frames as gifdump reads and shows the first frame with the colours that
// ImageMagick gives it. The programs come from the build folder that
// PELISKO_EDITOR_BIN names (scripts/bench sets it when the editor is built
// beside the benchmark); without one the lines are skipped.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Comparisons.h"
#include "bench/Kinds.h"
#include "bench/Peers.h"
#include "bench/Summary.h"

namespace bench {

namespace {

constexpr int kRounds = 20;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The program run by the shell in the private home, its output thrown away
// unless out names a file for it; the shell fails unless it ends with status.
std::vector<std::string> InHome(const std::string& home, const std::string& command, int status,
                                const std::string& out = "/dev/null") {
  return {"/bin/sh", "-c",
          "cd " + Quoted(home) + " && HOME=" + Quoted(home) + " XDG_CONFIG_HOME=" + Quoted(home + "/.config") +
              " QT_QPA_PLATFORM=offscreen " + command + " >" + Quoted(out) + " 2>/dev/null; test $? = " +
              std::to_string(status)};
}

std::uint64_t RgbHash(const Picture& picture) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : picture.rgb) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string FirstLine(const std::string& path) {
  const Bytes text = ReadFile(path);
  std::string line(text.begin(), text.end());
  return line.substr(0, line.find('\n'));
}

// What pelisko-open --time reported: seconds from the first show to the end
// of the first drawing.
double ShownAfter(const std::string& path) {
  double seconds = 0;
  if (std::sscanf(FirstLine(path).c_str(), "shown after %lf", &seconds) != 1)
    throw std::runtime_error("pelisko-open --time did not say when it was shown");
  return seconds;
}

void Check(const TempFolder& folder, const std::string& bin, const std::string& gif) {
  const std::string shownFile = folder.Path("shown.txt"), dumpFile = folder.Path("dump.txt");
  RunProgram(InHome(folder.Path(""), Quoted(bin + "/pelisko-open") + " --check " + Quoted(gif), 0, shownFile));
  RunProgram(InHome(folder.Path(""), Quoted(bin + "/gifdump") + " " + Quoted(gif), 0, dumpFile));
  RunProgram({"/usr/bin/convert", gif + "[0]", "-depth", "8", "ppm:" + folder.Path("first.ppm")});
  int width = 0, height = 0, frames = 0, read = 0;
  std::uint64_t hash = 0;
  const std::string shown = FirstLine(shownFile);
  if (std::sscanf(shown.c_str(), "frames %d shown %d %d rgb %" SCNx64, &frames, &width, &height, &hash) != 4 ||
      std::sscanf(FirstLine(dumpFile).c_str(), "screen %*d %*d background %*d global %*d loop %*d frames %d",
                  &read) != 1)
    throw std::runtime_error("cannot read what the editor shows (" + shown + ") or what gifdump read");
  const Picture first = ReadPpm(folder.Path("first.ppm"));
  if (frames != read)
    throw std::runtime_error("the editor lists " + std::to_string(frames) + " frames, gifdump reads " +
                             std::to_string(read));
  if (width != first.width || height != first.height || hash != RgbHash(first))
    throw std::runtime_error("the editor's first frame (" + shown + ") is not ImageMagick's");
}

}  // namespace

void RegisterOpenEditor() {
  const char* bin = std::getenv("PELISKO_EDITOR_BIN");
  if (bin == nullptr || !std::filesystem::exists(std::string(bin) + "/pelisko-open")) {
    SaySkipped("open_editor_*", "PELISKO_EDITOR_BIN names no build folder with pelisko-open (build the editor)");
    return;
  }
  for (const std::string kind : {"page", "clip_o2"}) {
    const std::string name = "open_editor_" + kind;
    AddMeasurement(name, [name, kind, bin = std::string(bin)] {
      TempFolder folder;
      std::filesystem::create_directories(folder.Path(".config/Pelisko"));
      WriteFile(folder.Path(".config/Pelisko/registry.ini"),
                [] {
                  const std::string text = "[HKEY_CURRENT_USER/Software/Tavrel/Pelisko/Option]\nShowOpenWiz=0\n";
                  return Bytes(text.begin(), text.end());
                }());
      const std::string gif = folder.Path(kind + ".gif");
      WriteFile(gif, KindFile(kind));
      Check(folder, bin, gif);
      const std::string editor = Quoted(bin + "/pelisko-open") + " --time", gifdump = Quoted(bin + "/gifdump");
      const std::string timeFile = folder.Path("time.txt");
      const std::vector<std::vector<std::string>> runs = {
          InHome(folder.Path(""), editor + " " + Quoted(gif), 0, timeFile), InHome(folder.Path(""), editor, 0, timeFile),
          InHome(folder.Path(""), gifdump + " " + Quoted(gif), 0), InHome(folder.Path(""), gifdump, 2)};
      // Per run: the whole process; for the editor's runs also its first show.
      std::vector<double> fastest(runs.size(), std::numeric_limits<double>::infinity());
      std::vector<double> fastestShown(2, std::numeric_limits<double>::infinity());
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < runs.size(); ++i) {
          fastest[i] = std::min(fastest[i], RunProgram(runs[i]));
          if (i < fastestShown.size()) fastestShown[i] = std::min(fastestShown[i], ShownAfter(timeFile));
        }
      std::printf("%s editor shown after %.3f ms, without the file %.3f (whole runs %.3f and %.3f, difference %.3f); gifdump %.3f ms, "
                  "without the file %.3f\n",
                  name.c_str(), fastestShown[0] * 1e3, fastestShown[1] * 1e3, fastest[0] * 1e3, fastest[1] * 1e3, (fastest[0] - fastest[1]) * 1e3,
                  fastest[2] * 1e3, fastest[3] * 1e3);
      ReportTime(name, (fastestShown[0] - fastestShown[1]) * 1e3, (fastest[2] - fastest[3]) * 1e3);
    });
  }
}

}  // namespace bench
