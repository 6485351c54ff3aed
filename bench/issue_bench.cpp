// The issue's start and its cover, on the bundled sample issue:
//   issue start to the title screen presented, headless and on the desktop machine in a real window
//     under Xvfb (goal: below 50 ms headless; the display server's own start is not counted);
//   issue animated items built (decode and conversion of every frame)/memcpy of their pixels: N.NNx
//   issue desktop cover with the information item running: N.NN% of one core   (goal < 2%)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "animation/hover_animation.h"
#include "animation/loop_animation.h"
#include "bench_main.h"
#include "framework/application.h"
#include "headless/headless_machine.h"
#include "runtime/xms.h"
#include "sdl/sdl_machine.h"
#include "shell/issue_run.h"
#include "shell/title_view.h"
#include "storage/data_file.h"
#include "support/reader_fixture.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;

// A folder holding the sample's data file, the current directory while it lives.
struct SampleFolder {
  SampleFolder() {
    fs::copy_file(fs::path(ZEMRAK_SAMPLE_ISSUE_DIR) / kDataFileName, dir.Path() / kDataFileName,
                  fs::copy_options::overwrite_existing);
  }
  test_support::TempDir dir;
};

// The program's way to the title screen: the data file check, the application (screen, Arena,
// mouse, header, shared pictures), the title picture loaded and drawn, the screen presented at the
// next poll point. Answers the seconds it took.
double StartToTitle() {
  const double start = bench::WallSeconds();
  CheckDataFile();
  Application application;
  application.Init();
  TitleView title;
  title.Init();
  title.Draw();
  TheMachine().Delay(0);
  const double took = bench::WallSeconds() - start;
  title.Done();
  application.Done();
  return took;
}

double BestOf(int runs, const std::function<double()>& measure) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, measure());
  return best;
}

void BM_AnimatedItemsBuilt(benchmark::State& state) {
  test_support::ReaderFixture fixture;
  SampleFolder folder;
  Application application;
  application.Init();
  const DataFileHeader& header = TheDataFileHeader();
  std::size_t frames = 0;
  for (auto _ : state) {
    HoverAnimation exit_item;
    exit_item.Init(kDataFileName, {1, 312, 165, 450}, header.ExitAnimation, 145000);
    LoopAnimation info_item;
    info_item.Init(kDataFileName, {448, 345, 550, 440}, header.InfoAnimation, 30000);
    frames = exit_item.FrameCount + info_item.FrameCount;
    info_item.Done();
    exit_item.Done();
  }
  state.counters["frames"] = static_cast<double>(frames);
  application.Done();
}
BENCHMARK(BM_AnimatedItemsBuilt)->Unit(benchmark::kMillisecond);

// The peer: one copy of the pixels those frames hold (the sample's 30 frames of 200 x 160).
void BM_AnimatedItemsMemcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{30} * 200 * 160 * 2;
  std::vector<std::uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AnimatedItemsMemcpy)->Unit(benchmark::kMillisecond);

// A view that ends the application's loop after `seconds` of the clock `now`.
class Ender : public View {
 public:
  Ender(double seconds, std::function<double()> now)
      : end_(now() + seconds), now_(std::move(now)) {}
  void HandleEvent(Event& event) override {
    if (now_() >= end_) SetCommand(event, CmClose);
  }

 private:
  double end_;
  std::function<double()> now_;
};

// The cover with its items for `seconds` of `now`; answers the CPU seconds and the clock's.
std::pair<double, double> RunCover(double seconds, const std::function<double()>& now) {
  Application application;
  application.Init();
  BuildCover(application);
  application.Insert(std::make_unique<Ender>(seconds, now));
  const double cpu_start = bench::ProcessCpuSeconds(), start = now();
  application.Run();
  const std::pair<double, double> spent{bench::ProcessCpuSeconds() - cpu_start, now() - start};
  application.Done();
  return spent;
}

void MeasureDesktop() {
  const auto xvfb = test_support::FindXvfb();
  test_support::VirtualDisplay display;
  if (!xvfb || !display.Start(*xvfb)) {
    std::printf("issue desktop: skipped, Xvfb is not available\n");
    return;
  }
  SampleFolder folder;
  XmsDriver xms;
  InstallMachine(CreateDesktopMachine());
  StartToTitle();  // the window's first opening costs the display server's start
  const double to_title = BestOf(5, StartToTitle);
  const auto [cpu, wall] = RunCover(10, bench::WallSeconds);
  const double share = cpu / wall;
  InstallMachine(nullptr);
  std::printf("issue desktop start to the title screen presented: %.1f ms\n", 1e3 * to_title);
  std::printf(
      "issue desktop cover with the information item running, 10 s: %.2f%% of one core  "
      "(goal < 2%%)\n",
      100 * share);
}

void MeasureHeadless() {
  test_support::ReaderFixture fixture;
  SampleFolder folder;
  const double to_title = BestOf(5, StartToTitle);
  HeadlessMachine& machine = fixture.Machine();
  const auto [cpu, ignored] = RunCover(10, [&machine] { return machine.NowUs() / 1e6; });
  std::printf("issue headless start to the title screen presented: %.1f ms  (goal < 50 ms)\n",
              1e3 * to_title);
  // The reader's own work on the cover, without a display to present to.
  std::printf(
      "issue headless cover with the information item running, 10 virtual s: %.1f ms "
      "of CPU\n",
      1e3 * cpu);
}

const bool kRegistered = bench::AddSummary([] {
  const double built = bench::RealTimeSeconds("BM_AnimatedItemsBuilt");
  const double copied = bench::RealTimeSeconds("BM_AnimatedItemsMemcpy");
  if (built > 0 && copied > 0) {
    std::printf("issue animated items built (decode and conversion, sample)/memcpy: %.1fx\n",
                built / copied);
  }
  MeasureHeadless();
  MeasureDesktop();
});

}  // namespace
}  // namespace zemrak
