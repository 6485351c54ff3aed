// The bundled sample read in the real window on a virtual display, with real key and pointer
// events from outside (xdotool): the cover, a list, an article, a chart, the information panel
// and the exit item, each screen checked in the program's own F12 screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "machine/screen_png.h"
#include "navigation/section_view.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "sample/built_sample.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"
#include "support/x11_window.h"

namespace zemrak {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

constexpr char kXdotool[] = "/usr/bin/xdotool";
constexpr char kTitle[] = "Земрак";

class WindowWalk {
 public:
  explicit WindowWalk(const fs::path& dir) : dir_(dir) {}

  bool Xdo(const std::vector<std::string>& arguments) {
    return RunProcess(kXdotool, arguments, dir_).exit_code == 0;
  }
  bool Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"key", "--delay", "150"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    const bool ok = Xdo(arguments);
    Pause(700);
    return ok;
  }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Where screen pixel (x, y) is in the window: the screen is scaled by a whole factor and
  // centred.
  bool FindWindow() {
    const ProcessResult r =
        RunProcess(kXdotool, {"search", "--name", kTitle, "getwindowgeometry", "--shell"}, dir_);
    int w = 0, h = 0;
    for (std::size_t at = 0; at < r.out.size();) {
      const std::size_t end = r.out.find('\n', at);
      const std::string line = r.out.substr(at, end - at);
      if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
      if (line.rfind("WINDOW=", 0) == 0) window_ = line.substr(7);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    scale_ = std::max(1, std::min(w / 640, h / 480));
    left_ = (w - 640 * scale_) / 2;
    top_ = (h - 480 * scale_) / 2;
    return !window_.empty() && w > 0;
  }
  bool PointerAt(int x, int y) {
    return Xdo({"mousemove", "--window", window_, std::to_string(left_ + scale_ * x + scale_ / 2),
                std::to_string(top_ + scale_ * y + scale_ / 2)});
  }
  // Screenshots until one shows what `holds` looks for, for at most 20 s (the reader may be slow
  // under a loaded machine); answers whether one did.
  bool ShowsSoon(const std::function<bool(const std::optional<PngPixels>&)>& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (holds(Shot())) return true;
      Pause(200);
    }
    return false;
  }
  // F12, then the screenshot it wrote.
  std::optional<PngPixels> Shot() {
    char name[32];
    std::snprintf(name, sizeof name, "zemrak-shot-%04d.png", shots_++);
    const fs::path path = dir_ / name;
    Xdo({"key", "F12"});
    for (int i = 0; i < 100 && !fs::exists(path); ++i) Pause(50);
    Pause(100);
    return ReadPixelsPng(path);
  }

 private:
  fs::path dir_;
  std::string window_;
  int scale_ = 1, left_ = 0, top_ = 0, shots_ = 0;
};

std::uint16_t At(const std::optional<PngPixels>& png, int x, int y) {
  if (!png || png->width != 640 || png->height != 480) return 0xFFFF;
  return png->pixels[static_cast<std::size_t>(y) * 640 + x];
}

TEST(IssueWindow, TheSampleWalkedWithRealKeysAndPointer) {
  const auto xvfb = FindXvfb();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  if (!fs::exists(kXdotool)) GTEST_SKIP() << "xdotool is not installed";
  const BuiltSample& sample = TheBuiltSample();
  ASSERT_EQ(sample.error, "");
  const IndexedPictureRecord background = sample.Picture(sample.header.BackgroundPicture);
  const auto cover_at = [&](int x, int y) {
    const std::uint8_t i = background.At(x, y);
    return static_cast<std::uint16_t>(((background.Palette[3 * i] >> 3) << 10) |
                                      ((background.Palette[3 * i + 1] >> 3) << 5) |
                                      (background.Palette[3 * i + 2] >> 3));
  };
  VirtualDisplay display;
  ASSERT_TRUE(display.Start(*xvfb)) << "Xvfb did not start";
  TempDir dir;
  dir.Write("zemrak6.dat", sample.data_file);
  // The system's display libraries keep allocations until the process ends (see the program test).
  StartedProcess reader(ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(),
                        {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(WaitForWindow(kTitle, 20000)) << "no window";
  WindowWalk walk(dir.Path());
  WindowWalk::Pause(500);
  ASSERT_TRUE(walk.FindWindow());
  // The pointer rests in the window, away from every entry, so the keys reach it.
  ASSERT_TRUE(walk.PointerAt(600, 60));
  using Shot = std::optional<PngPixels>;
  ASSERT_TRUE(walk.Keys({"space"}));  // past the title
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 600, 40) == cover_at(600, 40) && At(shot, 300, 170) != cover_at(300, 170);
  })) << "the cover with entry 0 highlighted";

  ASSERT_TRUE(walk.Keys({"Return"}));  // Редакция
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) == kPanelLightEdge && At(shot, 600, 40) == cover_at(600, 40);
  })) << "the list over the cover";

  ASSERT_TRUE(walk.Keys({"Down", "Return"}));  // От редакции
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) != kPanelLightEdge && At(shot, 600, 40) != cover_at(600, 40);
  })) << "the article over the list and the cover";
  ASSERT_TRUE(walk.Keys({"Escape"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) == kPanelLightEdge;
  })) << "the list back";

  ASSERT_TRUE(walk.Keys({"Escape"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) == cover_at(132, 150);
  })) << "the cover back";
  ASSERT_TRUE(walk.Keys({"Down", "Return", "Down", "Down", "Down", "Down", "Return"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) != kPanelLightEdge && At(shot, 600, 40) != cover_at(600, 40);
  })) << "the chart";
  ASSERT_TRUE(walk.Keys({"Escape"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) == kPanelLightEdge;
  })) << "the list after the chart";
  ASSERT_TRUE(walk.Keys({"Escape"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 132, 150) == cover_at(132, 150);
  })) << "the cover after the list";
  ASSERT_TRUE(walk.Keys({"F1"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 100, 470) != cover_at(100, 470) && At(shot, 600, 40) != cover_at(600, 40);
  })) << "the information panel";
  ASSERT_TRUE(walk.Keys({"Escape"}));
  EXPECT_TRUE(walk.ShowsSoon([&](const Shot& shot) {
    return At(shot, 100, 250) == cover_at(100, 250) && At(shot, 600, 40) == cover_at(600, 40);
  })) << "the cover after the panel";

  // The exit item: the pointer on it, a left click.
  ASSERT_TRUE(walk.PointerAt(60, 400));
  WindowWalk::Pause(1000);
  ASSERT_TRUE(walk.Xdo({"click", "1"}));
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string epilogue;
  for (const std::string& line : BannerLines()) epilogue += Cp866ToUtf8(line) + "\n";
  for (const std::string& line : CreditLines()) epilogue += Cp866ToUtf8(line) + "\n";
  EXPECT_EQ(r.out, epilogue + "\n");
}

}  // namespace
}  // namespace zemrak
