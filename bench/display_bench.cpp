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
  auto machine = std::make_unique<HeadlessMachine>();
  machine->OpenScreen();
  InstallMachine(std::move(machine));
  ResetCursor();  // no cursor: its box stays at (10000, 10000), off the image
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

// The peer of ConvertPicture: the bare 256-entry lookup over the same index bytes, its table made
// from the same palette, compiled as a function of its own over pointers that do not alias, so
// that neither the loop around it nor where its buffers lie changes what it costs.
[[gnu::noinline]] void BareLookup(const std::uint8_t* __restrict indices, std::size_t count,
                                  const std::uint8_t* __restrict palette, Pixel* __restrict out) {
  Pixel table[256];
  for (int k = 0; k < 256; ++k) {
    table[k] = PaletteToPixel(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]);
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = table[indices[i]];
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
// that a slow moment of the machine falls on both alike.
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
  constexpr int kWarmUp = 20;
  constexpr int kRounds = 301;
  for (int round = 0; round < kWarmUp + kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    ConvertPicture(kSourceAt, 0);
    benchmark::ClobberMemory();
    const auto converted = std::chrono::steady_clock::now();
    BareLookup(picture.data() + 4, count, picture.data() + 4 + count, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    const auto looked_up = std::chrono::steady_clock::now();
    if (round < kWarmUp) continue;
    convert_ns.push_back(std::chrono::duration<double, std::nano>(converted - start).count());
    lookup_ns.push_back(std::chrono::duration<double, std::nano>(looked_up - converted).count());
  }
  auto median = [](std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  const double convert = median(convert_ns);
  const double lookup = median(lookup_ns);
  std::printf(
      "display ConvertPicture %zux%zu %s / bare table lookup: %.2fx  (medians of %d turns: "
      "ConvertPicture %.0f us, lookup %.0f us; goal <= 1.3)\n",
      width, height, name, convert / lookup, kRounds, convert / 1e3, lookup / 1e3);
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
  return bench::AddSummary(PrintRatios);
}();

}  // namespace
}  // namespace zemrak
