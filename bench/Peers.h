// The command-line peers (gifsicle, ImageMagick's convert), the files they
// read and write, and picture quality.
#pragma once

#include <string>
#include <vector>

#include "bench/Inputs.h"

namespace bench {

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs a program with these arguments (no shell) and waits for it; raises
// std::runtime_error when it cannot start or does not end with status 0.
// Answers the seconds it took.
double RunProgram(const std::vector<std::string>& argv);
// The same, answering also the process's peak resident memory in bytes.
struct ProgramRun {
  double seconds = 0;
  double peakBytes = 0;
};
ProgramRun RunProgramMeasured(const std::vector<std::string>& argv);
// The peak resident memory of a program run to its end, in bytes, as GNU
// time reports it for a child that it starts from its own small process
// (the benchmark's own peak would show in a child that it spawned itself);
// the folder takes time's report.
double PeakBytes(const TempFolder& folder, const std::vector<std::string>& argv);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// Binary PPM (P6, maximum 255).
void WritePpm(const std::string& path, const Picture& picture);
Picture ReadPpm(const std::string& path);

// Peak signal-to-noise ratio over all three channels, in dB.
double Psnr(const Picture& a, const Picture& b);

}  // namespace bench
