/*
 * Runs the registered benchmarks, then the summaries that other source files added. Those files
 * call AddSummary while their constants are initialised, before main starts. During the runs the
 * reporter stores each time by benchmark name, and a summary reads it back through
 * RealTimeSeconds, so summaries have to come after the runs.
 */
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string_view>
#include <vector>

namespace zemrak::bench {
namespace {

std::map<std::string, double>& RealTimes() {
  static std::map<std::string, double> times;
  return times;
}

struct Summary {
  std::string name;
  std::function<void()> print;
};

// A function-local static is built on first use, so AddSummary works from another file's
// initialiser, whatever order the files are initialised in.
std::vector<Summary>& Summaries() {
  static std::vector<Summary> summaries;
  return summaries;
}

// Whether the comma-separated list names the summary.
bool Picked(std::string_view list, std::string_view name) {
  // Names must match whole: with "codec_sizes,articles", "codec" fails against "codec_sizes", then
  // against "articles", and the missing comma ends the loop.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Passes every run on to the console and keeps its wall time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        // The key leaves out benchmark arguments, and a later run under the same key replaces the
        // earlier time.
        RealTimes()[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

double RealTimeSeconds(const std::string& name) {
  const auto found = RealTimes().find(name);
  return found == RealTimes().end() ? 0 : found->second;
}

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

double ThreadCpuSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
// The steady clock has an arbitrary origin, so only differences between two readings mean
// anything.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool AddSummary(std::string name, std::function<void()> print) {
  Summaries().push_back({std::move(name), std::move(print)});
  return true;
}

}  // namespace zemrak::bench

int main(int argc, char** argv) {
  // Listing the benchmarks measures nothing, so it prints no summary either.
  bool listing = false;
  // This has to come before Initialize, which removes the flags it recognises from argv.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    listing |= argument == "--benchmark_list_tests" || argument == "--benchmark_list_tests=true";
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zemrak::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (listing) return 0;
  const char* picked = std::getenv("ZEMRAK_BENCH_SUMMARIES");
  for (const auto& [name, print] : zemrak::bench::Summaries()) {
    if (picked != nullptr && !zemrak::bench::Picked(picked, name)) continue;
    std::printf("\n");
    print();
  }
  return 0;
}
