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
  static std::string ShotName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "zemrak-shot-%04d.png", n);
    return name;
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
  // F12, then the screenshot it wrote; nothing when none came within the time.
  std::optional<PngPixels> Shot() {
    const fs::path path = dir_ / ShotName(shots_++);
    Xdo({"key", "F12"});
    for (int waited_ms = 0; waited_ms < kPatienceMs; waited_ms += 50) {
      // The file appears before it is written whole: wait until it reads as a picture.
      if (fs::exists(path)) {
        if (auto png = ReadPixelsPng(path)) return png;
      }
      Pause(50);
    }
    return std::nullopt;
  }
  // Screenshots until one shows what `shows` looks for, or the time is up (the last one taken).
  // A loaded machine may take a while to act on the keys before it, and F12 may even be served
  // before them; waiting for the screen, not for a fixed time, keeps the walk independent of the
  // machine's speed.
  std::optional<PngPixels> ShotShowing(const std::function<bool(const PngPixels&)>& shows) {
    std::optional<PngPixels> png;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    do {
      png = Shot();
      if (png && shows(*png)) break;
      Pause(200);
    } while (std::chrono::steady_clock::now() < deadline);
    return png;
  }

  static constexpr int kPatienceMs = 30000;

 private:
  fs::path dir_;
  std::string window_;
  int scale_ = 1, left_ = 0, top_ = 0, shots_ = 0;
};

std::uint16_t At(const PngPixels& png, int x, int y) {
  if (png.width != 640 || png.height != 480) return 0xFFFF;
  return png.pixels[static_cast<std::size_t>(y) * 640 + x];
}
std::uint16_t At(const std::optional<PngPixels>& png, int x, int y) {
  return png ? At(*png, x, y) : 0xFFFF;
}

TEST(IssueWindow, TheSampleWalkedWithRealKeysAndPointer) {
  const auto xvfb = FindXvfb();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  if (!fs::exists(kXdotool)) GTEST_SKIP() << "xdotool is not installed";
  const BuiltSample& sample = TheBuiltSample();
  ASSERT_EQ(sample.error, "");
  const IndexedPictureRecord background = sample.Picture(sample.header.BackgroundPicture);
  const IndexedPictureRecord info_picture = sample.Picture(sample.header.InfoPicture);
  const auto colour_of = [](const IndexedPictureRecord& picture, int x, int y) {
    const std::uint8_t i = picture.At(x, y);
    return static_cast<std::uint16_t>(((picture.Palette[3 * i] >> 3) << 10) |
                                      ((picture.Palette[3 * i + 1] >> 3) << 5) |
                                      (picture.Palette[3 * i + 2] >> 3));
  };
  const auto cover_at = [&](int x, int y) { return colour_of(background, x, y); };
  // The panel shows its picture's columns from 2 on at the screen's left edge.
  const auto panel_at = [&](int x, int y) { return colour_of(info_picture, x + 2, y); };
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
  const auto screen_at = [](int x, int y, std::uint16_t pixel) {
    return [=](const PngPixels& png) { return At(png, x, y) == pixel; };
  };
  const auto screen_not_at = [](int x, int y, std::uint16_t pixel) {
    return [=](const PngPixels& png) { return At(png, x, y) != pixel; };
  };
  const auto both = [](auto a, auto b) {
    return [=](const PngPixels& png) { return a(png) && b(png); };
  };

  ASSERT_TRUE(walk.Keys({"space"}));  // past the title
  const auto cover = walk.ShotShowing(
      both(screen_at(600, 40, cover_at(600, 40)), screen_not_at(300, 170, cover_at(300, 170))));
  EXPECT_EQ(At(cover, 600, 40), cover_at(600, 40)) << "the cover";
  EXPECT_NE(At(cover, 300, 170), cover_at(300, 170)) << "entry 0's highlight";

  ASSERT_TRUE(walk.Keys({"Return"}));  // Редакция
  const auto list = walk.ShotShowing(
      both(screen_at(132, 150, kPanelLightEdge), screen_at(600, 40, cover_at(600, 40))));
  EXPECT_EQ(At(list, 132, 150), kPanelLightEdge) << "the panel";
  EXPECT_EQ(At(list, 600, 40), cover_at(600, 40)) << "the cover beside the panel";

  ASSERT_TRUE(walk.Keys({"Down", "Return"}));  // От редакции
  const auto article = walk.ShotShowing(
      both(screen_not_at(132, 150, kPanelLightEdge), screen_not_at(600, 40, cover_at(600, 40))));
  EXPECT_NE(At(article, 132, 150), kPanelLightEdge) << "the article over the list";
  EXPECT_NE(At(article, 600, 40), cover_at(600, 40)) << "the article over the cover";
  ASSERT_TRUE(walk.Keys({"Escape"}));
  EXPECT_EQ(At(walk.ShotShowing(screen_at(132, 150, kPanelLightEdge)), 132, 150), kPanelLightEdge)
      << "the list back";

  ASSERT_TRUE(walk.Keys({"Escape", "Down", "Return", "Down", "Down", "Down", "Down", "Return"}));
  const auto chart = walk.ShotShowing(screen_not_at(132, 150, kPanelLightEdge));
  EXPECT_NE(At(chart, 132, 150), kPanelLightEdge) << "the chart";
  ASSERT_TRUE(walk.Keys({"Escape", "Escape", "F1"}));
  // The keys wait while the chart's bars grow and are then taken one a pass, so the screen is
  // looked at for the panel itself, not for anything other than the cover: a click must not come
  // while the panel is still to open.
  const auto info = walk.ShotShowing(screen_at(100, 470, panel_at(100, 470)));
  EXPECT_EQ(At(info, 100, 470), panel_at(100, 470)) << "the information panel";
  ASSERT_TRUE(walk.Keys({"Escape"}));
  const auto back = walk.ShotShowing(
      both(screen_at(100, 250, cover_at(100, 250)), screen_at(600, 40, cover_at(600, 40))));
  EXPECT_EQ(At(back, 100, 250), cover_at(100, 250)) << "the cover after the panel";
  EXPECT_EQ(At(back, 600, 40), cover_at(600, 40));

  // The exit item: the pointer on it, a left click.
  ASSERT_TRUE(walk.PointerAt(60, 400));
  WindowWalk::Pause(1000);
  ASSERT_TRUE(walk.Xdo({"click", "1"}));
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string epilogue;
  for (const std::string& line : BannerLines()) epilogue += Cp866ToUtf8(line) + "\n";
  for (const std::string& line : CreditLines()) epilogue += Cp866ToUtf8(line) + "\n";
  // Each screenshot said where it went, before the epilogue.
  std::string said, rest = r.out;
  const std::string kSaved = "zemrak: the screen was saved as " + (dir.Path() / "").string();
  while (rest.rfind(kSaved, 0) == 0) {
    said += rest.substr(0, rest.find('\n') + 1);
    rest.erase(0, rest.find('\n') + 1);
  }
  EXPECT_NE(said.find(kSaved + "zemrak-shot-0000.png\n"), std::string::npos) << r.out;
  EXPECT_EQ(rest, epilogue + "\n");
}

}  // namespace
}  // namespace zemrak
