// avi_convert_fps: an MJPEG video of 640 by 480 pixels converted into a GIF
// file, as opening a video does, against `ffmpeg -i x.avi x.gif` on the same
// file; frames per second of each.
#include <chrono>

#include "bench/Comparisons.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "editor/avi/AviVideo.h"

namespace bench {

namespace {

constexpr int kFrames = 75;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void RegisterAvi() {
  AddMeasurement("avi_convert_fps", [] {
    TempFolder folder;
    const std::string video = folder.Path("x.avi");
    RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25",
                "-frames:v", std::to_string(kFrames), "-c:v", "mjpeg", "-q:v", "3", video});
    const double ours = Seconds([&] { ConvertAviToGifImage(video)->SaveToFile(folder.Path("ours.gif")); });
    const double peer = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    ReportRate("avi_convert_fps", kFrames / ours, kFrames / peer);
  });
}

}  // namespace bench
