// How soon the reader shows its title screen in a real window, against a minimal SDL2 program
// (bench/sdl/first_frame.cpp) that opens a window, a renderer and a texture and presents one
// frame of the same picture in a window of the same size. Both run under one Xvfb, by turns;
// each start is timed from the fork until the window, read back by another X client, shows the
// title's pixels.
// The watcher also counts the windows each start made and what the window showed before the
// title: black, or something else (unpainted).
//
// Prints:
//   window start to the title: reader N ms, minimal SDL2 program M ms: R.RRx  (goal <= 1.1)
//   window start windows made / frames before the title ...
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_main.h"
#include "display/image_primitives.h"
#include "format/indexed_picture.h"
#include "issue_build/issue_file.h"
#include "storage/data_file.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"
#include "support/x11_window.h"

// After the project's headers: Xlib's macros (Status, None, ...) would change them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::TitleOf;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The sample's title picture as the window shows it: 0xRRGGBB words, each 5-bit channel widened
// to 8 bits.
std::vector<std::uint32_t> TitleFrame() {
  const auto path = fs::path(ZEMRAK_SAMPLE_ISSUE_DIR) / kDataFileName;
  if (!fs::exists(path)) return {};
  const std::vector<std::uint8_t> file = test_support::ReadFileBytes(path);
  const auto issue = IssueFile::Open(file);
  if (!issue) return {};
  const DecodedResource title = issue->ResourceAt(issue->Header().TitlePicture);
  const auto picture = title.Ok() ? IndexedPicture::Parse(title.Bytes) : std::nullopt;
  if (!picture || picture->Width() != kWidth || picture->Height() != kHeight) return {};
  const auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
  std::vector<std::uint32_t> frame;
  const auto palette = picture->Palette();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned k = picture->Row(y)[x];
      const Pixel p = PaletteToPixel(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]);
      frame.push_back((widen((p >> 10) & 0x1F) << 16) | (widen((p >> 5) & 0x1F) << 8) |
                      widen(p & 0x1F));
    }
  }
  return frame;
}

struct Point {
  int x, y;
  std::uint32_t rgb;
};

// Points of the frame to read back: a grid, the coloured ones first, so that neither a black
// window nor an unpainted one passes for the title.
std::vector<Point> Probes(const std::vector<std::uint32_t>& frame) {
  std::vector<Point> coloured, dark;
  for (int y = 20; y < kHeight; y += 55) {
    for (int x = 25; x < kWidth; x += 75) {
      const std::uint32_t rgb = frame[std::size_t(y) * kWidth + x];
      (rgb != 0 ? coloured : dark).push_back({x, y, rgb});
    }
  }
  coloured.insert(coloured.end(), dark.begin(), dark.end());
  coloured.resize(std::min<std::size_t>(coloured.size(), 24));
  return coloured;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

struct Start {
  bool ok = false;
  double title_ms = 0;
  double viewable_ms = -1;  // when the window was first seen viewable
  int window_width = 0, window_height = 0;
  std::size_t windows = 0;  // distinct windows of that title seen during the start
  int black_reads = 0;      // reads of the viewable window that found it black
  int unpainted_reads = 0;  // ... that found neither black nor the title
};

// Starts the program and watches the display until its window shows the title, then ends it.
Start Watch(Display* display, const std::string& title, const std::vector<Point>& probes,
            const std::string& program, const std::vector<std::string>& args,
            const std::string& folder) {
  Start start;
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto began = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return start;
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::set<Window> windows;
  const Window root = DefaultRootWindow(display);
  while (Clock::now() - began < std::chrono::seconds(10)) {
    Window found = 0;
    Window root_return, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root_return, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        if (TitleOf(display, children[i]) == title) {
          windows.insert(children[i]);
          found = children[i];
        }
      }
    }
    if (children) XFree(children);
    XWindowAttributes attributes{};
    if (found && XGetWindowAttributes(display, found, &attributes) &&
        attributes.map_state == IsViewable) {
      if (start.viewable_ms < 0) {
        start.viewable_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
      }
      const int scale =
          std::max(1, std::min(attributes.width / kWidth, attributes.height / kHeight));
      const int left = (attributes.width - kWidth * scale) / 2;
      const int top = (attributes.height - kHeight * scale) / 2;
      int matching = 0, black = 0;
      for (const Point& p : probes) {
        XImage* image = XGetImage(display, found, left + p.x * scale + scale / 2,
                                  top + p.y * scale + scale / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image) break;
        const std::uint32_t rgb = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        matching += rgb == p.rgb;
        black += rgb == 0;
      }
      if (matching == static_cast<int>(probes.size())) {
        start.ok = true;
        start.title_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        start.window_width = attributes.width;
        start.window_height = attributes.height;
        break;
      }
      if (black == static_cast<int>(probes.size())) {
        ++start.black_reads;
      } else {
        ++start.unpainted_reads;
      }
    }
  }
  start.windows = windows.size();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return start;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void MeasureWindowStart() {
  const std::vector<std::uint32_t> frame = TitleFrame();
  if (frame.empty()) {
    std::printf("window start: skipped, the build made no sample issue\n");
    return;
  }
  const auto xvfb = test_support::FindXvfb();
  test_support::VirtualDisplay virtual_display;
  if (!xvfb || !virtual_display.Start(*xvfb)) {
    std::printf("window start: skipped, Xvfb is not available\n");
    return;
  }
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::printf("window start: skipped, the virtual display does not answer\n");
    return;
  }
  const std::vector<Point> probes = Probes(frame);
  test_support::TempDir dir;
  const fs::path frame_file = dir.Path() / "title.rgb";
  {
    std::ofstream out(frame_file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frame.data()),
              static_cast<std::streamsize>(frame.size() * 4));
  }

  const std::string reader = ZEMRAK_READER_PROGRAM;
  const std::string yardstick = ZEMRAK_FIRST_FRAME_PROGRAM;
  const std::string reader_title = "Земрак";
  // A first start of each, not counted: it pays for the caches, and tells the window size.
  const Start first = Watch(display, reader_title, probes, reader, {}, ZEMRAK_SAMPLE_ISSUE_DIR);
  if (!first.ok) {
    std::printf("window start: the reader's window never showed the title\n");
    XCloseDisplay(display);
    return;
  }
  const std::vector<std::string> yardstick_args = {
      frame_file.string(), std::to_string(first.window_width), std::to_string(first.window_height)};
  Watch(display, "first frame", probes, yardstick, yardstick_args, dir.Path().string());

  constexpr int kTurns = 9;
  std::vector<double> reader_ms, yardstick_ms, reader_viewable_ms, yardstick_viewable_ms;
  std::size_t most_windows = 0;
  int black_reads = 0, unpainted_reads = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    const Start r = Watch(display, reader_title, probes, reader, {}, ZEMRAK_SAMPLE_ISSUE_DIR);
    const Start y =
        Watch(display, "first frame", probes, yardstick, yardstick_args, dir.Path().string());
    if (!r.ok || !y.ok) continue;
    reader_ms.push_back(r.title_ms);
    yardstick_ms.push_back(y.title_ms);
    reader_viewable_ms.push_back(r.viewable_ms);
    yardstick_viewable_ms.push_back(y.viewable_ms);
    most_windows = std::max(most_windows, r.windows);
    black_reads += r.black_reads;
    unpainted_reads += r.unpainted_reads;
  }
  XCloseDisplay(display);
  if (reader_ms.empty()) {
    std::printf("window start: no start showed its frame\n");
    return;
  }
  const double reader_median = Median(reader_ms);
  const double yardstick_median = Median(yardstick_ms);
  std::printf(
      "window start to the title in a %dx%d window: reader %.0f ms, minimal SDL2 program %.0f "
      "ms: %.2fx  (medians of %zu turns; goal <= 1.1)\n",
      first.window_width, first.window_height, reader_median, yardstick_median,
      reader_median / yardstick_median, reader_ms.size());
  std::printf(
      "window start, first seen on the display: reader %.0f ms, minimal SDL2 program %.0f ms\n",
      Median(reader_viewable_ms), Median(yardstick_viewable_ms));
  std::printf(
      "window start of the reader: at most %zu window(s) a start (goal 1); before the title the "
      "window was read black %d times and unpainted %d times in %zu starts (goal 0)\n",
      most_windows, black_reads, unpainted_reads, reader_ms.size());
}

const bool kRegistered = bench::AddSummary(MeasureWindowStart);

}  // namespace
}  // namespace zemrak
