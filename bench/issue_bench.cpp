// The issue's start and its cover, on the bundled sample issue:
//   issue start to the title screen presented, headless and on the desktop machine in a real window
//     under Xvfb (goal: below 50 ms headless; the display server's own start is not counted);
//   issue animated items built (decode and conversion of every frame)/memcpy of their pixels: N.NNx
//   issue desktop idle cover (the pointer away from the exit item), the reader's CPU and the X
//     server's together: N.NN% of one core   (goal < 0.5%); counted from the cover's first
//     drawing, and again from its second second on, once drawn and the pointer moved
//   issue desktop information item with the pointer on the exit item: N.N frames a second
//     (goal 18.2, one a timer tick)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "animation/hover_animation.h"
#include "animation/loop_animation.h"
#include "bench_main.h"
#include "framework/application.h"
#include "headless/headless_machine.h"
#include "runtime/xms.h"
#include "sdl/screen_scaling.h"
#include "sdl/sdl_machine.h"
#include "shell/issue_run.h"
#include "shell/title_view.h"
#include "storage/data_file.h"
#include "support/reader_fixture.h"
#include "support/sdl/desktop_input.h"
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

// The CPU seconds (user and system) another process has used, from /proc: the scheduler's own
// count of each of its threads' time on a processor, in nanoseconds, where the kernel keeps it,
// else the process's status in clock ticks (a hundredth of a second, too coarse for a process
// that uses a few milliseconds a second); 0 when unknown.
double ProcessCpuSecondsOf(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::error_code ec;
  double nanoseconds = 0;
  bool counted = false;
  for (const auto& task : fs::directory_iterator(process + "/task", ec)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double on_cpu = 0;
    if (schedstat >> on_cpu) {
      nanoseconds += on_cpu;
      counted = true;
    }
  }
  if (counted && nanoseconds > 0) return nanoseconds / 1e9;
  std::ifstream in(process + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name in parentheses: state is field 3, utime 14, stime 15.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A view that ends the application's loop after `seconds` of the clock `now`; on the desktop it
// first puts the pointer on the screen pixel `pointer`. It is the current view, so it sees each
// pass's record first, and it counts the passes in which the information item showed a new frame
// from `settle_seconds` on.
class Ender : public View {
 public:
  Ender(double seconds, std::function<double()> now, Point pointer = {-1, -1},
        const LoopAnimation* info = nullptr, double settle_seconds = 0, pid_t server = -1)
      : server_(server),
        start_(now()),
        end_(start_ + seconds),
        settle_(start_ + settle_seconds),
        now_(std::move(now)),
        pointer_(pointer),
        info_(info) {}
  void HandleEvent(Event& event) override {
    const double now = now_();
    if (pointer_.x >= 0) {
      PointAt(pointer_);
      pointer_ = {-1, -1};
    }
    if (now >= settle_ && settled_at < 0) {
      settled_at = now;
      settled_cpu_seconds = bench::ProcessCpuSeconds();
      settled_server_cpu_seconds = server_ > 0 ? ProcessCpuSecondsOf(server_) : 0;
    }
    if (info_ && now >= settle_) {
      if (counted_since_ == 0) {
        counted_since_ = now;
      } else if (info_->Current != last_frame_) {
        ++frames;
      }
      last_frame_ = info_->Current;
      counted_seconds = now - counted_since_;
    }
    if (now >= end_) SetCommand(event, CmClose);
  }
  int frames = 0;
  double counted_seconds = 0;
  // When the settling ended, and the CPU seconds of the reader and of the X server then.
  double settled_at = -1;
  double settled_cpu_seconds = 0;
  double settled_server_cpu_seconds = 0;

 private:
  // The desktop's pointer over a screen pixel of the window.
  static void PointAt(Point pixel) {
    const auto* machine = dynamic_cast<const SdlMachine*>(&TheMachine());
    SDL_Window* window = machine ? machine->Diagnose().window : nullptr;
    if (!window) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const ScreenPlacement place = PlaceScreen(w, h);
    PushDesktopPointer(place.x + (2 * pixel.x + 1) * place.width / (2 * kScreenWidth),
                       place.y + (2 * pixel.y + 1) * place.height / (2 * kScreenHeight));
  }

  pid_t server_;
  double start_, end_, settle_;
  std::function<double()> now_;
  Point pointer_;
  const LoopAnimation* info_;
  double counted_since_ = 0;
  std::uint16_t last_frame_ = 0;
};

struct CoverRun {
  double cpu_seconds = 0;
  double clock_seconds = 0;
  double server_cpu_seconds = 0;
  // The same from the second second on: the cover drawn, the pointer moved.
  double settled_cpu_seconds = 0;
  double settled_clock_seconds = 0;
  double settled_server_cpu_seconds = 0;
  double info_frames_per_second = 0;
};

// The cover with its items for `seconds` of `now`, the pointer put at `pointer` (away from both
// items, or on the exit item); answers the CPU seconds of the reader and of the X server (when
// given) and the information item's frames a second from the second second on.
CoverRun RunCover(double seconds, const std::function<double()>& now, Point pointer,
                  pid_t server = -1) {
  Application application;
  application.Init();
  BuildCover(application);
  const LoopAnimation* info = nullptr;
  for (View* view = application.First; view; view = view->Next) {
    if (!info) info = dynamic_cast<const LoopAnimation*>(view);
  }
  auto ender = std::make_unique<Ender>(seconds, now, pointer, info, 1.0, server);
  const Ender& meter = *ender;
  application.Insert(std::move(ender));
  const double server_start = server > 0 ? ProcessCpuSecondsOf(server) : 0;
  const double cpu_start = bench::ProcessCpuSeconds(), start = now();
  application.Run();
  CoverRun run;
  run.cpu_seconds = bench::ProcessCpuSeconds() - cpu_start;
  run.clock_seconds = now() - start;
  run.server_cpu_seconds = server > 0 ? ProcessCpuSecondsOf(server) - server_start : 0;
  if (meter.settled_at >= 0) {
    run.settled_cpu_seconds = bench::ProcessCpuSeconds() - meter.settled_cpu_seconds;
    run.settled_clock_seconds = now() - meter.settled_at;
    run.settled_server_cpu_seconds =
        server > 0 ? ProcessCpuSecondsOf(server) - meter.settled_server_cpu_seconds : 0;
  }
  run.info_frames_per_second = meter.counted_seconds > 0 ? meter.frames / meter.counted_seconds : 0;
  application.Done();
  return run;
}

// Where the pointer rests for the two runs: away from the items and the menu, on the exit item.
constexpr Point kAwayFromItems{600, 60};
constexpr Point kOnExitItem{60, 400};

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
  const CoverRun idle = RunCover(20, bench::WallSeconds, kAwayFromItems, display.ServerPid());
  const CoverRun hovered = RunCover(6, bench::WallSeconds, kOnExitItem);
  InstallMachine(nullptr);
  const double reader = idle.cpu_seconds / idle.clock_seconds;
  const double server = idle.server_cpu_seconds / idle.clock_seconds;
  std::printf("issue desktop start to the title screen presented: %.1f ms\n", 1e3 * to_title);
  std::printf(
      "issue desktop idle cover (pointer away from the exit item), 20 s: reader %.2f%% + X server "
      "%.2f%% = %.2f%% of one core  (goal < 0.5%% together)\n",
      100 * reader, 100 * server, 100 * (reader + server));
  if (idle.settled_clock_seconds > 0) {
    const double settled_reader = idle.settled_cpu_seconds / idle.settled_clock_seconds;
    const double settled_server = idle.settled_server_cpu_seconds / idle.settled_clock_seconds;
    std::printf(
        "issue desktop idle cover once drawn (from its second second on), %.0f s: reader %.2f%% + "
        "X server %.2f%% = %.2f%% of one core\n",
        idle.settled_clock_seconds, 100 * settled_reader, 100 * settled_server,
        100 * (settled_reader + settled_server));
  }
  std::printf(
      "issue desktop information item with the pointer on the exit item: %.1f frames a second, "
      "%.2fx one a timer tick  (goal 18.2, 1.00x)\n",
      hovered.info_frames_per_second, hovered.info_frames_per_second / kBiosTicksPerSecond);
}

void MeasureHeadless() {
  test_support::ReaderFixture fixture;
  SampleFolder folder;
  const double to_title = BestOf(5, StartToTitle);
  HeadlessMachine& machine = fixture.Machine();
  const auto virtual_now = [&machine] { return machine.NowUs() / 1e6; };
  machine.ScriptMouseMove(machine.NowMs(), kAwayFromItems.x, kAwayFromItems.y);
  const CoverRun idle = RunCover(10, virtual_now, kAwayFromItems);
  std::printf("issue headless start to the title screen presented: %.1f ms  (goal < 50 ms)\n",
              1e3 * to_title);
  // The reader's own work on the cover, without a display to present to.
  std::printf(
      "issue headless idle cover, 10 virtual s: %.1f ms of CPU; the information item %.1f frames "
      "a virtual second\n",
      1e3 * idle.cpu_seconds, idle.info_frames_per_second);
}

const bool kRegistered = bench::AddSummary("issue", [] {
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
