// How soon the reader shows its title screen in a real window, against a minimal SDL2 program
// (bench/sdl/first_frame.cpp) that opens a window and presents one frame of the same picture in a
// window of the same size through the same path, the window's own surface (and, on a second
// line, the same program presenting through a renderer and a texture). All run under one Xvfb,
// by turns;
// each start is timed from the fork until the window, read back by another X client, shows the
// title's pixels.
// The watcher also counts the windows each start made, what the window showed before the title
// (black, or something else: unpainted) and whether it showed anything else in the moments after
// it (a jump when the first real frame replaced the first picture).
// The reader starts as it is started, with its music (the audio output is SDL's dummy one); a
// second line starts it without (/NoMusic), as the minimal program has none.
// Then the same again for a start full screen (the reader's kept settings say so, the minimal
// program asks for the desktop's full screen), under a window manager, which is what makes a
// window full screen: the title scaled and letterboxed in the whole screen.
//
// Prints, for the window (with and without music) and for the full screen:
//   window start to the title: reader N ms, minimal SDL2 program M ms: R.RRx  (goal <= 1.1)
//   ... against the minimal program through a renderer
//   window start windows made / frames before and after the title ...
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The windows titled `title` among the top-level windows and, under a window manager, inside the
// frames it puts around them; answers the last one found (0 for none).
Window FindTitled(Display* display, Window window, const std::string& title, int depth,
                  std::set<Window>& seen) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      if (TitleOf(display, children[i]) == title) {
        seen.insert(children[i]);
        found = children[i];
      } else if (depth > 1) {
        if (const Window inner = FindTitled(display, children[i], title, depth - 1, seen)) {
          found = inner;
        }
      }
    }
  }
  if (children) XFree(children);
  return found;
}

enum class Look { kTitle, kBlack, kOther };

// What the viewable window shows: the title where the first present puts it (the largest whole
// factor, centred) with black around it, all black, or anything else.
Look LookAt(Display* display, Window window, const XWindowAttributes& attributes,
            const std::vector<Point>& probes) {
  const int scale = std::max(1, std::min(attributes.width / kWidth, attributes.height / kHeight));
  const int left = (attributes.width - kWidth * scale) / 2;
  const int top = (attributes.height - kHeight * scale) / 2;
  std::vector<Point> points;
  for (const Point& p : probes) {
    points.push_back({left + p.x * scale + scale / 2, top + p.y * scale + scale / 2, p.rgb});
  }
  // The middle of each black bar of a letterboxed picture.
  if (left > 0) {
    points.push_back({left / 2, attributes.height / 2, 0});
    points.push_back({attributes.width - 1 - left / 2, attributes.height / 2, 0});
  }
  if (top > 0) {
    points.push_back({attributes.width / 2, top / 2, 0});
    points.push_back({attributes.width / 2, attributes.height - 1 - top / 2, 0});
  }
  int matching = 0, black = 0;
  for (const Point& p : points) {
    XImage* image = XGetImage(display, window, p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Look::kOther;
    const std::uint32_t rgb = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    matching += rgb == p.rgb;
    black += rgb == 0;
  }
  if (matching == static_cast<int>(points.size())) return Look::kTitle;
  return black == static_cast<int>(points.size()) ? Look::kBlack : Look::kOther;
}

struct Start {
  bool ok = false;
  double title_ms = 0;
  double viewable_ms = -1;  // when the window was first seen viewable
  int window_width = 0, window_height = 0;
  std::size_t windows = 0;  // distinct windows of that title seen during the start
  int black_reads = 0;      // reads of the viewable window that found it black
  int unpainted_reads = 0;  // ... that found neither black nor the title
  int after_reads = 0;      // reads after the title that found something else
};

// How long the window is still watched once it shows the title.
constexpr auto kAfterTitle = std::chrono::milliseconds(300);

// Starts the program and watches the display until its window shows the title and a moment
// longer, then ends it.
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
    // The reader writes its banner to standard output as it ends; it would land in the middle of
    // the lines this program has not yet written out.
    const int nothing = open("/dev/null", O_WRONLY);
    if (nothing >= 0) dup2(nothing, STDOUT_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::set<Window> windows;
  const Window root = DefaultRootWindow(display);
  Window shown = 0;
  auto title_seen = began;
  while (Clock::now() - began < std::chrono::seconds(10)) {
    if (start.ok && Clock::now() - title_seen > kAfterTitle) break;
    // Once the title is up the window is known: look at it as often as possible.
    const Window found = shown ? shown : FindTitled(display, root, title, 2, windows);
    XWindowAttributes attributes{};
    if (!found || !XGetWindowAttributes(display, found, &attributes) ||
        attributes.map_state != IsViewable) {
      if (start.ok) ++start.after_reads;
      continue;
    }
    if (start.viewable_ms < 0) {
      start.viewable_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    }
    const Look look = LookAt(display, found, attributes, probes);
    if (start.ok) {
      start.after_reads += look != Look::kTitle;
    } else if (look == Look::kTitle) {
      start.ok = true;
      title_seen = Clock::now();
      start.title_ms = std::chrono::duration<double, std::milli>(title_seen - began).count();
      start.window_width = attributes.width;
      start.window_height = attributes.height;
      shown = found;
    } else if (look == Look::kBlack) {
      ++start.black_reads;
    } else {
      ++start.unpainted_reads;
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

// The figures of one kind of start, reader and yardstick by turns.
struct Starts {
  std::string what;  // "window start", "full-screen start"
  bool ok = false;
  int window_width = 0, window_height = 0;
  std::vector<double> reader_ms, yardstick_ms, reader_viewable_ms, yardstick_viewable_ms;
  std::vector<double> renderer_ms;  // the minimal program through a renderer
  std::size_t most_windows = 0;
  int black_reads = 0, unpainted_reads = 0, after_reads = 0;
};

constexpr char kReaderTitle[] = "Земрак";
constexpr char kYardstickTitle[] = "first frame";

// `before_reader` runs before each start of the reader (it sets up the kept window settings);
// `reader_args` are the reader's options.
Starts MeasureStarts(Display* display, const std::string& what, const std::vector<Point>& probes,
                     const fs::path& frame_file, bool fullscreen,
                     const std::function<void()>& before_reader,
                     const std::vector<std::string>& reader_args = {}) {
  Starts starts;
  starts.what = what;
  const std::string reader = ZEMRAK_READER_PROGRAM;
  const std::string yardstick = ZEMRAK_FIRST_FRAME_PROGRAM;
  const std::string folder = frame_file.parent_path().string();
  // A first start of each, not counted: it pays for the caches, and tells the window size.
  before_reader();
  const Start first =
      Watch(display, kReaderTitle, probes, reader, reader_args, ZEMRAK_SAMPLE_ISSUE_DIR);
  if (!first.ok) {
    std::printf("%s: the reader's window never showed the title\n", what.c_str());
    return starts;
  }
  starts.window_width = first.window_width;
  starts.window_height = first.window_height;
  std::vector<std::string> yardstick_args = {
      frame_file.string(), std::to_string(first.window_width), std::to_string(first.window_height)};
  if (fullscreen) yardstick_args.push_back("fullscreen");
  std::vector<std::string> renderer_args = yardstick_args;
  renderer_args.push_back("renderer");
  Watch(display, kYardstickTitle, probes, yardstick, yardstick_args, folder);
  Watch(display, kYardstickTitle, probes, yardstick, renderer_args, folder);

  constexpr int kTurns = 9;
  for (int turn = 0; turn < kTurns; ++turn) {
    before_reader();
    const Start r =
        Watch(display, kReaderTitle, probes, reader, reader_args, ZEMRAK_SAMPLE_ISSUE_DIR);
    const Start y = Watch(display, kYardstickTitle, probes, yardstick, yardstick_args, folder);
    const Start g = Watch(display, kYardstickTitle, probes, yardstick, renderer_args, folder);
    if (!r.ok || !y.ok) continue;
    if (g.ok) starts.renderer_ms.push_back(g.title_ms);
    starts.reader_ms.push_back(r.title_ms);
    starts.yardstick_ms.push_back(y.title_ms);
    starts.reader_viewable_ms.push_back(r.viewable_ms);
    starts.yardstick_viewable_ms.push_back(y.viewable_ms);
    starts.most_windows = std::max(starts.most_windows, r.windows);
    starts.black_reads += r.black_reads;
    starts.unpainted_reads += r.unpainted_reads;
    starts.after_reads += r.after_reads;
  }
  starts.ok = !starts.reader_ms.empty();
  if (!starts.ok) std::printf("%s: no start showed its frame\n", what.c_str());
  return starts;
}

void PrintStarts(const std::vector<Starts>& all) {
  for (const Starts& s : all) {
    if (!s.ok) continue;
    const double reader_median = Median(s.reader_ms);
    const double yardstick_median = Median(s.yardstick_ms);
    std::printf(
        "%s to the title in a %dx%d window: reader %.0f ms, minimal SDL2 program %.0f ms: %.2fx  "
        "(medians of %zu turns; goal <= 1.1)\n",
        s.what.c_str(), s.window_width, s.window_height, reader_median, yardstick_median,
        reader_median / yardstick_median, s.reader_ms.size());
    if (!s.renderer_ms.empty()) {
      const double renderer_median = Median(s.renderer_ms);
      std::printf(
          "%s to the title, against the minimal program through a renderer: reader %.0f ms, "
          "renderer %.0f ms: %.2fx\n",
          s.what.c_str(), reader_median, renderer_median, reader_median / renderer_median);
    }
  }
  for (const Starts& s : all) {
    if (!s.ok) continue;
    std::printf("%s, first seen on the display: reader %.0f ms, minimal SDL2 program %.0f ms\n",
                s.what.c_str(), Median(s.reader_viewable_ms), Median(s.yardstick_viewable_ms));
  }
  for (const Starts& s : all) {
    if (!s.ok) continue;
    std::printf(
        "%s of the reader: at most %zu window(s) a start (goal 1); before the title the window "
        "was read black %d times and unpainted %d times, in the %lld ms after it something else "
        "%d times, in %zu starts (goal 0)\n",
        s.what.c_str(), s.most_windows, s.black_reads, s.unpainted_reads,
        static_cast<long long>(kAfterTitle.count()), s.after_reads, s.reader_ms.size());
  }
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

  std::vector<Starts> all;
  // In a window, on the bare display.
  all.push_back(MeasureStarts(display, "window start", probes, frame_file, false, [] {}));
  // The same without the music, whose start (the audio output, the module) the minimal program
  // does not have: what the window itself costs.
  all.push_back(MeasureStarts(display, "window start without music", probes, frame_file, false,
                              [] {}, {"/NoMusic"}));

  // Full screen, as kept from the last run, under a window manager.
  const auto window_manager = test_support::FindWindowManager();
  if (!window_manager || !virtual_display.StartWindowManager(*window_manager)) {
    std::printf("full-screen start: skipped, no window manager (openbox) runs\n");
  } else {
    const fs::path settings = fs::path(virtual_display.ConfigHome()) / "zemrak" / "window.conf";
    all.push_back(MeasureStarts(display, "full-screen start", probes, frame_file, true, [&] {
      fs::create_directories(settings.parent_path());
      std::ofstream(settings) << "fullscreen=yes\n";
    }));
  }
  XCloseDisplay(display);
  PrintStarts(all);
}

const bool kRegistered = bench::AddSummary("window_start", MeasureWindowStart);

}  // namespace
}  // namespace zemrak
