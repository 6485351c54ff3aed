// How the application's loops use the machine while the reader only looks: the CPU time a modal
// view takes while it waits 10 seconds for input, as a share of one core (goal: below 2%) on the
// desktop machine in a real window under Xvfb, and as CPU time alone on the headless machine,
// whose virtual clock jumps over the waits (a share of it would mean nothing); and the passes a
// second of a loop that redraws on every pass (the redraw pace holds it near 25).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "bench_main.h"
#include "display/screen.h"
#include "framework/application.h"
#include "framework/view.h"
#include "headless/headless_machine.h"
#include "runtime/xms.h"
#include "sdl/sdl_machine.h"
#include "shell/title_view.h"
#include "support/reader_fixture.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace zemrak {
namespace {

// A view that counts its passes, redraws on each when asked, and ends after `seconds` of the
// clock `now` (virtual or real).
class WaitingView : public View {
 public:
  WaitingView(bool redraw, double seconds, std::function<double()> now)
      : redraw_(redraw), end_(now() + seconds), now_(std::move(now)) {}
  void HandleEvent(Event& event) override {
    ++passes;
    if (redraw_) MarkScreenChanged();
    if (now_() >= end_) SetCommand(event, CmClose);
  }
  long passes = 0;

 private:
  bool redraw_;
  double end_;
  std::function<double()> now_;
};

struct Figures {
  double cpu_seconds = 0;
  double cpu_share = 0;
  double passes_per_second = 0;
};

// Runs the view inside a started application and measures it against the given clock.
Figures Measure(bool redraw, double seconds, const std::function<double()>& now) {
  Application application;
  application.Init();
  WaitingView view(redraw, seconds, now);
  const double cpu_start = bench::ProcessCpuSeconds();
  const double start = now();
  view.Execute();
  const double elapsed = now() - start;
  const double cpu = bench::ProcessCpuSeconds() - cpu_start;
  application.Done();
  return {cpu, cpu / elapsed, view.passes / elapsed};
}

void PrintFigures(const char* machine, const Figures& waiting, const Figures& redrawing) {
  std::printf(
      "application %-8s waiting 10 s for input: %.3f%% of one core, %.1f ms of CPU  "
      "(goal < 2%%)\n",
      machine, 100 * waiting.cpu_share, 1e3 * waiting.cpu_seconds);
  std::printf("application %-8s loop that redraws on every pass: %.1f passes a second\n", machine,
              redrawing.passes_per_second);
}

void MeasureHeadless() {
  test_support::ReaderFixture fixture;
  HeadlessMachine& machine = fixture.Machine();
  const auto virtual_now = [&machine] { return machine.NowUs() / 1e6; };
  const double wall_start = bench::WallSeconds();
  const Figures waiting = Measure(false, 10, virtual_now);
  const double wall = bench::WallSeconds() - wall_start;
  const Figures redrawing = Measure(true, 2, virtual_now);
  std::printf(
      "application headless waiting 10 virtual s for input: %.1f ms of CPU in %.1f ms of real "
      "time\n",
      1e3 * waiting.cpu_seconds, 1e3 * wall);
  std::printf(
      "application headless loop that redraws on every pass: %.1f passes a virtual second\n",
      redrawing.passes_per_second);
}

void MeasureDesktop() {
  const auto xvfb = test_support::FindXvfb();
  test_support::VirtualDisplay display;
  if (!xvfb || !display.Start(*xvfb)) {
    std::printf("application desktop: skipped, Xvfb is not available\n");
    return;
  }
  test_support::TempDir dir;
  dir.Write(kDataFileName, test_support::SharedPicturesDataFile().Build());
  XmsDriver xms;
  InstallMachine(CreateDesktopMachine());
  const Figures waiting = Measure(false, 10, bench::WallSeconds);
  const Figures redrawing = Measure(true, 2, bench::WallSeconds);
  InstallMachine(nullptr);
  PrintFigures("desktop", waiting, redrawing);
}

const bool kRegistered = bench::AddSummary("application", [] {
  MeasureHeadless();
  MeasureDesktop();
});

}  // namespace
}  // namespace zemrak
