// The AVI lines, against FFmpeg. Its default GIF conversion (one palette of
// its own, no dithering) is of lower quality than ours (octree colours of
// each frame, dithered): the lines that compare with it say so in their
// names, and the quality of both is printed beside them.
//
// avi_convert_fps_vs_lower_quality: an MJPEG video of 640 by 480 pixels
// converted into a GIF file, as opening a video does, against `ffmpeg -i
// x.avi x.gif`; frames per second of each.
// avi_one_minute_fps_vs_lower_quality: the same for a video of one minute
// (1500 frames), printing beside it the longest pause between two turns of
// the message loop during our conversion (the longest the window would not
// answer).
// avi_convert_1500_pool_vs_one_thread_lower_quality: the minute converted by
// pelisko-avi as a process of its own against ffmpeg's process; ours
// reduces the frames on the worker pool, FFmpeg's GIF path runs on one
// thread.
// avi_convert_memory_vs_lower_quality: the peak resident memory of those two
// processes (through GNU time), with the bound that a converted project keeps to printed
// beside it: 1.2 times its raw pixels (frames x width x height) plus the
// GIF file.
// avi_export_psnr: a converted clip of 100 frames exported as AVI video,
// against FFmpeg writing the same GIF file as 8-bit AVI video; the PSNR of
// each video against the GIF's frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "bench/Comparisons.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "editor/avi/AviVideo.h"

namespace bench {

namespace {

constexpr int kFrames = 75;
constexpr int kMinuteFrames = 1500;
constexpr int kExportFrames = 100;
constexpr int kWidth = 640, kHeight = 480;
const std::string kFFmpeg = "/usr/bin/ffmpeg";

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string MakeVideo(const std::string& video, int frames) {
  RunProgram({kFFmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
              "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=25", "-frames:v",
              std::to_string(frames), "-c:v", "mjpeg", "-q:v", "3", video});
  return video;
}

// The minute's video, made once for the lines that use it.
const std::string& MinuteVideo() {
  static TempFolder folder;
  static const std::string video = MakeVideo(folder.Path("minute.avi"), kMinuteFrames);
  return video;
}

// The PSNR of all frames of b against those of a, in RGB, by FFmpeg's filter.
double VideoPsnr(const std::string& a, const std::string& b) {
  const std::string command = kFFmpeg + " -v info -nostats -i '" + a + "' -i '" + b +
                              "' -lavfi '[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr' -f null - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run ffmpeg");
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  const size_t at = output.rfind("average:");
  if (at == std::string::npos) throw std::runtime_error("no PSNR from ffmpeg");
  return std::stod(output.substr(at + 8));
}

}  // namespace

void RegisterAvi() {
  AddMeasurement("avi_convert_fps_vs_lower_quality", [] {
    TempFolder folder;
    const std::string video = MakeVideo(folder.Path("x.avi"), kFrames);
    const double ours = Seconds([&] { ConvertAviToGifImage(video)->SaveToFile(folder.Path("ours.gif")); });
    const double peer = RunProgram({kFFmpeg, "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    std::printf("avi_convert quality_db ours=%.1f ffmpeg_default_gif=%.1f\n",
                VideoPsnr(video, folder.Path("ours.gif")), VideoPsnr(video, folder.Path("x.gif")));
    ReportRate("avi_convert_fps_vs_lower_quality", kFrames / ours, kFrames / peer);
  });
  AddMeasurement("avi_one_minute_fps_vs_lower_quality", [] {
    TempFolder folder;
    const std::string& video = MinuteVideo();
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
    const double ours = Seconds([&] { ConvertAviToGifImage(video, events)->SaveToFile(folder.Path("ours.gif")); });
    const double peer = RunProgram({kFFmpeg, "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    std::printf("avi_one_minute longest_pause_ms=%.0f\n", longest);
    ReportRate("avi_one_minute_fps_vs_lower_quality", kMinuteFrames / ours, kMinuteFrames / peer);
  });
  AddMeasurement("avi_convert_1500_pool_vs_one_thread_lower_quality", [] {
    TempFolder folder;
    const std::string& video = MinuteVideo();
    const ProgramRun ours = RunProgramMeasured({PELISKO_AVI_TOOL, "convert", video, folder.Path("ours.gif")});
    const ProgramRun peer = RunProgramMeasured({kFFmpeg, "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    ReportRate("avi_convert_1500_pool_vs_one_thread_lower_quality", kMinuteFrames / ours.seconds,
               kMinuteFrames / peer.seconds);
  });
  AddMeasurement("avi_convert_memory_vs_lower_quality", [] {
    TempFolder folder;
    const std::string& video = MinuteVideo();
    const double ours = PeakBytes(folder, {PELISKO_AVI_TOOL, "convert", video, folder.Path("ours.gif")});
    const double peer = PeakBytes(folder, {kFFmpeg, "-v", "error", "-y", "-i", video, folder.Path("x.gif")});
    const double raw = double(kMinuteFrames) * kWidth * kHeight;
    const double file = double(std::filesystem::file_size(folder.Path("ours.gif")));
    std::printf("avi_convert_memory bound_bytes=%.0f (1.2 x raw pixels %.0f + GIF file %.0f) ours=%.0f\n",
                1.2 * raw + file, raw, file, ours);
    ReportSize("avi_convert_memory_vs_lower_quality", ours, peer);
  });
  AddMeasurement("avi_export_psnr", [] {
    TempFolder folder;
    const std::string video = MakeVideo(folder.Path("clip.avi"), kExportFrames);
    const std::string gif = folder.Path("clip.gif");
    std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(video);
    image->SaveToFile(gif);
    ExportGifImageToAvi(*image, folder.Path("ours.avi"));
    RunProgram({kFFmpeg, "-v", "error", "-y", "-i", gif, "-c:v", "rawvideo", "-pix_fmt", "pal8",
                folder.Path("peer.avi")});
    ReportQuality("avi_export_psnr", VideoPsnr(gif, folder.Path("ours.avi")), VideoPsnr(gif, folder.Path("peer.avi")));
  });
}

}  // namespace bench
