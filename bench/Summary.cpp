/*
 * Gathers the benchmark's results and prints one comparison line for each. The registering calls
 * fill lists that live in function-local statics, so they have to come before RunAll. RunAll lets
 * Google Benchmark run the timed cases while a reporter keeps their times, then runs the
 * measurements, which add lines through the Report calls. The timed lines are put in front of
 * those, and the exit code tells whether a case failed.
 */
#include "bench/Summary.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <map>
#include <regex>

namespace bench {

namespace {

struct Measurement {
  std::string name;
  std::function<void()> measure;
};

// The ratio is worked out by whoever adds the line; decimals applies to ours and peer only, while
// the ratio is printed with three.
struct Line {
  std::string name;
  double ours, peer, ratio;
  int decimals;
};

// Names of the timed pairs, in the order of registration.
std::vector<std::string>& Pairs() {
  static std::vector<std::string> pairs;
  return pairs;
}
std::vector<Measurement>& Measurements() {
  static std::vector<Measurement> measurements;
  return measurements;
}
std::vector<Line>& Lines() {
  static std::vector<Line> lines;
  return lines;
}

// Keeps the time per run of every benchmark that ran without error. With
// --benchmark_repetitions, the fastest repetition stands for each side: on a
// shared machine other work only ever adds time.
class Collector : public benchmark::ConsoleReporter {
public:
  Collector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed = true;
      // Aggregates such as mean and median are no runs of their own, and zero iterations would
      // make the division below meaningless.
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double perRun = run.real_accumulated_time / static_cast<double>(run.iterations);
      // The key is the function name alone, without the suffix that UseRealTime adds to the full
      // name, so RunAll finds it as NAME/ours. Repetitions of 2.0, 1.8 and 1.9 s leave 1.8.
      const auto [kept, first] = seconds.try_emplace(run.run_name.function_name, perRun);
      if (!first && perRun < kept->second) kept->second = perRun;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  bool failed = false;
};

// The benchmark filter as Google Benchmark reads it ("all" and empty: everything).
std::string FilterOf(int argc, char** argv) {
  const std::string flag = "--benchmark_filter=";
  std::string filter;
  // No early exit: when the flag is given twice, the last one counts.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind(flag, 0) == 0) filter = std::string(argv[i]).substr(flag.size());
  return filter == "all" ? "" : filter;
}

}  // namespace

void AddTimedPair(const std::string& name, Case ours, Case peer) {
  Pairs().push_back(name);
  // Wall time, since a peer may do its work in another process.
  benchmark::RegisterBenchmark((name + "/ours").c_str(), std::move(ours))->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark((name + "/peer").c_str(), std::move(peer))->Unit(benchmark::kMillisecond)->UseRealTime();
}

void AddMeasurement(const std::string& name, std::function<void()> measure) {
  Measurements().push_back({name, std::move(measure)});
}

// Smaller is better, so the peer is on top: 800 bytes against 1000 give 1.250.
void ReportSize(const std::string& name, double ours, double peer) {
  Lines().push_back({name, ours, peer, peer / ours, 0});
}

void ReportQuality(const std::string& name, double ours, double peer) {
  Lines().push_back({name, ours, peer, ours / peer, 2});
}

void ReportTime(const std::string& name, double ours, double peer) {
  Lines().push_back({name, ours, peer, peer / ours, 3});
}

void ReportRate(const std::string& name, double ours, double peer) {
  Lines().push_back({name, ours, peer, ours / peer, 1});
}

void SaySkipped(const std::string& lines, const std::string& why) {
  std::fprintf(stderr, "%s: skipped, %s\n", lines.c_str(), why.c_str());
}

int RunAll(int argc, char** argv) {
  // Read before Initialize, which takes the flags it knows out of argv.
  const std::string filter = FilterOf(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::vector<Line> timed;
  for (const std::string& name : Pairs()) {
    const auto ours = collector.seconds.find(name + "/ours");
    const auto peer = collector.seconds.find(name + "/peer");
    // A pair with a side that was filtered out or failed gets no line.
    if (ours != collector.seconds.end() && peer != collector.seconds.end())
      timed.push_back({name, ours->second * 1e3, peer->second * 1e3, peer->second / ours->second, 3});
  }
  bool failed = collector.failed;
  const std::regex wanted(filter);
  for (const Measurement& m : Measurements()) {
    // The search matches anywhere in the name, so "streamline" also picks "streamline_full_"
    // names.
    if (!filter.empty() && !std::regex_search(m.name, wanted)) continue;
    // One failing measurement does not stop the others; lines it reported before throwing stay in
    // the summary.
    try {
      m.measure();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", m.name.c_str(), e.what());
      failed = true;
    }
  }
  // Measurements have already added their lines, so the timed ones go in at the front.
  Lines().insert(Lines().begin(), timed.begin(), timed.end());

  std::printf("\n# times in ms per run, sizes and memory in bytes, quality in dB, rates in frames per second\n");
  for (const Line& line : Lines())
    std::printf("%s ours=%.*f peer=%.*f ratio=%.3f\n", line.name.c_str(), line.decimals, line.ours,
                line.decimals, line.peer, line.ratio);
  std::fflush(stdout);
  return failed ? 1 : 0;
}

}  // namespace bench
