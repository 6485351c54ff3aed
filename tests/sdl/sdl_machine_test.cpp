// The desktop machine in a real window, on a virtual X display the test starts for itself. The
// window is opened in a child process that ends without the leak check at exit, because the
// system's display and message bus libraries keep allocations of their own until the process ends;
// the child reports its failures to the test through a pipe.
#include "sdl/sdl_machine.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine/screen_png.h"
#include "sdl/screen_presenter.h"
#include "sdl/screen_scaling.h"
#include "sdl/window_icon.h"
#include "sdl/window_settings.h"
#include "sdl/x11_window.h"
#include "support/run_in_child.h"
#include "support/scoped_environment.h"
#include "support/sdl/desktop_input.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

// Last: the display library's macros (None, Status, ...) would clash with names above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zemrak {
namespace {

using test_support::RunInChild;

using test_support::FindXvfb;
using test_support::VirtualDisplay;

// A picture every pixel of which tells where it is: colour bands, a gradient, single dots.
std::uint16_t Picture(int x, int y) {
  if (y < 120) return static_cast<std::uint16_t>((x / 80) * 0x0C63 + 0x0421);
  if (y < 240) return static_cast<std::uint16_t>(((x * 32 / 640) << 10) | ((y % 32) << 5));
  if ((x + y) % 7 == 0) return 0x7FFF;
  return static_cast<std::uint16_t>(0x8000 | (x & 0x1F));  // bit 15 stored, not shown
}

// Whether the virtual display has a window manager (openbox) for the window.
bool window_manager_runs = false;

// Lets the machine take the desktop's events until `done` holds, at most two seconds: the window
// manager answers in its own time.
template <typename Done>
bool WaitUntil(SdlMachine& machine, Done done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    machine.IdleWait(20);
  }
  return done();
}

// Whether the machine's window is shown full screen, as the window manager says.
bool Fullscreen(const SdlMachine& machine) {
  SDL_Window* window = machine.Diagnose().window;
  if (!window) return false;
  if (const auto x11 = X11Fullscreen(window)) return *x11;
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

constexpr std::uint16_t kUsbA = 0x04, kUsbEnter = 0x28, kUsbEsc = 0x29, kUsbF10 = 0x43,
                        kUsbF11 = 0x44, kUsbF12 = 0x45;

void CheckTheWindow() {
  test_support::TempDir dir;

  SdlMachine machine;
  ASSERT_TRUE(machine.OpenScreen());
  std::uint16_t* screen = machine.ScreenPixels();
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) screen[y * 640 + x] = Picture(x, y);
  }
  machine.ScreenChanged();

  {
    SCOPED_TRACE("the window shows the screen twice over, pixel for pixel");
    const auto content = machine.ReadWindowContent();
    ASSERT_TRUE(content);
    // A 1920 x 1080 desktop has room for twice the screen.
    ASSERT_EQ(content->width, 1280);
    ASSERT_EQ(content->height, 960);
    int wrong = 0;
    for (int y = 0; y < 960 && wrong < 10; ++y) {
      for (int x = 0; x < 1280 && wrong < 10; ++x) {
        const std::uint16_t expected = Picture(x / 2, y / 2) & 0x7FFF;
        const std::uint16_t shown = content->pixels[std::size_t(y) * 1280 + x];
        if (shown != expected) {
          ++wrong;
          ADD_FAILURE() << "window pixel (" << x << ", " << y << "): " << shown << " instead of "
                        << expected;
        }
      }
    }
  }

  {
    SCOPED_TRACE("F10 mutes and unmutes the audio output and is not a key");
    EXPECT_FALSE(machine.Diagnose().audio_muted);
    PushDesktopKeyDown(kUsbF10);
    PushDesktopKeyDown(kUsbF10, {}, /*repeat=*/true);  // held: one toggle only
    machine.IdleWait(100);
    EXPECT_EQ(machine.ReadKeyWord(), 0);
    EXPECT_TRUE(machine.Diagnose().audio_muted);
    PushDesktopKeyDown(kUsbF10);
    machine.IdleWait(100);
    EXPECT_FALSE(machine.Diagnose().audio_muted);
  }

  {
    SCOPED_TRACE("F12 writes the screen into the current directory and is not a key");
    ::testing::internal::CaptureStdout();
    PushDesktopKeyDown(kUsbF12);
    PushDesktopKeyDown(kUsbF12, {}, /*repeat=*/true);  // held: one screenshot only
    machine.IdleWait(100);                             // takes the desktop's events in at once
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(machine.ReadKeyWord(), 0);
    EXPECT_EQ(machine.Diagnose().last_screenshot, "zemrak-shot-0000.png");
    // It says what it wrote where: one line on standard output, and in the window's title.
    const std::string written = (dir.Path() / "zemrak-shot-0000.png").string();
    EXPECT_EQ(said, "zemrak: the screen was saved as " + written + "\n");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(machine.Diagnose().window)),
              "Земрак — снимок экрана: " + written);
    EXPECT_FALSE(std::filesystem::exists("zemrak-shot-0001.png"));
    const auto shot = ReadPixelsPng("zemrak-shot-0000.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->pixels.size(), 640u * 480u);
    for (int i = 0; i < 640 * 480; i += 97) {
      ASSERT_EQ(shot->pixels[i], Picture(i % 640, i / 640) & 0x7FFF) << i;
    }
  }

  {
    SCOPED_TRACE("F12 with a screenshot folder named writes there, making the folder");
    const std::filesystem::path folder = dir.Path() / "Изображения" / "Земрак";
    test_support::ScopedEnvironment environment;
    environment.Set("ZEMRAK_SCREENSHOT_DIR", folder.string());
    ::testing::internal::CaptureStdout();
    PushDesktopKeyDown(kUsbF12);
    machine.IdleWait(100);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "zemrak: the screen was saved as " +
                        (folder / "zemrak-shot-0000.png").string() + "\n");
    EXPECT_TRUE(ReadPixelsPng(folder / "zemrak-shot-0000.png"));
  }

  {
    SCOPED_TRACE("keys become BIOS words");
    PushDesktopKeyDown(kUsbA);
    PushDesktopText("ф");
    PushDesktopKeyDown(kUsbEsc);
    PushDesktopKeyDown(0x48, {.ctrl = true});  // Ctrl-Break
    machine.IdleWait(1000);
    EXPECT_EQ(machine.ReadKeyWord(), 0x1EE4);
    EXPECT_EQ(machine.ReadKeyWord(), 0x011B);
    EXPECT_EQ(machine.ReadKeyWord(), 0x0000);
  }

  {
    SCOPED_TRACE("the pointer maps through the scale into driver units");
    ASSERT_TRUE(machine.MouseReset());
    machine.MouseSetHorizontalRange(0, 4984);
    machine.MouseSetVerticalRange(0, 3664);
    std::vector<std::array<int, 3>> calls;
    machine.MouseSetHandler(0x1F, [&](std::uint16_t bits, std::int16_t x, std::int16_t y) {
      calls.push_back({bits, x, y});
    });
    PushDesktopPointer(2 * 100 + 1, 2 * 50);
    machine.IdleWait(100);
    PushDesktopButton(1, true, 1279, 959);
    machine.IdleWait(100);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::array<int, 3>{kMouseMoved, 800, 400}));
    EXPECT_EQ(calls[1], (std::array<int, 3>{kMouseMoved, 4984, 3664}));  // confined
    EXPECT_EQ(calls[2], (std::array<int, 3>{kMouseLeftPressed, 4984, 3664}));
    machine.MouseReset();  // the handler goes before `calls` does
  }

  {
    SCOPED_TRACE("Alt+Enter and F11 toggle full screen once per press and reach no one");
    PushDesktopKeyDown(kUsbEnter, {.left_alt = true});
    PushDesktopKeyDown(kUsbEnter, {.left_alt = true}, /*repeat=*/true);
    // Full screen is the window manager's to give; without one, the window stays as it is.
    EXPECT_EQ(WaitUntil(machine, [&] { return Fullscreen(machine); }), window_manager_runs);
    EXPECT_EQ(machine.ReadKeyWord(), 0);
    machine.IdleWait(100);  // the held key's repeat changed nothing
    EXPECT_EQ(Fullscreen(machine), window_manager_runs);
    PushDesktopKeyDown(kUsbF11);
    EXPECT_TRUE(WaitUntil(machine, [&] { return !Fullscreen(machine); }));
    EXPECT_EQ(machine.ReadKeyWord(), 0);
  }

  {
    SCOPED_TRACE("closing the window asks the program to end");
    EXPECT_FALSE(machine.QuitRequested());
    PushDesktopClose();
    machine.Delay(1);
    EXPECT_TRUE(machine.QuitRequested());
  }
  machine.CloseScreen();
}

// A property of the window as the desktop reads it: its type's name and its bytes (format 8) or
// values (format 32).
struct WindowProperty {
  std::string type;
  std::string bytes;
  std::vector<long> values;
};

std::optional<WindowProperty> ReadProperty(SDL_Window* window, const char* name) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* x = info.info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, info.info.x11.window, XInternAtom(x, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success ||
      type == None) {
    return std::nullopt;
  }
  WindowProperty property;
  char* type_name = XGetAtomName(x, type);
  property.type = type_name;
  XFree(type_name);
  if (format == 8) property.bytes.assign(reinterpret_cast<const char*>(data), count);
  if (format == 32) {
    const long* values = reinterpret_cast<const long*>(data);
    property.values.assign(values, values + count);
  }
  XFree(data);
  return property;
}

// Another program asks the window manager to take the window out of full screen.
void TakeOutOfFullscreenFromOutside(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  Display* x = info.info.x11.display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = info.info.x11.window;
  event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0;  // remove
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 2;  // from a pager or another tool
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(x);
}

void CheckTheWindowOnTheDesktop() {
  SdlMachine machine;
  ASSERT_TRUE(machine.OpenScreen());
  SDL_Window* window = machine.Diagnose().window;

  {
    SCOPED_TRACE("both titles, the class and the icon");
    for (const char* name : {"WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME"}) {
      const auto title = ReadProperty(window, name);
      ASSERT_TRUE(title) << name;
      EXPECT_EQ(title->type, "UTF8_STRING") << name;
      EXPECT_EQ(title->bytes, "Земрак") << name;
    }
    const auto window_class = ReadProperty(window, "WM_CLASS");
    ASSERT_TRUE(window_class);
    EXPECT_EQ(window_class->bytes, std::string("ru.zemrak.Zemrak\0ru.zemrak.Zemrak\0", 34));
    const auto icon = ReadProperty(window, "_NET_WM_ICON");
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->values.size(), 2u + 64 * 64);
    EXPECT_EQ(icon->values[0], 64);
    EXPECT_EQ(icon->values[1], 64);
    for (int i = 0; i < 64 * 64; i += 61) {
      ASSERT_EQ(static_cast<std::uint32_t>(icon->values[2 + i]), kWindowIconPixels[i]) << i;
    }
    // A rounded square: corners clear, the middle opaque.
    EXPECT_EQ(kWindowIconPixels[0] >> 24, 0u);
    EXPECT_EQ(kWindowIconPixels[32 * 64 + 32] >> 24, 0xFFu);
  }

  {
    SCOPED_TRACE("F11 follows the state the window manager gives the window");
    PushDesktopKeyDown(kUsbF11);
    ASSERT_TRUE(WaitUntil(machine, [&] { return Fullscreen(machine); }));
    TakeOutOfFullscreenFromOutside(window);
    ASSERT_TRUE(WaitUntil(machine, [&] { return !Fullscreen(machine); }));
    PushDesktopKeyDown(kUsbF11);  // one press is enough to go back
    EXPECT_TRUE(WaitUntil(machine, [&] { return Fullscreen(machine); }));
    const auto state = ReadProperty(window, "_NET_WM_STATE");
    ASSERT_TRUE(state);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    const long fullscreen =
        static_cast<long>(XInternAtom(info.info.x11.display, "_NET_WM_STATE_FULLSCREEN", False));
    EXPECT_NE(std::find(state->values.begin(), state->values.end(), fullscreen),
              state->values.end());
    PushDesktopKeyDown(kUsbEnter, {.left_alt = true});
    EXPECT_TRUE(WaitUntil(machine, [&] { return !Fullscreen(machine); }));
  }

  {
    SCOPED_TRACE("F12 where nothing can be written says so in one line and changes nothing");
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path gone = before / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);  // even the superuser cannot create files here now
    ::testing::internal::CaptureStderr();
    PushDesktopKeyDown(kUsbF12);
    machine.IdleWait(100);
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::filesystem::current_path(before);
    EXPECT_EQ(machine.Diagnose().last_screenshot, "");
    EXPECT_EQ(machine.ReadKeyWord(), 0);
    EXPECT_EQ(said.rfind("zemrak: no screenshot written in ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n');
  }
  machine.CloseScreen();
}

std::string ReadText(const std::filesystem::path& path) {
  const auto bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

int WindowWidth(SdlMachine& machine) {
  int width = 0, height = 0;
  SDL_GetWindowSize(machine.Diagnose().window, &width, &height);
  return width;
}

void CheckKeptSettings() {
  const std::filesystem::path settings = WindowSettingsPath();
  ASSERT_FALSE(settings.empty());
  ASSERT_FALSE(std::filesystem::exists(settings));
  SdlMachine machine;

  {
    SCOPED_TRACE("the first run keeps the scale and the full screen it ended with");
    ASSERT_TRUE(machine.OpenScreen());
    EXPECT_EQ(WindowWidth(machine), 1280);
    PushDesktopKeyDown(kUsbF11);
    ASSERT_TRUE(WaitUntil(machine, [&] { return Fullscreen(machine); }));
    machine.CloseScreen();
    EXPECT_EQ(ReadText(settings), FormatWindowSettings({.scale = 2, .fullscreen = true}));
  }

  {
    SCOPED_TRACE("the next run starts full screen, and F11 gives it back its window at its scale");
    ASSERT_TRUE(machine.OpenScreen());
    EXPECT_TRUE(WaitUntil(machine, [&] { return Fullscreen(machine); }));
    EXPECT_TRUE(WaitUntil(machine, [&] { return WindowWidth(machine) == 1920; }));
    PushDesktopKeyDown(kUsbF11);
    ASSERT_TRUE(WaitUntil(machine, [&] { return !Fullscreen(machine); }));
    EXPECT_TRUE(WaitUntil(machine, [&] { return WindowWidth(machine) == 1280; }))
        << WindowWidth(machine);
    PushDesktopKeyDown(kUsbF11);
    ASSERT_TRUE(WaitUntil(machine, [&] { return Fullscreen(machine); }));
    machine.CloseScreen();
  }

  {
    SCOPED_TRACE("a remembered scale wins over the first window's rule");
    std::ofstream(settings) << "scale=1\nfullscreen=no\n";
    ASSERT_TRUE(machine.OpenScreen());
    machine.IdleWait(100);
    EXPECT_EQ(WindowWidth(machine), 640);
    EXPECT_FALSE(Fullscreen(machine));
    machine.CloseScreen();
  }

  {
    SCOPED_TRACE("a damaged file is ignored with one line");
    std::ofstream(settings) << "scale=2\nfullscreen=perhaps\n";
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(machine.OpenScreen());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "zemrak: ignoring the window settings in " + settings.string() +
                        ": line 2: fullscreen is neither yes nor no\n");
    EXPECT_EQ(WindowWidth(machine), 1280);
    machine.CloseScreen();
    // and replaced by what this run ended with
    EXPECT_EQ(ReadText(settings), FormatWindowSettings({.scale = 2, .fullscreen = false}));
  }

  {
    SCOPED_TRACE("fitted sharp, the full screen is filled to its height, and the fit is kept");
    std::ofstream(settings) << "scale=2\nfullscreen=yes\nfit=sharp\n";
    ASSERT_TRUE(machine.OpenScreen());
    std::fill_n(machine.ScreenPixels(), 640 * 480, std::uint16_t{0x7FFF});
    machine.ScreenChanged();
    ASSERT_TRUE(WaitUntil(machine, [&] { return WindowWidth(machine) == 1920; }));
    const auto content = machine.ReadWindowContent();
    ASSERT_TRUE(content);
    ASSERT_EQ(content->width, 1920);
    ASSERT_EQ(content->height, 1080);
    // 1440 x 1080 in the middle (a whole factor would leave it at 1280 x 960).
    const auto at = [&](int x, int y) { return content->pixels[std::size_t(y) * 1920 + x]; };
    EXPECT_EQ(at(240, 0), 0x7FFF);
    EXPECT_EQ(at(1679, 1079), 0x7FFF);
    EXPECT_EQ(at(239, 540), 0);
    EXPECT_EQ(at(1680, 540), 0);
    machine.CloseScreen();
    EXPECT_EQ(ParseWindowSettings(ReadText(settings), nullptr),
              (WindowSettings{.scale = 2, .fullscreen = true, .fit = ScreenFit::Sharp}));
  }
}

// The window's pixel at (x, y) as another client of the display reads it.
std::uint32_t ReadWindowPixel(Display* x, Window window, int px, int py) {
  XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

// The window's X11 window, once another client of the display sees it viewable (two seconds at
// most); 0 when it never is.
Window ViewableX11Window(SDL_Window* window, Display* observer) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return 0;
  const Window x_window = info.info.x11.window;
  XWindowAttributes attributes{};
  for (int i = 0; i < 200; ++i) {
    XGetWindowAttributes(observer, x_window, &attributes);
    if (attributes.map_state == IsViewable) return x_window;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

void CheckTheBackgroundPicture() {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Window* window =
      SDL_CreateWindow("background", 0, 0, 320, 200, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  // Four bands of colour, so that a picture shifted or tiled does not pass.
  const std::array<std::uint32_t, 4> colours = {0xC02040, 0x20C040, 0x2040C0, 0xE0E0E0};
  for (int band = 0; band < 4; ++band) {
    const SDL_Rect rect{band * 80, 0, 80, 200};
    const std::uint32_t rgb = colours[band];
    SDL_FillRect(surface, &rect,
                 SDL_MapRGB(surface->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
  }
  ASSERT_TRUE(SetX11BackgroundPicture(window, *surface));

  // Mapped, and never updated: what the window shows is what the server painted on mapping.
  SDL_ShowWindow(window);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  Display* observer = XOpenDisplay(nullptr);
  ASSERT_NE(observer, nullptr);
  const Window x_window = ViewableX11Window(window, observer);
  ASSERT_NE(x_window, 0u);
  XWindowAttributes attributes{};
  for (int band = 0; band < 4; ++band) {
    for (const int y : {0, 99, 199}) {
      EXPECT_EQ(ReadWindowPixel(observer, x_window, band * 80 + 40, y), colours[band])
          << "band " << band << ", row " << y;
    }
  }

  // Once taken away, a larger window does not show the picture again, tiled.
  ClearX11BackgroundPicture(window);
  XResizeWindow(info.info.x11.display, x_window, 400, 200);
  XSync(info.info.x11.display, False);
  for (int i = 0; i < 200; ++i) {
    XGetWindowAttributes(observer, x_window, &attributes);
    if (attributes.width == 400) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(attributes.width, 400);
  EXPECT_NE(ReadWindowPixel(observer, x_window, 360, 100), colours[0]);
  XCloseDisplay(observer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The screen scaled by the X server into a hidden window's background shows, once the window is
// mapped, every pixel the presents draw into a window of that size: at the factors the server
// scales (1, 2, 4 where the display has room), letterboxed or not.
void CheckTheScaledBackground() {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  std::vector<std::uint16_t> screen(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) screen[std::size_t(y) * 640 + x] = Picture(x, y);
  }
  Display* observer = XOpenDisplay(nullptr);
  ASSERT_NE(observer, nullptr);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{640, 480}, Size{1280, 960}, Size{1400, 1000}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    SDL_Window* window = SDL_CreateWindow("scaled", 0, 0, size.width, size.height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    // What a present draws into the window.
    ScreenPresenter presenter;
    ASSERT_FALSE(presenter.Render(screen, surface, true).Empty());
    std::vector<std::uint32_t> presented(std::size_t(size.width) * size.height);
    for (int y = 0; y < size.height; ++y) {
      std::memcpy(&presented[std::size_t(y) * size.width],
                  static_cast<const std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch,
                  std::size_t(size.width) * 4);
    }
    std::vector<std::uint32_t> words(screen.size());
    for (std::size_t i = 0; i < screen.size(); ++i) {
      const std::uint32_t rgb = ScreenColourRgb(screen[i] & 0x7FFF);
      words[i] = SDL_MapRGB(surface->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    const ScreenPlacement place = PlaceScreen(size.width, size.height);
    ASSERT_TRUE(SetX11ScaledBackground(window, words.data(), PlacementFactor(place), place.x,
                                       place.y, size.width, size.height));
    // Mapped, and never updated: what the window shows is what the server painted on mapping.
    SDL_ShowWindow(window);
    const Window x_window = ViewableX11Window(window, observer);
    ASSERT_NE(x_window, 0u);
    XImage* image = XGetImage(observer, x_window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int differing = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const auto shown = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        const std::uint32_t drawn = presented[std::size_t(y) * size.width + x] & 0xFFFFFF;
        if (shown != drawn && differing++ < 5) {
          ADD_FAILURE() << "at " << x << ", " << y << ": shown " << std::hex << shown
                        << ", presented " << drawn;
        }
      }
    }
    EXPECT_EQ(differing, 0);
    XDestroyImage(image);
    SDL_DestroyWindow(window);
  }
  XCloseDisplay(observer);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The machine's first present, watched from another client of the display from before the window
// is mapped until it shows the screen and a moment longer: every read of the viewable window must
// find the screen where the presents put it. Full screen (kept from the last run, made so by the
// window manager): the screen twice over in the middle of the 1920 x 1080 display, black around
// it, from the first read on.
void CheckTheFirstViewableContent(bool fullscreen) {
  if (fullscreen) {
    const std::filesystem::path settings = WindowSettingsPath();
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "fullscreen=yes\n";
  }
  SdlMachine machine;
  ASSERT_TRUE(machine.OpenScreen());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(machine.Diagnose().window, &info));
  const Window x_window = info.info.x11.window;
  const auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
  const auto rgb = [&](std::uint16_t p) {
    return (widen((p >> 10) & 0x1F) << 16) | (widen((p >> 5) & 0x1F) << 8) | widen(p & 0x1F);
  };
  struct Probe {
    int x, y;
    std::uint32_t rgb;
  };
  std::vector<Probe> probes;
  // Few, so that the watcher looks often: one in each band of the picture, none of them black.
  for (const auto& [x, y] :
       {std::pair{100, 50}, {500, 100}, {300, 130}, {620, 200}, {5, 300}, {317, 400}}) {
    probes.push_back({x, y, rgb(Picture(x, y) & 0x7FFF)});
  }

  std::atomic<bool> watching{true};
  int viewable_reads = 0, other_reads = 0, reads_after = 0, other_reads_after = 0;
  int shown_width = 0, shown_height = 0;
  bool shown = false;
  std::thread watcher([&] {
    Display* observer = XOpenDisplay(nullptr);
    if (!observer) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto shown_at = deadline;
    while (watching && std::chrono::steady_clock::now() < deadline) {
      // One consistent look: no request of the machine lands between the reads.
      XGrabServer(observer);
      XWindowAttributes attributes{};
      const bool viewable = XGetWindowAttributes(observer, x_window, &attributes) &&
                            attributes.map_state == IsViewable;
      bool matching = viewable;
      if (viewable) {
        const int scale = std::max(1, std::min(attributes.width / 640, attributes.height / 480));
        const int left = (attributes.width - 640 * scale) / 2;
        const int top = (attributes.height - 480 * scale) / 2;
        for (const Probe& p : probes) {
          matching = matching && ReadWindowPixel(observer, x_window, left + p.x * scale,
                                                 top + p.y * scale) == p.rgb;
        }
        // The bars of a letterboxed screen.
        const int mid_x = attributes.width / 2, mid_y = attributes.height / 2;
        std::vector<std::pair<int, int>> bars;
        if (left > 0) bars = {{left / 2, mid_y}, {attributes.width - 1 - left / 2, mid_y}};
        if (top > 0) {
          bars.push_back({mid_x, top / 2});
          bars.push_back({mid_x, attributes.height - 1 - top / 2});
        }
        for (const auto& [x, y] : bars) {
          matching = matching && ReadWindowPixel(observer, x_window, x, y) == 0;
        }
      }
      XUngrabServer(observer);
      XFlush(observer);
      if (shown) {
        // Looked at a while longer: the presents that follow show the same.
        ++reads_after;
        other_reads_after += !matching;
        if (std::chrono::steady_clock::now() > shown_at + std::chrono::milliseconds(300)) break;
        continue;
      }
      if (!viewable) continue;
      ++viewable_reads;
      if (matching) {
        shown = true;
        shown_at = std::chrono::steady_clock::now();
        shown_width = attributes.width;
        shown_height = attributes.height;
        continue;
      }
      ++other_reads;
    }
    XCloseDisplay(observer);
  });
  std::uint16_t* screen = machine.ScreenPixels();
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) screen[y * 640 + x] = Picture(x, y);
  }
  machine.ScreenChanged();
  for (int i = 0; i < 200 && !machine.Diagnose().presented_generation; ++i) machine.IdleWait(20);
  for (int i = 0; i < 50; ++i) machine.IdleWait(20);  // until the watcher is done, at most 1 s
  watching = false;
  watcher.join();
  EXPECT_TRUE(shown);
  EXPECT_GE(viewable_reads, 1);
  EXPECT_EQ(other_reads, 0) << "of " << viewable_reads << " reads of the viewable window";
  EXPECT_GE(reads_after, 1);
  EXPECT_EQ(other_reads_after, 0) << "of " << reads_after << " reads after the screen was shown";
  EXPECT_EQ(shown_width, fullscreen ? 1920 : 1280);
  EXPECT_EQ(shown_height, fullscreen ? 1080 : 960);
  machine.CloseScreen();
}

// A real window on a virtual display, with a window manager when one is installed, as on a
// desktop.
class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = FindXvfb();
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(display_.Start(*xvfb)) << "Xvfb did not start";
    const auto window_manager = test_support::FindWindowManager();
    window_manager_runs = false;
    if (window_manager) {
      ASSERT_TRUE(display_.StartWindowManager(*window_manager)) << "openbox did not start";
      window_manager_runs = true;
    }
  }

  VirtualDisplay display_;
};

TEST_F(SdlWindowTest, ShowsTheScreenInARealWindowAndTakesDesktopInput) {
  RunInChild(CheckTheWindow);
}

TEST_F(SdlWindowTest, IsNamedAndDrawnForTheDesktopAndFollowsTheWindowManager) {
  if (!window_manager_runs) GTEST_SKIP() << "openbox is not installed";
  RunInChild(CheckTheWindowOnTheDesktop);
}

TEST_F(SdlWindowTest, KeepsItsScaleAndFullScreenForTheNextRun) {
  if (!window_manager_runs) GTEST_SKIP() << "openbox is not installed";
  RunInChild(CheckKeptSettings);
}

TEST_F(SdlWindowTest, PaintsItsFirstPictureTheMomentItIsMapped) {
  RunInChild(CheckTheBackgroundPicture);
}

TEST_F(SdlWindowTest, TheServerScaledFirstPictureIsWhatThePresentsDraw) {
  RunInChild(CheckTheScaledBackground);
}

TEST_F(SdlWindowTest, ShowsTheScreenFromTheFirstMomentItIsSeen) {
  RunInChild([] { CheckTheFirstViewableContent(/*fullscreen=*/false); });
}

TEST_F(SdlWindowTest, ShowsTheScreenFullScreenFromTheFirstMomentItIsSeen) {
  if (!window_manager_runs) GTEST_SKIP() << "openbox is not installed";
  RunInChild([] { CheckTheFirstViewableContent(/*fullscreen=*/true); });
}

TEST(SdlMachine, SigintAndSigtermAskTheProgramToEnd) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    SdlMachine machine;  // no window needed
    EXPECT_FALSE(machine.QuitRequested());
    ::raise(signal_number);
    EXPECT_TRUE(machine.QuitRequested());
    // A wait ends at once when the program is to end: far sooner than the second it asks for.
    const auto start = std::chrono::steady_clock::now();
    machine.Delay(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

// A tone of 16-bit stereo frames, each frame's left sample its number in the stream.
struct ToneSource {
  std::atomic<std::uint64_t> frames{0};
  std::atomic<int> calls{0};
  void Fill(void* samples, std::size_t count) {
    auto* out = static_cast<std::int16_t*>(samples);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t n = frames++;
      out[2 * i] = static_cast<std::int16_t>(1 + n % 30000);
      out[2 * i + 1] = -out[2 * i];
    }
    ++calls;
  }
};

void CheckTheAudioOutput() {
  test_support::TempDir dir;
  const std::filesystem::path file = dir.Path() / "played.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  SdlMachine machine;
  {
    SCOPED_TRACE("asking opens no device");
    EXPECT_TRUE(machine.AudioOutputAvailable());
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  ToneSource tone;
  AudioParameters wanted;
  wanted.sample_rate = 48000;
  wanted.buffer_frames = 1024;
  const AudioOpenResult opened = machine.OpenAudio(
      wanted, [&](void* samples, std::size_t count) { tone.Fill(samples, count); });
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.parameters.channels, 2);
  EXPECT_EQ(opened.parameters.format, AudioSampleFormat::Int16);
  EXPECT_FALSE(machine.OpenAudio(wanted, [](void*, std::size_t) {}).ok);  // one at a time
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(tone.calls, 0) << "opened paused";
  machine.PauseAudio(false);
  const auto start = std::chrono::steady_clock::now();
  while (tone.calls < 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  machine.PauseAudio(true);
  const int calls = tone.calls;
  EXPECT_GE(calls, 4);
  machine.CloseAudio();
  EXPECT_EQ(tone.calls, calls) << "called while paused or after closing";

  // What the device wrote is what the callback rendered, frame after frame (after the silence
  // it plays while paused).
  const std::vector<std::uint8_t> played = test_support::ReadFileBytes(file);
  const auto sample = [&](std::size_t index) {
    std::int16_t value;
    std::memcpy(&value, &played[2 * index], 2);
    return value;
  };
  std::size_t first = 0;
  while (2 * first + 1 < played.size() && sample(first) == 0) ++first;
  ASSERT_EQ(first % 2, 0u);
  const std::size_t checked = std::size_t(calls - 1) * 1024;  // the last may be cut by the pause
  ASSERT_GE(played.size(), 2 * first + 4 * checked);
  for (std::size_t frame = 0; frame < checked; ++frame) {
    const std::int16_t left = sample(first + 2 * frame);
    ASSERT_EQ(left, static_cast<std::int16_t>(1 + frame % 30000)) << frame;
    ASSERT_EQ(sample(first + 2 * frame + 1), -left) << frame;
  }

  ::setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/played.raw", 1);
  const AudioOpenResult failed = machine.OpenAudio(wanted, [](void*, std::size_t) {});
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
}

TEST(SdlMachine, PlaysTheCallbacksFramesThroughAnAudioDevice) { RunInChild(CheckTheAudioOutput); }

}  // namespace
}  // namespace zemrak
