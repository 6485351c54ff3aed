// Drawing speed against its plain peers: PutImage of a full-screen image against memcpy of the
// same 614,400 bytes (cursor box off the image), ConvertPicture of a 640 x 480 picture with its
// Arena bands against a bare 256-entry table lookup over the same 307,200 pixels, and DrawText of
// an 80-character line.
//
// After the runs the program prints plain lines of ratios:
//   display PutImage/memcpy: N.NNx     (goal <= 1.5)
//   display ConvertPicture/table lookup: N.NNx     (goal <= 1.3)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "display/cursor.h"
#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "display/text.h"
#include "headless/headless_machine.h"
#include "runtime/xms.h"
#include "storage/arena.h"
#include "storage/picture_buffer.h"

namespace zemrak {
namespace {

constexpr int kPixels = 640 * 480;
constexpr std::int32_t kSourceAt = 1'000'000;  // far enough above the destination not to overlap

// Nanoseconds per iteration of each benchmark's last run.
struct Timings {
  double put_image = 0, memcpy = 0, convert_picture = 0, table_lookup = 0, draw_text = 0;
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

void BM_ConvertPicture(benchmark::State& state) {
  SetUpMachine();
  const std::vector<std::uint8_t> bytes = IndexedPictureBytes();
  Arena().Seek(kSourceAt);
  for (std::size_t done = 0; done < bytes.size(); done += 0x8000) {
    Arena().Write(
        std::span(bytes).subspan(done, std::min<std::size_t>(0x8000, bytes.size() - done)));
  }
  TimedLoop(state, TheTimings().convert_picture, [&] {
    ConvertPicture(kSourceAt, 0);
    benchmark::ClobberMemory();
  });
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_TableLookup(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = IndexedPictureBytes();
  std::vector<Pixel> out(kPixels);
  Pixel table[256];
  for (int k = 0; k < 256; ++k) table[k] = static_cast<Pixel>(k * 129);
  const std::uint8_t* indices = bytes.data() + 4;
  TimedLoop(state, TheTimings().table_lookup, [&] {
    for (int i = 0; i < kPixels; ++i) out[i] = table[indices[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
  state.SetItemsProcessed(state.iterations() * kPixels);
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
  if (t.convert_picture > 0 && t.table_lookup > 0) {
    std::printf(
        "display ConvertPicture 640x480 / table lookup 307200 pixels: %.2fx  "
        "(ConvertPicture %.0f us, lookup %.0f us; goal <= 1.3)\n",
        t.convert_picture / t.table_lookup, t.convert_picture / 1e3, t.table_lookup / 1e3);
  }
  if (t.draw_text > 0) {
    std::printf("display DrawText of 80 characters: %.2f us (%.1f ns a glyph)\n", t.draw_text / 1e3,
                t.draw_text / 80);
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("display/PutImage/640x480", BM_PutImage)->MinTime(0.3);
  benchmark::RegisterBenchmark("display/memcpy/614400", BM_Memcpy)->MinTime(0.3);
  benchmark::RegisterBenchmark("display/ConvertPicture/640x480", BM_ConvertPicture)->MinTime(0.3);
  benchmark::RegisterBenchmark("display/TableLookup/307200", BM_TableLookup)->MinTime(0.3);
  benchmark::RegisterBenchmark("display/DrawText/80", BM_DrawText)->MinTime(0.3);
  return bench::AddSummary(PrintRatios);
}();

}  // namespace
}  // namespace zemrak
