#include "sdl/desktop_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "machine/machine.h"
#include "sdl/window_icon.h"
#include "sdl/x11_window.h"

namespace zemrak {
namespace {

constexpr std::uint64_t kUsPerSecond = 1'000'000;
// How long a notice stays in the window's title.
constexpr std::uint64_t kNoticeUs = 4'000'000;
// The window's class on X11 and its application id on Wayland: the name of the desktop entry, so
// that the desktop finds the entry's icon and name for the window.
constexpr char kApplicationId[] = "ru.zemrak.Zemrak";

// Shows the rectangles of the window's surface the presenter drew last.
void UpdateWindow(SDL_Window* window, const ScreenPresenter& presenter) {
  std::vector<SDL_Rect> rects;
  for (const PixelRect& drawn : presenter.Drawn()) {
    if (!drawn.Empty()) rects.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
  }
  if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  }
}

// The window's title for old window managers and its icon.
void Dress(SDL_Window* window) {
  // The library's own legacy title is the UTF-8 bytes labelled Latin-1.
  SetX11LegacyTitle(window, kApplicationName);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(kWindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// The first frame as the hidden window's background, `width` x `height`, the screen scaled by the
// X server (SetX11ScaledBackground): where the screen lands at a whole factor that is a power of
// two (which the server's scaling hits exactly), in a pixel layout of four bytes that holds each
// colour whole, as the presents draw it.
bool SetScaledFirstFrame(SDL_Window* window, const std::vector<std::uint16_t>& screen,
                         const SDL_PixelFormat& format, int width, int height, ScreenFit fit) {
  if (format.BytesPerPixel != 4 || format.Rloss != 0 || format.Gloss != 0 || format.Bloss != 0) {
    return false;
  }
  const ScreenPlacement place = PlaceScreen(width, height, fit);
  const int factor = PlacementFactor(place);
  if (place.width != kScreenWidth * factor || place.height != kScreenHeight * factor ||
      (factor & (factor - 1)) != 0) {
    return false;
  }
  std::vector<std::uint32_t> pixels(screen.size());
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // Bit 15 is kept in the screen memory but not shown.
    const std::uint32_t rgb = ScreenColourRgb(screen[i] & 0x7FFF);
    pixels[i] = (((rgb >> 16) & 0xFF) << format.Rshift) | (((rgb >> 8) & 0xFF) << format.Gshift) |
                ((rgb & 0xFF) << format.Bshift) | format.Amask;
  }
  return SetX11ScaledBackground(window, pixels.data(), factor, place.x, place.y, width, height);
}

// What the library must be told before its video starts.
void PrepareVideoStart() {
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
}

}  // namespace

void DesktopWindow::StartVideoAhead() {
  if (window_ || video_started_ || made_ahead_ || video_starter_.joinable()) return;
  // Hints and environment are set here, before the thread runs: the library's video start reads
  // them without a lock.
  PrepareVideoStart();
  made_ahead_.emplace();
  video_starter_ = std::thread([made = &*made_ahead_] { StartVideo(*made); });
}

void DesktopWindow::AwaitVideoStart() {
  if (video_starter_.joinable()) video_starter_.join();
}

void DesktopWindow::StartVideo(Made& made) {
  made.video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (made.video) MakeHiddenWindow(made);
}

void DesktopWindow::MakeHiddenWindow(Made& made) {
  // Without a display the library falls back to drivers that show nothing; a window no one sees
  // is no window. A driver the user names is the user's choice.
  const char* named_driver = SDL_getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((!named_driver || named_driver[0] == '\0') && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    return;
  }
  EndProgramWhenX11ConnectionBreaks();

  made.settings = LoadWindowSettings(&made.settings_warning);
  WindowSize size{kScreenWidth, kScreenHeight};
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    size = RememberedWindowSize(made.settings.scale, usable.w, usable.h);
  }
  made.windowed_scale = WindowScale(size.width, size.height);
  // Made hidden, and shown with the first frame that has something on it already drawn in it
  // (ShowWithFirstFrame), so that the first thing the window shows is the program's first
  // picture. The screen reaches the window through the window's own surface, part by part as it
  // changes (Present): no renderer, so no graphics context to ready and no window made twice, and
  // a small change (an animated item) costs only its own pixels, on a desktop without a graphics
  // processor too.
  SDL_Window* window = SDL_CreateWindow(
      kApplicationName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window) return;
  Dress(window);
  if (!SDL_GetWindowSurface(window)) {
    SDL_DestroyWindow(window);
    return;
  }
  SDL_DisplayMode mode;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    made.refresh_us = kUsPerSecond / static_cast<std::uint64_t>(mode.refresh_rate);
  }
  // The program draws its own cursor.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  made.window = window;
}

bool DesktopWindow::Open() {
  if (window_) return true;
  AwaitVideoStart();
  Made made;
  if (made_ahead_) {
    made = std::move(*made_ahead_);
    made_ahead_.reset();
  } else {
    PrepareVideoStart();
    StartVideo(made);
  }
  if (!made.settings_warning.empty()) std::cerr << made.settings_warning << "\n";
  if (!made.video) return false;
  video_started_ = true;
  if (!made.window) {
    Close();
    return false;
  }
  window_ = made.window;
  settings_ = made.settings;
  fit_ = settings_.fit;
  windowed_scale_ = made.windowed_scale;
  refresh_us_ = made.refresh_us;
  shown_ = false;
  return true;
}

void DesktopWindow::Show() {
  if (!window_ || shown_) return;
  shown_ = true;
  SDL_ShowWindow(window_);
  if (settings_.fullscreen) SetFullscreen(true);
  exposed_ = true;
}

void DesktopWindow::ShowWithFirstFrame(ScreenPresenter& presenter,
                                       const std::vector<std::uint16_t>& screen) {
  if (settings_.fullscreen && ShowFullscreenWithFirstFrame(presenter, screen)) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  presenter.SetFit(fit_);
  if (surface && !settings_.fullscreen &&
      SetScaledFirstFrame(window_, screen, *surface->format, surface->w, surface->h, fit_)) {
    background_picture_ = true;
    Show();
    // The surface is drawn whole at the next present, which the mapping's exposure brings.
    presenter.Forget();
    return;
  }
  presenter.Render(screen, surface, exposed_);
  // On X11 the frame becomes the window's background instead, so that the display server paints
  // it itself the moment the window is mapped; otherwise the window would show what lay beneath
  // it (black, mostly) until an update reached it. The surface holds the same picture for the
  // presents to come, so the frame goes to the server once. A full-screen start that could not be
  // made full screen before mapping is made larger by the window manager after mapping, which
  // would tile the background: it is shown the plain way.
  if (surface && !settings_.fullscreen) {
    background_picture_ = SetX11BackgroundPicture(window_, *surface);
  }
  Show();
  if (!background_picture_) UpdateWindow(window_, presenter);
}

bool DesktopWindow::ShowFullscreenWithFirstFrame(ScreenPresenter& presenter,
                                                 const std::vector<std::uint16_t>& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  SDL_Rect monitor;
  if (!surface || SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &monitor) ||
      monitor.w <= 0 || monitor.h <= 0) {
    return false;
  }
  // The window keeps its own size, the one the window manager gives back when the reader leaves
  // the full screen; the window manager makes it as large as the monitor before it shows it.
  if (!SetX11FullscreenBeforeMapping(window_)) return false;
  presenter.SetFit(fit_);
  if (SetScaledFirstFrame(window_, screen, *surface->format, monitor.w, monitor.h, fit_)) {
    background_picture_ = true;
  } else if (SDL_Surface* frame =
                 SDL_CreateRGBSurfaceWithFormat(0, monitor.w, monitor.h, 32,
                                                surface->format->format)) {
    presenter.Render(screen, frame, exposed_);
    background_picture_ = SetX11BackgroundPicture(window_, *frame);
    SDL_FreeSurface(frame);
  }
  Show();
  // Nothing goes into the window's surface, which still has the window's own size: the resize
  // and exposure the window manager's mapping brings make the next present, and that draws the
  // whole window at the monitor's size the same way.
  presenter.Forget();
  return true;
}

void DesktopWindow::Present(ScreenPresenter& presenter, const std::vector<std::uint16_t>& screen) {
  presenter.SetFit(fit_);
  presenter.Render(screen, SDL_GetWindowSurface(window_), exposed_);
  UpdateWindow(window_, presenter);
}

void DesktopWindow::KeepSettings() {
  const WindowSettings now{windowed_scale_, Fullscreen(), fit_};
  if (now != settings_) SaveWindowSettings(now);
  settings_ = now;
}

void DesktopWindow::Close() {
  AwaitVideoStart();
  if (made_ahead_) {
    // Made ahead for a screen that never opened (the program ended before it): no settings kept.
    if (made_ahead_->window) {
      SDL_StopTextInput();
      SDL_DestroyWindow(made_ahead_->window);
    }
    if (made_ahead_->video) video_started_ = true;
    made_ahead_.reset();
  }
  if (window_) KeepSettings();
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
  exposed_ = false;
}

bool DesktopWindow::HandleEvent(const SDL_WindowEvent& event) {
  // The window has been painted once it is exposed; a later exposure (a larger window, an
  // uncovered part) must not show the first frame again.
  if (background_picture_ &&
      (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
    background_picture_ = false;
    ClearX11BackgroundPicture(window_);
  }
  if (event.event == SDL_WINDOWEVENT_CLOSE) return true;
  if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED && !Fullscreen()) {
    // The scale to come back to, also after full screen.
    windowed_scale_ = WindowScale(event.data1, event.data2);
    exposed_ = true;
  } else if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SHOWN ||
             event.event == SDL_WINDOWEVENT_RESTORED) {
    exposed_ = true;  // draw the window again
  }
  return false;
}

ScreenPoint DesktopWindow::ScreenPointAt(int window_x, int window_y) const {
  int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  SDL_GetWindowSizeInPixels(window_, &drawable_w, &drawable_h);
  if (drawable_w <= 0 || drawable_h <= 0) {
    drawable_w = window_w;
    drawable_h = window_h;
  }
  return WindowToScreen(window_x, window_y, window_w, window_h, drawable_w, drawable_h, fit_);
}

bool DesktopWindow::Fullscreen() const {
  if (!window_) return false;
  // The window manager's idea, which its own key and other programs change too.
  if (const auto x11 = X11Fullscreen(window_)) return *x11;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DesktopWindow::SetFullscreen(bool fullscreen) {
  if (!window_) return;
  Show();
  if (!SetX11Fullscreen(window_, fullscreen)) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  exposed_ = true;
}

void DesktopWindow::ShowNotice(std::string_view text, std::uint64_t now_us) {
  if (!window_) return;
  const std::string title = std::string(kApplicationName) + " — " + std::string(text);
  SDL_SetWindowTitle(window_, title.c_str());
  SetX11LegacyTitle(window_, title);
  notice_until_us_ = std::max<std::uint64_t>(now_us + kNoticeUs, 1);
}

void DesktopWindow::ExpireNotice(std::uint64_t now_us) {
  if (notice_until_us_ == 0 || now_us < notice_until_us_ || !window_) return;
  notice_until_us_ = 0;
  SDL_SetWindowTitle(window_, kApplicationName);
  SetX11LegacyTitle(window_, kApplicationName);
}

}  // namespace zemrak
