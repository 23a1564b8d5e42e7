// The comparison lines that the benchmark prints last, one per comparison:
// NAME ours=X peer=Y ratio=R. For times R is the peer's time divided by ours
// (above 1: we are faster), for sizes Y/X, for quality and rates X/Y.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

using Case = std::function<void(benchmark::State&)>;

// Registers NAME/ours and NAME/peer as benchmarks; when both have run, the
// summary carries the line NAME with their times per run in milliseconds.
void AddTimedPair(const std::string& name, Case ours, Case peer);

// Work measured outside the timing (sizes, quality, memory); it runs after
// the benchmarks when the benchmark filter matches its name, and reports
// through the two calls below.
void AddMeasurement(const std::string& name, std::function<void()> measure);
void ReportSize(const std::string& name, double ours, double peer);
void ReportQuality(const std::string& name, double ours, double peer);
// Times measured outside Google Benchmark, in ms: above 1, we are faster.
void ReportTime(const std::string& name, double ours, double peer);
// Work per second (frames converted, for example): above 1, we are faster.
void ReportRate(const std::string& name, double ours, double peer);

// Says on the error stream that the lines `lines` are not registered
// because their peer is missing, and why.
void SaySkipped(const std::string& lines, const std::string& why);

// Runs the benchmarks and the measurements, then prints the summary.
// Answers the process's exit code: 1 when a case failed.
int RunAll(int argc, char** argv);

}  // namespace bench
