#include "sdl/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>

#include "machine/screen_png.h"
#include "sdl/screen_scaling.h"
#include "sdl/window_icon.h"
#include "sdl/x11_window.h"

namespace zemrak {
namespace {

constexpr std::uint64_t kUsPerSecond = 1'000'000;
// The desktop's events are taken at most this often by the polls that do not wait.
constexpr std::uint64_t kPumpIntervalUs = 1000;
// How long a window whose screen stays black waits before it is shown all the same.
constexpr std::uint64_t kBlankWindowHiddenUs = 1'000'000;
// The program's name for the window system and the sound server (a mixer lists it by it).
constexpr char kApplicationName[] = "Земрак";
// How long a notice stays in the window's title.
constexpr std::uint64_t kNoticeUs = 4'000'000;
// The window's class on X11 and its application id on Wayland: the name of the desktop entry, so
// that the desktop finds the entry's icon and name for the window.
constexpr char kApplicationId[] = "ru.zemrak.Zemrak";

volatile std::sig_atomic_t quit_signal = 0;
struct sigaction previous_sigint;
struct sigaction previous_sigterm;
int installed_machines = 0;

extern "C" void OnQuitSignal(int) { quit_signal = 1; }

void InstallSignalHandlers() {
  if (installed_machines++ != 0) return;
  quit_signal = 0;  // a new machine starts without a request to end
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait in progress ends, and the loop sees the request
  sigaction(SIGINT, &action, &previous_sigint);
  sigaction(SIGTERM, &action, &previous_sigterm);
}

void RestoreSignalHandlers() {
  if (--installed_machines != 0) return;
  sigaction(SIGINT, &previous_sigint, nullptr);
  sigaction(SIGTERM, &previous_sigterm, nullptr);
}

// BIOS ticks since local midnight, where the BIOS count would stand.
std::uint32_t TicksSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  const std::uint64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return static_cast<std::uint32_t>(seconds * kTimerClockHz / 65536);
}

std::uint16_t ToPixel(std::uint32_t rgb) {
  return static_cast<std::uint16_t>((((rgb >> 19) & 0x1F) << 10) | (((rgb >> 11) & 0x1F) << 5) |
                                    ((rgb >> 3) & 0x1F));
}

}  // namespace

SdlMachine::SdlMachine()
    : screen_(std::size_t{kScreenWidth} * kScreenHeight, 0),
      colours_(0x8000),
      surface_colours_(0x8000),
      start_(Clock::now()),
      start_ticks_(TicksSinceMidnight()) {
  const auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
  for (std::uint32_t p = 0; p < colours_.size(); ++p) {
    colours_[p] = (widen((p >> 10) & 0x1F) << 16) | (widen((p >> 5) & 0x1F) << 8) | widen(p & 0x1F);
  }
  InstallSignalHandlers();
  SDL_SetHint(SDL_HINT_APP_NAME, kApplicationName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kApplicationName);
}

SdlMachine::~SdlMachine() {
  CloseScreen();
  RestoreSignalHandlers();
}

bool SdlMachine::OpenScreen() {
  if (window_) return true;
  // The machine answers SIGINT and SIGTERM itself (QuitRequested), with or without a window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A reader's window, not a game: leave the desktop's compositor alone.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface the screen is copied into is the window system's own (shared memory on
  // X11), not a texture of a graphics renderer the library would otherwise put behind it (which
  // also makes the window anew): only the changed part of the screen then costs anything.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The library reads these from the environment only; a value given by the user stays.
  ::setenv("SDL_VIDEO_X11_WMCLASS", kApplicationId, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kApplicationId, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  video_started_ = true;
  EndProgramWhenX11ConnectionBreaks();

  settings_ = LoadWindowSettings();
  WindowSize size{kScreenWidth, kScreenHeight};
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    size = RememberedWindowSize(settings_.scale, usable.w, usable.h);
  }
  windowed_scale_ = WindowScale(size.width, size.height);
  // Made hidden, and shown with the first frame that has something on it already drawn in it
  // (ShowWindowWithFirstFrame), so that the first thing the window shows is the program's first
  // picture. The screen reaches the window through the window's own surface, part by part as it
  // changes (Present): no renderer, so no graphics context to ready and no window made twice, and
  // a small change (an animated item) costs only its own pixels, on a desktop without a graphics
  // processor too.
  window_ = SDL_CreateWindow(kApplicationName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_) DressWindow();
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    CloseScreen();
    return false;
  }

  SDL_DisplayMode mode;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_us_ = kUsPerSecond / static_cast<std::uint64_t>(mode.refresh_rate);
  }
  // The program draws its own cursor.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();

  std::fill(screen_.begin(), screen_.end(), 0);
  presented_.clear();  // the next present draws the whole window
  changed_ = true;
  shown_ = false;
  opened_us_ = ElapsedUs();
  return true;
}

void SdlMachine::ShowWindow() {
  if (!window_ || shown_) return;
  shown_ = true;
  SDL_ShowWindow(window_);
  if (settings_.fullscreen) SetFullscreen(true);
  exposed_ = true;
}

void SdlMachine::ShowWindowWithFirstFrame() {
  if (settings_.fullscreen && ShowFullscreenWithFirstFrame()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  const SDL_Rect changed = Render(surface);
  // On X11 the frame also becomes the window's background, so that the display server paints it
  // itself the moment the window is mapped; otherwise the window would show what lay beneath it
  // (black, mostly) until the update below reaches it. A full-screen start that could not be
  // made full screen before mapping is made larger by the window manager after mapping, which
  // would tile the background: it is shown the plain way.
  if (surface && !settings_.fullscreen) {
    background_picture_ = SetX11BackgroundPicture(window_, *surface);
  }
  ShowWindow();
  if (changed.w > 0 && changed.h > 0) SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

bool SdlMachine::ShowFullscreenWithFirstFrame() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  SDL_Rect monitor;
  if (!surface || SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &monitor) ||
      monitor.w <= 0 || monitor.h <= 0) {
    return false;
  }
  // The window keeps its own size, the one the window manager gives back when the reader leaves
  // the full screen; the window manager makes it as large as the monitor before it shows it.
  if (!SetX11FullscreenBeforeMapping(window_)) return false;
  if (SDL_Surface* frame =
          SDL_CreateRGBSurfaceWithFormat(0, monitor.w, monitor.h, 32, surface->format->format)) {
    Render(frame);
    background_picture_ = SetX11BackgroundPicture(window_, *frame);
    SDL_FreeSurface(frame);
  }
  ShowWindow();
  // Nothing goes into the window's surface, which still has the window's own size: the resize
  // and exposure the window manager's mapping brings make the next present, and that draws the
  // whole window at the monitor's size the same way.
  presented_.clear();
  return true;
}

void SdlMachine::DressWindow() {
  // The library's own legacy title is the UTF-8 bytes labelled Latin-1.
  SetX11LegacyTitle(window_, kApplicationName);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(kWindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
}

void SdlMachine::KeepWindowSettings() {
  const WindowSettings now{windowed_scale_, Fullscreen()};
  if (now != settings_) SaveWindowSettings(now);
  settings_ = now;
}

void SdlMachine::CloseScreen() {
  if (window_) KeepWindowSettings();
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  background_picture_ = false;
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last part of the library in use (the music may still hold the audio): let it go whole.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  video_started_ = false;
  changed_ = exposed_ = false;
}

std::uint16_t SdlMachine::ReadKeyWord() {
  Service(false);
  return keys_.Pop();
}

bool SdlMachine::MouseReset() {
  // A desktop always has a pointer.
  mouse_.Reset();
  return true;
}

std::uint64_t SdlMachine::ElapsedUs() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
}

std::uint32_t SdlMachine::BiosTicks() {
  Service(false);
  return start_ticks_ +
         static_cast<std::uint32_t>(ElapsedUs() * kTimerClockHz / (65536 * kUsPerSecond));
}

std::uint32_t SdlMachine::TimerClock() {
  // The timer's 65,536 periods make one BIOS tick, so the two clocks agree.
  return static_cast<std::uint32_t>(std::uint64_t{start_ticks_} * 65536 +
                                    ElapsedUs() * kTimerClockHz / kUsPerSecond);
}

void SdlMachine::Delay(std::uint32_t ms) {
  const std::uint64_t deadline = ElapsedUs() + std::uint64_t{ms} * 1000;
  Service(false);
  for (;;) {
    const std::uint64_t now = ElapsedUs();
    if (now >= deadline || QuitRequested()) return;
    WaitForEvent(std::min(deadline - now, MicrosecondsToPresent()));
    Service(true);
  }
}

void SdlMachine::IdleWait(std::uint32_t max_ms) {
  input_arrived_ = false;
  Service(true);
  const auto done = [this] { return input_arrived_ || !keys_.Empty() || QuitRequested(); };
  if (done()) return;
  const std::uint64_t start = ElapsedUs();
  // Also up at the next BIOS tick, which the event source reports.
  const std::uint64_t elapsed_ticks = start * kTimerClockHz / (65536 * kUsPerSecond);
  const std::uint64_t next_tick =
      ((elapsed_ticks + 1) * 65536 * kUsPerSecond + kTimerClockHz - 1) / kTimerClockHz;
  const std::uint64_t until = std::min(start + std::uint64_t{max_ms} * 1000, next_tick);
  for (;;) {
    const std::uint64_t now = ElapsedUs();
    if (now >= until) return;
    WaitForEvent(std::min(until - now, MicrosecondsToPresent()));
    Service(true);
    if (done()) return;
  }
}

bool SdlMachine::AudioOutputAvailable() { return SdlAudioOutput::Available(); }

std::vector<std::string> SdlMachine::AudioOutputNames() { return SdlAudioOutput::Names(); }

AudioOpenResult SdlMachine::OpenAudio(const AudioParameters& wanted, AudioCallback callback) {
  return audio_.Open(wanted, std::move(callback));
}

void SdlMachine::PauseAudio(bool paused) { audio_.Pause(paused); }

void SdlMachine::CloseAudio() { audio_.Close(); }

bool SdlMachine::QuitRequested() { return quit_ || quit_signal != 0; }

void SdlMachine::ShowNotice(std::string_view text) {
  if (!window_) return;
  const std::string title = std::string(kApplicationName) + " — " + std::string(text);
  SDL_SetWindowTitle(window_, title.c_str());
  SetX11LegacyTitle(window_, title);
  notice_until_us_ = std::max<std::uint64_t>(ElapsedUs() + kNoticeUs, 1);
}

void SdlMachine::ExpireNotice() {
  if (notice_until_us_ == 0 || ElapsedUs() < notice_until_us_ || !window_) return;
  notice_until_us_ = 0;
  SDL_SetWindowTitle(window_, kApplicationName);
  SetX11LegacyTitle(window_, kApplicationName);
}

void SdlMachine::WaitForEvent(std::uint64_t us) {
  if (!video_started_) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return;
  }
  const std::uint64_t ms = std::min<std::uint64_t>((us + 999) / 1000, INT_MAX);
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));  // leaves the event in the queue
}

void SdlMachine::Service(bool force) {
  if (video_started_) {
    const std::uint64_t now = ElapsedUs();
    if (force || !pumped_ || now - last_pump_us_ >= kPumpIntervalUs) {
      pumped_ = true;
      last_pump_us_ = now;
      SDL_Event event;
      while (SDL_PollEvent(&event)) HandleEvent(event);
      keyboard_.Flush();
    }
  }
  if (mouse_.Deliver()) input_arrived_ = true;
  ExpireNotice();
  PresentIfDue();
}

void SdlMachine::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      input_arrived_ = true;
      break;
    case SDL_WINDOWEVENT:
      // The window has been painted once it is exposed; a later exposure (a larger window, an
      // uncovered part) must not show the first frame again.
      if (background_picture_ && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                  event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        background_picture_ = false;
        ClearX11BackgroundPicture(window_);
      }
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        quit_ = true;
        input_arrived_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !Fullscreen()) {
        // The scale to come back to, also after full screen.
        windowed_scale_ = WindowScale(event.window.data1, event.window.data2);
        exposed_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SHOWN ||
                 event.window.event == SDL_WINDOWEVENT_RESTORED) {
        exposed_ = true;  // draw the window again
      }
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event);
      break;
    case SDL_TEXTINPUT:
      keyboard_.Text(event.text.text);
      input_arrived_ = true;
      break;
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PointerAt(event.button.x, event.button.y);
      const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_LEFT) mouse_.Button(1, pressed);
      if (event.button.button == SDL_BUTTON_RIGHT) mouse_.Button(2, pressed);
      break;
    }
    default:
      break;
  }
}

void SdlMachine::HandleKeyDown(const SDL_Event& event) {
  // SDL numbers physical keys by their USB usage.
  static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_KP_PERIOD == 0x63 &&
                SDL_SCANCODE_NONUSBACKSLASH == 0x64 && SDL_SCANCODE_RALT == 0xE6);
  const SDL_Keysym& key = event.key.keysym;
  const bool repeat = event.key.repeat != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  input_arrived_ = true;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (key.scancode == SDL_SCANCODE_F11 || (enter && alt)) {
    keyboard_.Flush();
    if (!repeat) ToggleFullscreen();
    return;
  }
  if (key.scancode == SDL_SCANCODE_F10) {
    keyboard_.Flush();
    if (!repeat) audio_.ToggleMute();
    return;
  }
  if (key.scancode == SDL_SCANCODE_F12) {
    keyboard_.Flush();
    if (!repeat) TakeScreenshot();
    return;
  }
  const PcKey pc_key = PcKeyFromUsbUsage(static_cast<std::uint16_t>(key.scancode));
  if (pc_key == 0) return;
  KeyModifiers modifiers;
  modifiers.shift = (key.mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (key.mod & KMOD_CTRL) != 0;
  modifiers.alt = (key.mod & KMOD_LALT) != 0;
  modifiers.caps_lock = (key.mod & KMOD_CAPS) != 0;
  modifiers.num_lock = (key.mod & KMOD_NUM) != 0;
  keyboard_.KeyDown(pc_key, modifiers, repeat);
}

void SdlMachine::PointerAt(int window_x, int window_y) {
  if (!window_) return;
  int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  SDL_GetWindowSizeInPixels(window_, &drawable_w, &drawable_h);
  if (drawable_w <= 0 || drawable_h <= 0) {
    drawable_w = window_w;
    drawable_h = window_h;
  }
  const ScreenPoint p =
      WindowToScreen(window_x, window_y, window_w, window_h, drawable_w, drawable_h);
  mouse_.PointerAt(p.x, p.y);
}

void SdlMachine::TakeScreenshot() {
  std::string error;
  if (auto name = WriteScreenshot(screen_.data(), kScreenWidth, kScreenHeight, &error)) {
    last_screenshot_ = std::move(*name);
    return;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  std::cerr << "zemrak: no screenshot written in " << (ec ? "the current folder" : folder.string())
            << ": " << error << "\n";
}

bool SdlMachine::Fullscreen() const {
  if (!window_) return false;
  // The window manager's idea, which its own key and other programs change too.
  if (const auto x11 = X11Fullscreen(window_)) return *x11;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlMachine::SetFullscreen(bool fullscreen) {
  if (!window_) return;
  ShowWindow();
  if (!SetX11Fullscreen(window_, fullscreen)) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  exposed_ = true;
}

void SdlMachine::ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

SDL_Rect SdlMachine::Render(SDL_Surface* surface) {
  if (!surface || surface->w <= 0 || surface->h <= 0) return SDL_Rect{};
  const ScreenPlacement place = PlaceScreen(surface->w, surface->h);
  const bool whole = exposed_ || presented_.size() != screen_.size() || place != placed_ ||
                     surface->format->format != surface_format_;
  if (surface->format->format != surface_format_) {
    surface_format_ = surface->format->format;
    for (std::uint32_t p = 0; p < surface_colours_.size(); ++p) {
      const std::uint32_t rgb = colours_[p];
      surface_colours_[p] =
          SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
  }
  if (place != placed_) {
    placed_ = place;
    source_column_.resize(std::size_t(place.width));
    for (int c = 0; c < place.width; ++c) source_column_[c] = c * kScreenWidth / place.width;
    source_row_.resize(std::size_t(place.height));
    for (int r = 0; r < place.height; ++r) source_row_[r] = r * kScreenHeight / place.height;
  }

  // The screen's rectangle that changed since the last present.
  int x0 = 0, x1 = kScreenWidth, y0 = 0, y1 = kScreenHeight;
  if (!whole) {
    y0 = kScreenHeight;
    y1 = 0;
    x0 = kScreenWidth;
    x1 = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      const std::uint16_t* now = screen_.data() + std::size_t(y) * kScreenWidth;
      const std::uint16_t* before = presented_.data() + std::size_t(y) * kScreenWidth;
      if (std::equal(now, now + kScreenWidth, before)) continue;
      y0 = std::min(y0, y);
      y1 = y + 1;
      int first = 0, last = kScreenWidth - 1;
      while (now[first] == before[first]) ++first;
      while (now[last] == before[last]) --last;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last + 1);
    }
    if (y1 <= y0) return SDL_Rect{};
  }
  // The window pixels that show it.
  const auto first_at = [](const std::vector<int>& source, int from) {
    return int(std::lower_bound(source.begin(), source.end(), from) - source.begin());
  };
  const int dx0 = first_at(source_column_, x0), dx1 = first_at(source_column_, x1);
  const int dy0 = first_at(source_row_, y0), dy1 = first_at(source_row_, y1);

  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SDL_Rect{};
  const int bytes_per_pixel = surface->format->BytesPerPixel;
  for (int dy = dy0; dy < dy1; ++dy) {
    // Bit 15 is kept in the screen memory but not shown.
    const std::uint16_t* from = screen_.data() + std::size_t(source_row_[dy]) * kScreenWidth;
    auto* row = static_cast<std::uint8_t*>(surface->pixels) +
                std::size_t(place.y + dy) * surface->pitch + std::size_t(place.x) * bytes_per_pixel;
    if (bytes_per_pixel == 4) {
      auto* to = reinterpret_cast<std::uint32_t*>(row);
      for (int dx = dx0; dx < dx1; ++dx)
        to[dx] = surface_colours_[from[source_column_[dx]] & 0x7FFF];
    } else {
      for (int dx = dx0; dx < dx1; ++dx) {
        const std::uint32_t value = surface_colours_[from[source_column_[dx]] & 0x7FFF];
        std::memcpy(row + std::size_t(dx) * bytes_per_pixel, &value, bytes_per_pixel);
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  presented_ = screen_;
  if (whole) return SDL_Rect{0, 0, surface->w, surface->h};
  return SDL_Rect{place.x + dx0, place.y + dy0, dx1 - dx0, dy1 - dy0};
}

void SdlMachine::Present() {
  const SDL_Rect changed = Render(SDL_GetWindowSurface(window_));
  if (changed.w > 0 && changed.h > 0) SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

std::uint64_t SdlMachine::MicrosecondsToPresent() const {
  if (!window_ || (!changed_ && !exposed_)) return UINT64_MAX;
  const std::uint64_t since = ElapsedUs() - last_present_us_;
  return since >= refresh_us_ ? 0 : refresh_us_ - since;
}

void SdlMachine::PresentIfDue() {
  if (MicrosecondsToPresent() == 0) PresentNow();
}

void SdlMachine::PresentNow() {
  if (!shown_) {
    // A screen still black right after the mode switch is no frame to show the window with;
    // if nothing comes, the window shows anyway after a while.
    const bool blank = std::all_of(screen_.begin(), screen_.end(),
                                   [](std::uint16_t p) { return (p & 0x7FFF) == 0; });
    if (blank && ElapsedUs() - opened_us_ < kBlankWindowHiddenUs) {
      last_present_us_ = ElapsedUs();  // look again a frame later
      return;
    }
    ShowWindowWithFirstFrame();
  } else {
    Present();
  }
  changed_ = exposed_ = false;
  last_present_us_ = ElapsedUs();
  presented_generation_ = ScreenGeneration();
}

std::optional<SdlMachine::WindowContent> SdlMachine::ReadWindowContent() {
  if (!window_) return std::nullopt;
  ShowWindow();
  Present();
  changed_ = exposed_ = false;
  last_present_us_ = ElapsedUs();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return std::nullopt;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
  if (!rgb) return std::nullopt;
  WindowContent content;
  content.width = rgb->w;
  content.height = rgb->h;
  content.pixels.resize(std::size_t(rgb->w) * rgb->h);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(rgb->pixels) + std::size_t(y) * rgb->pitch);
    std::transform(from, from + rgb->w, content.pixels.begin() + std::size_t(y) * rgb->w, ToPixel);
  }
  SDL_FreeSurface(rgb);
  return content;
}

std::unique_ptr<Machine> CreateDesktopMachine() { return std::make_unique<SdlMachine>(); }

void InstallDesktopMachine() {
  if (!HasMachine()) InstallMachine(CreateDesktopMachine());
}

}  // namespace zemrak
