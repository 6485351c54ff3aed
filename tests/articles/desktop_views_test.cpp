// The views on the desktop machine, in a real window under Xvfb, on the bundled sample: an
// article paged down by a desktop key press, the information panel and a chart reach the window
// as the screen holds them, and F12 takes its screenshot inside a view. With ZEMRAK_VIEW_SHOTS set
// to a folder, the window's contents are saved there as PNG files to look at.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "articles/article_view.h"
#include "articles/chart_view.h"
#include "articles/info_view.h"
#include "framework/application.h"
#include "machine/screen_png.h"
#include "runtime/xms.h"
#include "sample/built_sample.h"
#include "sdl/sdl_machine.h"
#include "storage/data_file.h"
#include "support/sdl/desktop_input.h"
#include "support/run_in_child.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"
#include "support/watched_view.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kUsbEsc = 0x29, kUsbF12 = 0x45, kUsbPageDown = 0x4E;

using test_support::Watched;

// The window shows the screen scaled by a whole factor, centred: checks every 7th pixel.
void ExpectWindowShowsTheScreen(SdlMachine& machine, const std::string& name) {
  const auto content = machine.ReadWindowContent();
  ASSERT_TRUE(content);
  const int scale = std::min(content->width / 640, content->height / 480);
  ASSERT_GE(scale, 1);
  const int left = (content->width - 640 * scale) / 2, top = (content->height - 480 * scale) / 2;
  const std::uint16_t* screen = machine.ScreenPixels();
  int wrong = 0;
  for (int i = 0; i < 640 * 480 && wrong < 5; i += 7) {
    const int x = i % 640, y = i / 640;
    const std::uint16_t shown =
        content->pixels[std::size_t(top + y * scale) * content->width + left + x * scale];
    if (shown != (screen[i] & 0x7FFF)) {
      ++wrong;
      ADD_FAILURE() << name << ": window pixel for (" << x << ", " << y << ") is " << shown
                    << ", the screen holds " << screen[i];
    }
  }
  if (const char* dir = std::getenv("ZEMRAK_VIEW_SHOTS")) {
    WritePixelsPng(fs::path(dir) / ("window-" + name + ".png"), content->pixels.data(),
                   content->width, content->height);
  }
}

void CheckTheViewsInTheWindow() {
  const test_support::BuiltSample& sample = test_support::TheBuiltSample();
  ASSERT_TRUE(sample.error.empty()) << sample.error;
  test_support::TempDir dir;
  dir.Write(kDataFileName, sample.data_file);
  XmsDriver xms;
  InstallMachine(CreateDesktopMachine());
  auto& machine = dynamic_cast<SdlMachine&>(TheMachine());
  {
    Application application;
    application.Init();

    Watched<ArticleView> article;
    article.Init(kDataFileName, 5, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
                 ArticlePlace::FullScreen);
    int step = 0;
    article.after = [&](auto&, Event&) {
      if (step == 0) {
        PushDesktopKeyDown(kUsbPageDown);
        step = 1;
      } else if (step == 1 && article.TopLine > 0) {
        ExpectWindowShowsTheScreen(machine, "article");
        PushDesktopKeyDown(kUsbF12);
        step = 2;
      } else if (step == 2 && !machine.Diagnose().last_screenshot.empty()) {
        PushDesktopKeyDown(kUsbEsc);
        step = 3;
      }
    };
    article.Execute();
    EXPECT_EQ(article.TopLine, 23);
    EXPECT_EQ(machine.Diagnose().last_screenshot, "zemrak-shot-0000.png");
    const auto shot = ReadPixelsPng(dir.Path() / "zemrak-shot-0000.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 640);

    Watched<InfoView> panel;
    panel.Init();
    panel.after = [&](auto&, Event&) {
      ExpectWindowShowsTheScreen(machine, "panel");
      PushDesktopKeyDown(kUsbEsc);
      panel.after = nullptr;
    };
    panel.Execute();

    Watched<ChartView> chart;
    chart.Init(Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos, 1);
    chart.after = [&](auto&, Event&) {
      ExpectWindowShowsTheScreen(machine, "chart");
      PushDesktopKeyDown(kUsbEsc);
      chart.after = nullptr;
    };
    chart.Execute();
    application.Done();
  }
  InstallMachine(nullptr);
}

// SDL keeps state of its own per process: the window runs in a child.
TEST(DesktopViews, ArticlePanelAndChartReachTheRealWindow) {
  const auto xvfb = test_support::FindXvfb();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  test_support::VirtualDisplay display;
  ASSERT_TRUE(display.Start(*xvfb)) << "Xvfb did not start";
  test_support::RunInChild(CheckTheViewsInTheWindow);
}

}  // namespace
}  // namespace zemrak
