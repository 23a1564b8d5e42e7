// avi_convert_fps: an MJPEG video of 640 by 480 pixels converted into a GIF
// file, as opening a video does, against `ffmpeg -i x.avi x.gif` on the same
// file; frames per second of each. avi_one_minute_fps: the same for a video
// of one minute (1500 frames), printing beside it the longest pause between
// two turns of the message loop during our conversion (the longest the
// window would not answer) and the most heap in use.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/Comparisons.h"
#include "bench/Memory.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "editor/avi/AviVideo.h"

namespace bench {

namespace {

constexpr int kFrames = 75;
constexpr int kMinuteFrames = 1500;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string MakeVideo(TempFolder& folder, int frames) {
  const std::string video = folder.Path("x.avi");
  RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25",
              "-frames:v", std::to_string(frames), "-c:v", "mjpeg", "-q:v", "3", video});
  return video;
}

}  // namespace

void RegisterAvi() {
  AddMeasurement("avi_convert_fps", [] {
    TempFolder folder;
    const std::string video = MakeVideo(folder, kFrames);
    const double ours = Seconds([&] { ConvertAviToGifImage(video)->SaveToFile(folder.Path("ours.gif")); });
    const double peer = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    ReportRate("avi_convert_fps", kFrames / ours, kFrames / peer);
  });
  AddMeasurement("avi_one_minute_fps", [] {
    TempFolder folder;
    const std::string video = MakeVideo(folder, kMinuteFrames);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    double longest = 0;
    TAviConversionEvents events;
    events.Begin = [&](Integer, Integer) { last = Clock::now(); };
    events.BeforeFrame = [&](Integer) {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    };
    ResetHeapPeak();
    const double ours = Seconds([&] { ConvertAviToGifImage(video, events)->SaveToFile(folder.Path("ours.gif")); });
    const double peak = double(HeapPeak()) / (1 << 20);
    const double peer = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    std::printf("avi_one_minute longest_pause_ms=%.0f heap_peak_mib=%.0f\n", longest, peak);
    ReportRate("avi_one_minute_fps", kMinuteFrames / ours, kMinuteFrames / peer);
  });
}

}  // namespace bench
