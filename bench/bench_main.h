// The benchmark program's shared main: it runs every registered benchmark, keeps the wall time of
// each run, and then prints the summaries the benchmark files registered (the ratios against
// their peers).
#pragma once

#include <functional>
#include <string>

namespace zemrak::bench {

// Wall time of one iteration of the named benchmark in seconds, or 0 when it did not run.
double RealTimeSeconds(const std::string& name);

// The CPU time of the calling thread, of the whole process, and the wall clock, in seconds.
double ThreadCpuSeconds();
double ProcessCpuSeconds();
double WallSeconds();

// Registers a summary to print after the runs, under the name of what it measures; returns true
// so it can initialise a constant. When ZEMRAK_BENCH_SUMMARIES is set, only the summaries whose
// name it holds (a comma-separated list) run: most of them time their own runs, whatever
// --benchmark_filter picked.
bool AddSummary(std::string name, std::function<void()> print);

}  // namespace zemrak::bench
