// The sound system's rendering cost: seconds of the sample issue's music rendered per second of
// one core, at the default settings (48,000 Hz stereo, cubic filter) and at the costliest filter
// (sinc), in the output's 1,024-frame buffers. Goal: above 200 times real time, so the music costs
// below 0.5% of a core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench_main.h"
#include "music/module_player.h"

namespace zemrak {
namespace {

// Times module rendering in two ways over one table of settings: as registered benchmarks that
// each render about a second per iteration, and as a summary that renders a minute per setting and
// prints the ratio to real time. Both load a fresh player, configure it and then render into one
// reused buffer, so loading stays outside the timed part.
constexpr int kBufferFrames = 1024;

std::vector<std::uint8_t> SampleModule() {
  std::ifstream in(std::filesystem::path(ZEMRAK_SAMPLE_ISSUE_DIR) / "zemrak6.s3m",
                   std::ios::binary);
  // A file that cannot be opened yields an empty vector, which the summary tests for.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Setting {
  const char* name;
  SoundSettings settings;
};

std::vector<Setting> Settings() {
  SoundSettings sinc;
  sinc.filter = SoundFilter::Sinc;
  SoundSettings mono;
  mono.stereo = false;
  mono.rate = 22050;
  return {{"default", SoundSettings{}}, {"sinc", sinc}, {"mono 22050 Hz", mono}};
}

// Seconds of music per CPU second for `seconds` of music.
double Speed(const std::vector<std::uint8_t>& module_bytes, const SoundSettings& settings,
             double seconds) {
  std::string error;
  auto player = ModulePlayer::Load(module_bytes, error);
  if (!player) return 0;
  player->Configure(settings);
  const int channels = settings.stereo ? 2 : 1;
  std::vector<std::int16_t> buffer(std::size_t(kBufferFrames) * channels);
  // The division is cut to whole buffers: 60 s at 48,000 Hz is 2812.5, so 2812 are rendered.
  const auto buffers = static_cast<long>(seconds * settings.rate / kBufferFrames);
  const double start = bench::ThreadCpuSeconds();
  for (long i = 0; i < buffers; ++i) {
    player->Render(buffer.data(), kBufferFrames, channels, settings.rate);
    benchmark::DoNotOptimize(buffer.data());
  }
  const double cpu = bench::ThreadCpuSeconds() - start;
  // Uses the frames really rendered, not `seconds`, so the cut above does not skew the ratio. Zero
  // stands for a failed load or no measurable time.
  return cpu > 0 ? double(buffers) * kBufferFrames / settings.rate / cpu : 0;
}

const bool kRegistered = [] {
  for (const Setting& s : Settings()) {
    benchmark::RegisterBenchmark(
        (std::string("music/render one second/") + s.name).c_str(),
        [settings = s.settings](benchmark::State& state) {
          // Read on first use, then shared by the benchmarks of all settings.
          static const std::vector<std::uint8_t> bytes = SampleModule();
          std::string error;
          auto player = ModulePlayer::Load(bytes, error);
          if (!player) {
            state.SkipWithError(("the sample module: " + error).c_str());
            return;
          }
          player->Configure(settings);
          const int channels = settings.stereo ? 2 : 1;
          std::vector<std::int16_t> buffer(std::size_t(kBufferFrames) * channels);
          for (auto _ : state) {
            // Rounds up to whole buffers: 48,000 frames take 47, or 48,128 frames, slightly over a
            // second.
            for (int done = 0; done < settings.rate; done += kBufferFrames) {
              player->Render(buffer.data(), kBufferFrames, channels, settings.rate);
            }
            benchmark::DoNotOptimize(buffer.data());
          }
        })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
  }
  return bench::AddSummary("music", [] {
    const std::vector<std::uint8_t> bytes = SampleModule();
    if (bytes.empty()) {
      std::printf("music: skipped, the sample issue's module is not built\n");
      return;
    }
    for (const Setting& s : Settings()) {
      const double speed = Speed(bytes, s.settings, 60);
      // A speed of 400 prints as 0.250% of a core and 2.0 times the goal.
      std::printf(
          "music %-14s %7.0fx real time, %.3f%% of one core  (goal > 200x: %.1f times the "
          "goal)\n",
          s.name, speed, speed > 0 ? 100.0 / speed : 0.0, speed / 200);
    }
  });
}();

}  // namespace
}  // namespace zemrak
