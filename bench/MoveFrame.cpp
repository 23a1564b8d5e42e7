// move_last_to_front_783: moving the last of 783 frames of 640 x 421 (FFmpeg's
// test source optimised by gifsicle -O2) to the front and saving, by gifdump
// as a process of its own, against gifsicle making the whole frames, taking
// the last one first and optimising again (--unoptimize IN '#782' '#0-781'
// -O2); moves per second of each (gifdump's time includes its listing of
// the frames, which goes to /dev/null). move_last_to_front_783_memory: the peak
// resident memory of the same two processes (through GNU time), with the
// bound printed beside it: 1.2 times the frames' raw pixels (frames x width
// x height) plus the GIF file. Both files must show, as gifsicle makes their
// first two frames whole, what the original's last and first frames show.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Comparisons.h"
#include "bench/Peers.h"
#include "bench/Summary.h"

namespace bench {

namespace {

constexpr int kWidth = 640, kHeight = 421, kFrames = 783;

const std::string& Clip(const TempFolder& folder) {
  static const std::string clip = [&] {
    RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                "testsrc=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=25",
                "-frames:v", std::to_string(kFrames), "-y", folder.Path("testsrc.gif")});
    RunProgram({"/usr/bin/gifsicle", "-O2", folder.Path("testsrc.gif"), "-o", folder.Path("clip.gif")});
    return folder.Path("clip.gif");
  }();
  return clip;
}

// gifsicle's selection of frames from first to last (one frame when they
// are the same).
std::string Selection(int first, int last) {
  std::string selection = "#";
  selection += std::to_string(first);
  if (last != first) {
    selection += '-';
    selection += std::to_string(last);
  }
  return selection;
}

// gifdump in the shell's place, its listing of the frames thrown away.
std::vector<std::string> Ours(const std::string& clip, const std::string& out) {
  return {"/bin/sh", "-c",
          std::string("exec '") + PELISKO_GIFDUMP + "' '" + clip + "' --move " + std::to_string(kFrames - 1) +
              ":0 --save '" + out + "' >/dev/null"};
}

std::vector<std::string> Peer(const std::string& clip, const std::string& out) {
  return {"/usr/bin/gifsicle", "--unoptimize", clip, Selection(kFrames - 1, kFrames - 1), Selection(0, kFrames - 2),
          "-O2", "-o", out};
}

// The whole frames, as gifsicle makes them, in the pixels of a PPM each.
Bytes WholeFrame(const TempFolder& folder, const std::string& gif, int frame) {
  const std::string one = folder.Path("one.gif"), ppm = folder.Path("one.ppm");
  RunProgram({"/usr/bin/gifsicle", "--unoptimize", gif, Selection(frame, frame), "-o", one});
  RunProgram({"/usr/bin/convert", one, "-depth", "8", ppm});
  return ReadFile(ppm);
}

void CheckMoved(const TempFolder& folder, const std::string& clip, const std::string& moved) {
  if (WholeFrame(folder, moved, 0) != WholeFrame(folder, clip, kFrames - 1) ||
      WholeFrame(folder, moved, 1) != WholeFrame(folder, clip, 0))
    throw std::runtime_error(moved + ": the first frames do not show the last and first frame of the clip");
}

}  // namespace

void RegisterMoveFrame() {
  static TempFolder clipFolder;
  AddMeasurement("move_last_to_front_783", [] {
    TempFolder folder;
    const std::string& clip = Clip(clipFolder);
    const ProgramRun ours = RunProgramMeasured(Ours(clip, folder.Path("ours.gif")));
    const ProgramRun peer = RunProgramMeasured(Peer(clip, folder.Path("peer.gif")));
    CheckMoved(folder, clip, folder.Path("ours.gif"));
    CheckMoved(folder, clip, folder.Path("peer.gif"));
    ReportRate("move_last_to_front_783", 1 / ours.seconds, 1 / peer.seconds);
  });
  AddMeasurement("move_last_to_front_783_memory", [] {
    TempFolder folder;
    const std::string& clip = Clip(clipFolder);
    const double ours = PeakBytes(folder, Ours(clip, folder.Path("ours.gif")));
    const double peer = PeakBytes(folder, Peer(clip, folder.Path("peer.gif")));
    const double raw = double(kFrames) * kWidth * kHeight;
    const double file = double(std::filesystem::file_size(clip));
    std::printf("move_last_to_front_783_memory bound_bytes=%.0f (1.2 x raw pixels %.0f + GIF file %.0f) ours=%.0f\n",
                1.2 * raw + file, raw, file, ours);
    ReportSize("move_last_to_front_783_memory", ours, peer);
  });
}

}  // namespace bench
