// The article views' speed: one whole page Draw of the full-screen article view and of the
// information panel, on the bundled sample issue (its editorial, with pictures and links) and on
// a synthetic page full of text and pictures, each against a memcpy of one screen's 614,400
// bytes (goal: within 5 times); and, in a real window under Xvfb, the time from a PgDn or PgUp
// key press to the changed page presented (goal: below one display refresh, 16 ms), once with
// each press after the page has rested and once with presses 15 to 30 ms apart, as a held key
// repeats (goal: the worst below 8 ms: a key is handled at the next pass, whatever pace the
// redraws keep).
//
// After the runs the program prints plain lines:
//   articles page Draw (sample, full screen)/memcpy: N.NNx   (goal <= 5)
//   articles key press to presented page (desktop): median N.N ms, worst N.N ms (goal < 16 ms)
//   articles key presses 15-30 ms apart to presented page (desktop): median N.N ms, worst N.N ms
//     (goal: worst < 8 ms)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "articles/article_fixture.h"
#include "articles/article_view.h"
#include "articles/info_view.h"
#include "bench_main.h"
#include "codec/implode.h"
#include "display/keyboard.h"
#include "framework/application.h"
#include "runtime/xms.h"
#include "sdl/sdl_machine.h"
#include "support/sdl/desktop_input.h"
#include "support/reader_fixture.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The article of the sample that shows the most: its editorial, with pictures and links.
constexpr std::uint16_t kSampleArticle = 2;

std::vector<std::uint8_t> SampleDataFile() {
  return ReadFileBytes(fs::path(ZEMRAK_SAMPLE_ISSUE_DIR) / kDataFileName);
}

// Every row full of text, a picture in every band and a link on every fourth line.
std::vector<std::uint8_t> SyntheticArticle() {
  StoredArticle article;
  article.Header.Title = "synthetic";
  article.Header.LineCount = 60;
  std::string text;
  for (int i = 0; i < 60; ++i) {
    text +=
        "@X1E" + std::string(10, 'A' + i % 26) + "@X07" + std::string(70, 'a' + i % 26) + "\r\n";
  }
  article.Text.assign(text.begin(), text.end());
  for (int k = 0; k < 8; ++k) {
    const auto y = static_cast<std::int16_t>(k * 120);
    article.Items.push_back(
        PictureItem({static_cast<std::int16_t>(400), y, 576, static_cast<std::int16_t>(y + 112)}));
    article.Pictures.push_back(PatternedPicture(176, 112));
    article.Items.push_back(
        LinkItem({0, static_cast<std::int16_t>(y + 64), 80, static_cast<std::int16_t>(y + 79)},
                 "a link text", 1));
    article.Pictures.push_back(std::nullopt);
  }
  return article.Serialize();
}

// A started application on the headless machine with one data file.
class HeadlessReader {
 public:
  explicit HeadlessReader(const std::vector<std::uint8_t>& data_file) {
    fixture_.Dir().Write(kDataFileName, data_file);
    fixture_.Machine().SetMousePresent(false);
    application_.Init();
  }
  ~HeadlessReader() { application_.Done(); }

 private:
  ReaderFixture fixture_;
  Application application_;
};

void BM_Memcpy614400(benchmark::State& state) {
  std::vector<std::uint8_t> from(614400, 7), to(614400);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy614400);

void DrawFullScreen(benchmark::State& state, const std::vector<std::uint8_t>& data_file,
                    std::uint16_t article) {
  HeadlessReader reader(data_file);
  ArticleView view;
  view.Init(kDataFileName, article, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  for (auto _ : state) view.Draw();
  view.Done();
}

void BM_PageDrawSampleFullScreen(benchmark::State& state) {
  DrawFullScreen(state, SampleDataFile(), kSampleArticle);
}
BENCHMARK(BM_PageDrawSampleFullScreen);

void BM_PageDrawSyntheticFullScreen(benchmark::State& state) {
  IssueContents contents{{SyntheticArticle()}, {}, 1};
  DrawFullScreen(state, ArticlesDataFile(contents).Build(), 1);
}
BENCHMARK(BM_PageDrawSyntheticFullScreen);

void BM_PageDrawSamplePanel(benchmark::State& state) {
  HeadlessReader reader(SampleDataFile());
  InfoView view;
  view.Init();
  for (auto _ : state) view.Draw();
  view.Done();
}
BENCHMARK(BM_PageDrawSamplePanel);

// An article view that presses PgDn and PgUp in turn through the desktop's event queue, each
// after the page has rested, and measures how long after the press the changed page was
// presented in the window.
class TimedArticle : public ArticleView {
 public:
  explicit TimedArticle(SdlMachine& machine) : machine_(machine) {}
  void HandleEvent(Event& event) override {
    const SdlMachine::Diagnostics seen = machine_.Diagnose();
    const std::uint64_t now = seen.now_us;
    if (waiting_ && seen.presented_generation >= drawn_generation_) {
      latencies_ms.push_back((seen.last_present_us - pressed_us_) / 1000.0);
      waiting_ = false;
      rested_since_us_ = now;
    }
    if (!waiting_ && !pressed_ && now - rested_since_us_ >= 150000) {
      if (latencies_ms.size() >= kPresses) {
        SetCommand(event, CmClose);
        return;
      }
      constexpr std::uint16_t kPageDown = 78, kPageUp = 75;  // USB usages
      pressed_us_ = machine_.Diagnose().now_us;
      PushDesktopKeyDown(latencies_ms.size() % 2 == 0 ? kPageDown : kPageUp);
      pressed_ = true;
    }
    const std::int16_t top = TopLine;
    ArticleView::HandleEvent(event);
    if (pressed_ && TopLine != top) {
      drawn_ms.push_back((machine_.Diagnose().now_us - pressed_us_) / 1000.0);
      drawn_generation_ = machine_.ScreenGeneration();
      pressed_ = false;
      waiting_ = true;
    }
  }

  static constexpr std::size_t kPresses = 40;
  std::vector<double> latencies_ms;
  std::vector<double> drawn_ms;  // from the press to the page drawn into the screen

 private:
  SdlMachine& machine_;
  bool pressed_ = false, waiting_ = false;
  std::uint64_t pressed_us_ = 0, rested_since_us_ = 0, drawn_generation_ = 0;
};

// Opens the sample's longest article (so that every PgDn and PgUp changes the page) full screen
// as a View of type V on the desktop machine under Xvfb, runs it to its end and hands it to
// `read` before it is released; false, with the line said, when there is no Xvfb.
template <typename V, typename Read>
bool RunLongestArticleInWindow(const char* what, Read&& read) {
  const auto xvfb = FindXvfb();
  VirtualDisplay display;
  if (!xvfb || !display.Start(*xvfb)) {
    std::printf("%s (desktop): skipped, no Xvfb\n", what);
    return false;
  }
  TempDir dir;
  dir.Write(kDataFileName, SampleDataFile());
  XmsDriver xms;
  InstallMachine(CreateDesktopMachine());
  auto* machine = dynamic_cast<SdlMachine*>(&TheMachine());
  {
    Application application;
    application.Init();
    V view(*machine);
    view.Init(kDataFileName, 5, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
              ArticlePlace::FullScreen);
    view.Execute();
    read(view);
    application.Done();
  }
  InstallMachine(nullptr);
  return true;
}

void MeasureKeyToPresent() {
  std::vector<double> latencies, drawn;
  const bool ran = RunLongestArticleInWindow<TimedArticle>(
      "articles key press to presented page", [&](const TimedArticle& view) {
        latencies = view.latencies_ms;
        drawn = view.drawn_ms;
      });
  if (!ran) return;
  if (latencies.empty()) {
    std::printf("articles key press to presented page (desktop): no presses measured\n");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  std::sort(drawn.begin(), drawn.end());
  std::printf(
      "articles key press to presented page (desktop, Xvfb): median %.1f ms, worst %.1f ms over "
      "%zu presses (goal < 16 ms); drawn into the screen after a median %.1f ms\n",
      latencies[latencies.size() / 2], latencies.back(), latencies.size(),
      drawn.empty() ? 0.0 : drawn[drawn.size() / 2]);
}

// An article view that a second thread sends PgDn presses 15 to 30 ms apart, through the
// desktop's event queue; the view turns each into PgDn or PgUp (going back once the article's end
// is reached) and measures how long after each press the page it changed was presented.
class HeldKeyArticle : public ArticleView {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr std::size_t kPresses = 80;

  explicit HeldKeyArticle(SdlMachine& machine) : machine_(machine) {}
  ~HeldKeyArticle() override {
    if (presser_.joinable()) presser_.join();
  }

  void HandleEvent(Event& event) override {
    const SdlMachine::Diagnostics seen = machine_.Diagnose();
    if (opened_us_ == 0) opened_us_ = seen.now_us;
    // The presses begin once the first page is in the window and has rested.
    if (!started_ && seen.presented_generation >= machine_.ScreenGeneration() &&
        seen.now_us - opened_us_ >= 300'000) {
      // The machine's clock against the steady clock the pressing thread reads.
      started_ = true;
      steady_origin_ = Steady::now();
      machine_origin_us_ = seen.now_us;
      presser_ = std::thread([this] { Press(); });
    }
    while (!waiting_.empty() && seen.presented_generation >= waiting_.front().generation) {
      latencies_ms.push_back((double(seen.last_present_us) - PressUs(waiting_.front().press)) /
                             1000.0);
      waiting_.pop_front();
    }
    if (HasKind(event, EvKey) && event.KeyCode == kKeyPgDn && keys_seen_ < kPresses) {
      const std::size_t press = keys_seen_++;
      event.KeyCode = down_ ? kKeyPgDn : kKeyPgUp;
      const std::int16_t top = TopLine;
      ArticleView::HandleEvent(event);
      if (TopLine != top) {
        waiting_.push_back({press, machine_.ScreenGeneration()});
      } else {
        down_ = !down_;  // an end of the article: this press changed nothing
      }
      return;
    }
    ArticleView::HandleEvent(event);
    if (keys_seen_ >= kPresses && waiting_.empty()) SetCommand(event, CmClose);
    // However the presses went, the view closes in the end.
    if (seen.now_us - opened_us_ > 20'000'000) SetCommand(event, CmClose);
  }

  std::vector<double> latencies_ms;

 private:
  struct Waiting {
    std::size_t press;
    std::uint64_t generation;
  };

  // The pressing thread: a press every 15 to 30 ms, each time noted before the press is queued.
  void Press() {
    constexpr std::uint16_t kPageDownUsage = 78;
    for (std::size_t i = 0; i < kPresses; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(15 + (7 * i) % 16));
      pressed_at_[i].store(Steady::now().time_since_epoch().count(), std::memory_order_release);
      PushDesktopKeyDown(kPageDownUsage);
    }
  }
  // When press i was made, on the machine's clock.
  double PressUs(std::size_t i) const {
    const Steady::duration since =
        Steady::duration(pressed_at_[i].load(std::memory_order_acquire)) -
        steady_origin_.time_since_epoch();
    return double(machine_origin_us_) +
           double(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
  }

  SdlMachine& machine_;
  bool started_ = false;
  std::uint64_t opened_us_ = 0;
  bool down_ = true;
  std::size_t keys_seen_ = 0;
  std::deque<Waiting> waiting_;
  Steady::time_point steady_origin_;
  std::uint64_t machine_origin_us_ = 0;
  std::array<std::atomic<Steady::rep>, kPresses> pressed_at_{};
  std::thread presser_;
};

void MeasureHeldKeyToPresent() {
  std::vector<double> latencies;
  const bool ran = RunLongestArticleInWindow<HeldKeyArticle>(
      "articles key presses 15-30 ms apart",
      [&](const HeldKeyArticle& view) { latencies = view.latencies_ms; });
  if (!ran) return;
  if (latencies.empty()) {
    std::printf("articles key presses 15-30 ms apart (desktop): no presses measured\n");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf(
      "articles key presses 15-30 ms apart to presented page (desktop, Xvfb): median %.1f ms, "
      "worst %.1f ms over %zu presses that changed the page (goal: worst < 8 ms)\n",
      latencies[latencies.size() / 2], latencies.back(), latencies.size());
}

const bool kRegistered = bench::AddSummary("articles", [] {
  const double memcpy_s = bench::RealTimeSeconds("BM_Memcpy614400");
  for (const auto& [name, label] :
       {std::pair{"BM_PageDrawSampleFullScreen", "sample, full screen"},
        std::pair{"BM_PageDrawSyntheticFullScreen", "synthetic, full screen"},
        std::pair{"BM_PageDrawSamplePanel", "sample, information panel"}}) {
    const double draw_s = bench::RealTimeSeconds(name);
    if (memcpy_s > 0 && draw_s > 0) {
      std::printf("articles page Draw (%s)/memcpy of 614,400 bytes: %.2fx  (goal <= 5)\n", label,
                  draw_s / memcpy_s);
    }
  }
  MeasureKeyToPresent();
  MeasureHeldKeyToPresent();
});

}  // namespace
}  // namespace zemrak
