// The reader's desktop window ("Земрак"): made hidden and shown with the program's first picture
// already drawn in it, scaled and letterboxed by the screen presenter (or fitted sharp, as the
// settings say), full screen borderless (from the state the window is really in, whoever changed
// it last), its title lent to short notices, and its scale, full-screen state and fit kept for
// the next run (window_settings.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sdl/screen_presenter.h"
#include "sdl/screen_scaling.h"
#include "sdl/window_settings.h"

struct SDL_Window;
struct SDL_WindowEvent;

namespace zemrak {

// The program's name for the window system and the sound server (a mixer lists it by it).
inline constexpr char kApplicationName[] = "Земрак";

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow() { Close(); }
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Starts the library's video and makes the hidden window on a thread of its own while the
  // program goes on with its own start (the video start is the longest step before the first
  // picture). The library is called from one thread at a time: whatever calls it next waits for
  // this first (AwaitVideoStart). Open takes what it made (and writes the settings file's
  // warning then, where it always comes); what no Open takes is let go again by Close.
  void StartVideoAhead();
  // Waits until a video start begun ahead has ended; at once when none runs.
  void AwaitVideoStart();
  // Starts the library's video (or takes the one started ahead) and makes the window, hidden;
  // false (nothing open) when it cannot.
  bool Open();
  // Keeps the window's settings, closes it and lets the library's video go.
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  // Whether the library's video runs (its events can be waited for).
  bool VideoStarted() const { return video_started_; }
  SDL_Window* Handle() const { return window_; }
  bool Shown() const { return shown_; }
  // The window must be drawn again whole (made larger, uncovered, shown).
  bool Exposed() const { return exposed_; }
  // The display's time between two pictures.
  std::uint64_t RefreshUs() const { return refresh_us_; }

  // Shows the window made hidden by Open, once.
  void Show();
  // Shows the window with the screen already drawn in it (the first present).
  void ShowWithFirstFrame(ScreenPresenter& presenter, const std::vector<std::uint16_t>& screen);
  // Draws and shows the changed part of the screen in the window, all of it when exposed.
  void Present(ScreenPresenter& presenter, const std::vector<std::uint16_t>& screen);
  // The window shows the screen as it was last presented.
  void MarkDrawn() { exposed_ = false; }

  // Whether the window is shown full screen, as the window manager says.
  bool Fullscreen() const;
  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

  // Takes a window event; answers whether it asks to close the window.
  bool HandleEvent(const SDL_WindowEvent& event);
  // The screen pixel under a pointer position in window coordinates.
  ScreenPoint ScreenPointAt(int window_x, int window_y) const;

  // Shows the text after the program's name in the title until ExpireNotice is called at least
  // a few seconds after `now_us`.
  void ShowNotice(std::string_view text, std::uint64_t now_us);
  void ExpireNotice(std::uint64_t now_us);

 private:
  // What starting the library's video and making the hidden window gave.
  struct Made {
    bool video = false;            // the library's video started
    SDL_Window* window = nullptr;  // the window, hidden; none where it could not be made
    WindowSettings settings;       // as read at the start
    std::string settings_warning;  // the settings file's problem, for standard error
    int windowed_scale = 1;
    std::uint64_t refresh_us = 16667;
  };
  static void StartVideo(Made& made);
  static void MakeHiddenWindow(Made& made);
  // The first frame for a start full screen, where the window manager makes the window as large
  // as its monitor as it maps it: the screen is drawn as large, the way the present at that size
  // will draw it. False (nothing done) where the window manager cannot be told before mapping.
  bool ShowFullscreenWithFirstFrame(ScreenPresenter& presenter,
                                    const std::vector<std::uint16_t>& screen);
  void KeepSettings();

  SDL_Window* window_ = nullptr;
  bool video_started_ = false;
  std::thread video_starter_;         // the video start begun ahead, while it runs
  std::optional<Made> made_ahead_;    // what it made, until Open or Close takes it
  bool shown_ = false;               // shown since it was opened
  bool background_picture_ = false;  // the window's background is still its first frame
  bool exposed_ = false;
  WindowSettings settings_;  // as read at the start, then as last kept
  int windowed_scale_ = 1;   // the scale of the window when not full screen
  ScreenFit fit_ = ScreenFit::Whole;
  std::uint64_t refresh_us_ = 16667;
  std::uint64_t notice_until_us_ = 0;  // 0: the title is the program's name
};

}  // namespace zemrak
