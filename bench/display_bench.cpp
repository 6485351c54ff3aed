// Drawing speed against its plain peers: PutImage of a full-screen image against memcpy of the
// same 614,400 bytes (cursor box off the image), ConvertPicture of a 640 x 480 picture (the sample
// issue's title as stored, and a synthetic one) with its Arena bands against a bare 256-entry
// table lookup over the same pixels, and DrawText of an 80-character line.
//
// After the runs the program prints plain lines of ratios:
//   display PutImage/memcpy: N.NNx     (goal <= 1.5)
//   display ConvertPicture/table lookup: N.NNx     (goal <= 1.3)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "display/cursor.h"
#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "display/text.h"
#include "headless/headless_machine.h"
#include "issue_build/issue_file.h"
#include "support/installed_machine.h"
#include "runtime/xms.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

constexpr int kPixels = 640 * 480;
constexpr std::int32_t kSourceAt = 1'000'000;  // far enough above the destination not to overlap

// Nanoseconds per iteration of each benchmark's last run.
struct Timings {
  double put_image = 0, memcpy = 0, draw_text = 0;
};
Timings& TheTimings() {
  static Timings timings;
  return timings;
}

// Times the state's loop by the wall clock, for the ratios printed at the end.
template <typename Body>
void TimedLoop(benchmark::State& state, double& ns_per_iteration, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (state.iterations() > 0) {
    ns_per_iteration = std::chrono::duration<double, std::nano>(elapsed).count() /
                       static_cast<double>(state.iterations());
  }
}

void SetUpMachine() {
  if (HasMachine()) return;
  // For the rest of the run; no cursor: its box stays at (10000, 10000), off the image.
  static test_support::InstalledMachine installed(test_support::InstalledMachine::Screen::Open);
  Arena().Init(kArenaKb);
}

ImageBlock FullScreenImage() {
  ImageBlock image(640, 480);
  for (int i = 0; i < kPixels; ++i) image.Pixels()[i] = static_cast<Pixel>(i * 2654435761u >> 17);
  return image;
}

void BM_PutImage(benchmark::State& state) {
  SetUpMachine();
  const ImageBlock image = FullScreenImage();
  TimedLoop(state, TheTimings().put_image, [&] {
    PutImage(0, 0, image);
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(state.iterations() * kPixels * 2);
}

void BM_Memcpy(benchmark::State& state) {
  SetUpMachine();
  const ImageBlock image = FullScreenImage();
  Pixel* screen = TheMachine().ScreenPixels();
  TimedLoop(state, TheTimings().memcpy, [&] {
    std::memcpy(screen, image.Pixels(), kPixels * 2);
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(state.iterations() * kPixels * 2);
}

std::vector<std::uint8_t> IndexedPictureBytes() {
  std::vector<std::uint8_t> bytes = {640 & 0xFF, 640 >> 8, 480 & 0xFF, 480 >> 8};
  for (int i = 0; i < kPixels; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37 >> 3));
  for (int i = 0; i < 768; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  return bytes;
}

#if defined(__GNUC__) && !defined(__clang__)
#define ZEMRAK_ALIGN_LOOPS __attribute__((optimize("align-loops=64")))
#else
#define ZEMRAK_ALIGN_LOOPS
#endif

// The peer of ConvertPicture: the bare 256-entry lookup over the same index bytes, its table made
// from the same palette, in one run over all pixels. Its loop is a function of its own over
// pointers that do not alias, started on a 64-byte boundary as ConvertPicture's own loop is, so
// that neither the code around it, where the linker puts it nor where its buffers lie changes
// what it costs.
ZEMRAK_ALIGN_LOOPS [[gnu::noinline]] void LookUp(const std::uint8_t* __restrict indices,
                                                 std::size_t count, const Pixel* __restrict table,
                                                 Pixel* __restrict out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = table[indices[i]];
}

void BareLookup(const std::uint8_t* indices, std::size_t count, const std::uint8_t* palette,
                Pixel* out) {
  Pixel table[256];
  for (int k = 0; k < 256; ++k) {
    table[k] = PaletteToPixel(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]);
  }
  LookUp(indices, count, table, out);
}

// The sample issue's title picture as the reader stores it, or nothing when the build made no
// sample.
std::vector<std::uint8_t> SampleTitlePicture() {
  const auto path = std::filesystem::path(ZEMRAK_SAMPLE_ISSUE_DIR) / kDataFileName;
  if (!std::filesystem::exists(path)) return {};
  const std::vector<std::uint8_t> file = test_support::ReadFileBytes(path);
  const auto issue = IssueFile::Open(file);
  if (!issue) return {};
  DecodedResource title = issue->ResourceAt(issue->Header().TitlePicture);
  return title.Ok() ? std::move(title.Bytes) : std::vector<std::uint8_t>{};
}

// ConvertPicture from the Arena into the Arena against the bare lookup from memory into memory,
// on one stored picture: the two run by turns, many times, and each side's median counts, so
// that a slow moment of the machine falls on both alike. Which of the two goes first alternates
// from turn to turn, so that neither always finds the caches as the other left them.
void MeasureConvertPicture(const char* name, const std::vector<std::uint8_t>& picture) {
  SetUpMachine();
  const std::size_t width = picture[0] | picture[1] << 8;
  const std::size_t height = picture[2] | picture[3] << 8;
  const std::size_t count = width * height;
  Arena().Seek(kSourceAt);
  for (std::size_t done = 0; done < picture.size(); done += 0x8000) {
    Arena().Write(
        std::span(picture).subspan(done, std::min<std::size_t>(0x8000, picture.size() - done)));
  }
  std::vector<Pixel> out(count);
  std::vector<double> convert_ns;
  std::vector<double> lookup_ns;
  const auto timed = [](auto&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
  };
  const auto convert = [&] { ConvertPicture(kSourceAt, 0); };
  const auto lookup = [&] {
    BareLookup(picture.data() + 4, count, picture.data() + 4 + count, out.data());
    benchmark::DoNotOptimize(out.data());
  };
  constexpr int kWarmUp = 20;
  constexpr int kRounds = 301;
  for (int round = 0; round < kWarmUp + kRounds; ++round) {
    double convert_time = 0, lookup_time = 0;
    if (round % 2 == 0) {
      convert_time = timed(convert);
      lookup_time = timed(lookup);
    } else {
      lookup_time = timed(lookup);
      convert_time = timed(convert);
    }
    if (round < kWarmUp) continue;
    convert_ns.push_back(convert_time);
    lookup_ns.push_back(lookup_time);
  }
  // Each turn's own ratio too: its spread shows how much the machine moved under the two.
  std::vector<double> turn_ratios;
  for (std::size_t i = 0; i < convert_ns.size(); ++i) {
    turn_ratios.push_back(convert_ns[i] / lookup_ns[i]);
  }
  std::sort(convert_ns.begin(), convert_ns.end());
  std::sort(lookup_ns.begin(), lookup_ns.end());
  std::sort(turn_ratios.begin(), turn_ratios.end());
  const auto at = [](const std::vector<double>& sorted, double fraction) {
    return sorted[static_cast<std::size_t>(fraction * double(sorted.size() - 1))];
  };
  const double convert_median = at(convert_ns, 0.5);
  const double lookup_median = at(lookup_ns, 0.5);
  std::printf(
      "display ConvertPicture %zux%zu %s / bare table lookup: %.2fx  (medians of %d turns: "
      "ConvertPicture %.0f us, lookup %.0f us; each turn's ratio %.2f-%.2f from its 10th to 90th "
      "percentile; goal <= 1.3)\n",
      width, height, name, convert_median / lookup_median, kRounds, convert_median / 1e3,
      lookup_median / 1e3, at(turn_ratios, 0.1), at(turn_ratios, 0.9));
}

void BM_DrawText(benchmark::State& state) {
  ImageBlock line(640, 16);
  std::string text;
  for (int i = 0; i < 80; ++i)
    text.push_back(static_cast<char>(i % 2 ? 0xA0 + i % 16 : 'a' + i % 26));
  TimedLoop(state, TheTimings().draw_text, [&] {
    DrawText(0, 0, TextWhiteOnBlue, text, line);
    benchmark::ClobberMemory();
  });
  state.SetItemsProcessed(state.iterations() * 80);
}

void PrintRatios() {
  const Timings& t = TheTimings();
  if (t.put_image > 0 && t.memcpy > 0) {
    std::printf(
        "display PutImage 640x480 / memcpy 614400 bytes: %.2fx  (PutImage %.0f us, "
        "memcpy %.0f us; goal <= 1.5)\n",
        t.put_image / t.memcpy, t.put_image / 1e3, t.memcpy / 1e3);
  }
  if (const std::vector<std::uint8_t> title = SampleTitlePicture(); !title.empty()) {
    MeasureConvertPicture("sample title", title);
  }
  MeasureConvertPicture("synthetic", IndexedPictureBytes());
  if (t.draw_text > 0) {
    std::printf("display DrawText of 80 characters: %.2f us (%.1f ns a glyph)\n", t.draw_text / 1e3,
                t.draw_text / 80);
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("display/PutImage/640x480", BM_PutImage)->MinTime(0.3);
  benchmark::RegisterBenchmark("display/memcpy/614400", BM_Memcpy)->MinTime(0.3);
  benchmark::RegisterBenchmark("display/DrawText/80", BM_DrawText)->MinTime(0.3);
  return bench::AddSummary("display", PrintRatios);
}();

}  // namespace
}  // namespace zemrak
