// delete_half_size: deleting every second frame of an optimised animation
// through the project, against gifsicle making the whole frames, deleting
// the same ones and optimising again (--unoptimize IN --delete ... -O2): the
// size of our file against gifsicle's. The clip is 100 frames of FFmpeg's
// test source at 320 x 240 optimised by gifsicle -O2; delete_half_size_screen
// does the same for a screen-recording-like clip (a still picture with a
// small moving and changing area) optimised by ImageMagick's -layers
// optimize. Every frame of our file must show, as ImageMagick's -coalesce
// composes it, exactly what the same frame of the original shows.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Comparisons.h"
#include "bench/Ours.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "editor/core/Project.h"

namespace bench {

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 100;

Bytes MakeTestSourceClip(const TempFolder& folder) {
  RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
              "testsrc=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=10", "-frames:v",
              std::to_string(kFrames), "-y", folder.Path("testsrc.gif")});
  RunProgram({"/usr/bin/gifsicle", "-O2", folder.Path("testsrc.gif"), "-o", folder.Path("clip.gif")});
  return ReadFile(folder.Path("clip.gif"));
}

Bytes MakeScreenClip(const TempFolder& folder) {
  RunProgram({"/usr/bin/convert", "-size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
              "gradient:#3060a0-#f0e0c0", "-fill", "#202020", "-draw", "rectangle 10,10 300,24", "-fill", "#f0f0f0",
              "-draw", "rectangle 20,40 300,200", folder.Path("still.png")});
  std::vector<std::string> argv = {"/usr/bin/convert", "-delay", "8"};
  for (int i = 0; i < kFrames; ++i) {
    const int x = 30 + (i * 7) % 240, y = 60 + (i % 10) * 12;
    argv.insert(argv.end(), {"(", folder.Path("still.png"), "-fill", "#e02020", "-draw",
                             "rectangle " + std::to_string(x) + "," + std::to_string(y) + " " +
                                 std::to_string(x + 14) + "," + std::to_string(y + 10),
                             "-fill", "#103080", "-draw",
                             "rectangle 24,210 " + std::to_string(26 + 3 * (i % 90)) + ",222", ")"});
  }
  argv.insert(argv.end(), {"-layers", "optimize", folder.Path("clip.gif")});
  RunProgram(argv);
  return ReadFile(folder.Path("clip.gif"));
}

// The frames ImageMagick composes, 4 bytes (red, green, blue, alpha) per
// pixel.
std::vector<Bytes> Coalesced(const TempFolder& folder, const std::string& name) {
  RunProgram({"/usr/bin/convert", folder.Path(name), "-coalesce", "-depth", "8", "rgba:" + folder.Path(name + ".rgba")});
  const Bytes all = ReadFile(folder.Path(name + ".rgba"));
  const size_t size = size_t(kWidth) * kHeight * 4;
  if (all.size() % size != 0) throw std::runtime_error("ImageMagick composed frames of another size");
  std::vector<Bytes> frames;
  for (size_t at = 0; at < all.size(); at += size) frames.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
  return frames;
}

long DifferingPixels(const Bytes& a, const Bytes& b) {
  long count = 0;
  for (size_t at = 0; at + 4 <= a.size(); at += 4)
    if (!(a[at + 3] == 0 && b[at + 3] == 0) && !std::equal(a.begin() + long(at), a.begin() + long(at + 4), b.begin() + long(at)))
      ++count;
  return count;
}

void MeasureDeleteHalf(const std::string& name, Bytes (*make)(const TempFolder&)) {
  TempFolder folder;
  const Bytes original = make(folder);
  WriteFile(folder.Path("original.gif"), original);
  const std::vector<Bytes> before = Coalesced(folder, "original.gif");
  if (before.size() != size_t(kFrames)) throw std::runtime_error("the clip has " + std::to_string(before.size()) + " frames");
  std::vector<Integer> odd;
  std::vector<std::string> peer = {"/usr/bin/gifsicle", "--unoptimize", folder.Path("original.gif"), "--delete"};
  for (int i = 1; i < kFrames; i += 2) {
    odd.push_back(i);
    peer.emplace_back("#");
    peer.back() += std::to_string(i);
  }
  peer.insert(peer.end(), {"-O2", "-o", folder.Path("peer.gif")});
  RunProgram(peer);

  TProject project;
  project.Replace(ReadImage(original), "");
  project.DeleteFrames(odd);
  WriteFile(folder.Path("ours.gif"), WriteImage(*project.Image()));
  const std::vector<Bytes> after = Coalesced(folder, "ours.gif");
  if (after.size() != before.size() / 2) throw std::runtime_error("our file has " + std::to_string(after.size()) + " frames");
  long differing = 0;
  for (size_t k = 0; k < after.size(); ++k) differing += DifferingPixels(after[k], before[2 * k]);
  if (differing != 0)
    throw std::runtime_error("our frames differ from the original's in " + std::to_string(differing) + " pixels");
  ReportSize(name, double(ReadFile(folder.Path("ours.gif")).size()), double(ReadFile(folder.Path("peer.gif")).size()));
}

}  // namespace

void RegisterDeleteHalf() {
  AddMeasurement("delete_half_size", [] { MeasureDeleteHalf("delete_half_size", MakeTestSourceClip); });
  AddMeasurement("delete_half_size_screen", [] { MeasureDeleteHalf("delete_half_size_screen", MakeScreenClip); });
}

}  // namespace bench
