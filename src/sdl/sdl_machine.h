// The desktop machine: the 640 x 480 screen in an SDL window ("Земрак"), scaled by a whole factor
// and letterboxed, the desktop keyboard turned into BIOS key words, the desktop pointer into the
// mouse driver's positions and buttons, and the clocks from the system's steady clock.
//
// Desktop keys of its own, never passed to the program: Alt+Enter and F11 toggle borderless
// full screen (from the state the window is really in, whoever changed it last), F12 writes a
// screenshot into the current directory, F10 mutes and unmutes the audio output. The window's
// scale and full-screen state are kept for the next run (window_settings.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/bios_keyboard.h"
#include "machine/machine.h"
#include "machine/mouse_driver.h"
#include "sdl/screen_scaling.h"
#include "sdl/sdl_audio_output.h"
#include "sdl/window_settings.h"

struct SDL_Window;
struct SDL_Rect;
struct SDL_Surface;
union SDL_Event;

namespace zemrak {

class SdlMachine final : public MouseDriverMachine {
 public:
  SdlMachine();
  ~SdlMachine() override;
  SdlMachine(const SdlMachine&) = delete;
  SdlMachine& operator=(const SdlMachine&) = delete;

  bool OpenScreen() override;
  void CloseScreen() override;
  std::uint16_t* ScreenPixels() override { return screen_.data(); }
  void ScreenChanged() override {
    changed_ = true;
    CountScreenChange();
  }
  std::uint16_t ReadKeyWord() override;
  bool MouseReset() override;
  std::uint32_t BiosTicks() override;
  std::uint32_t TimerClock() override;
  void Delay(std::uint32_t ms) override;
  void IdleWait(std::uint32_t max_ms) override;
  bool AudioOutputAvailable() override;
  std::vector<std::string> AudioOutputNames() override;
  AudioOpenResult OpenAudio(const AudioParameters& wanted, AudioCallback callback) override;
  void PauseAudio(bool paused) override;
  void CloseAudio() override;
  bool QuitRequested() override;
  void ShowNotice(std::string_view text) override;

  // For the test of the window: renders the screen into the window as a present would and reads
  // the window's drawable back (0RRRRRGGGGGBBBBB), with its size; nothing when it cannot.
  struct WindowContent {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;
  };
  std::optional<WindowContent> ReadWindowContent();
  // Whether the window is shown full screen, as the window manager says.
  bool Fullscreen() const;
  // The window, for the tests that look at it as the desktop sees it; null while closed.
  SDL_Window* Window() const { return window_; }
  bool AudioMuted() const { return audio_.Muted(); }
  // For the benchmarks: the screen generation the window showed at its last present, when that
  // present was and what the clock says now (microseconds since the machine was made).
  std::uint64_t PresentedGeneration() const { return presented_generation_; }
  std::uint64_t LastPresentUs() const { return last_present_us_; }
  std::uint64_t NowUs() const { return ElapsedUs(); }
  // The name of the last screenshot written (F12), empty before the first.
  const std::string& LastScreenshot() const { return last_screenshot_; }

 private:
  using Clock = std::chrono::steady_clock;

  // A poll point: takes the desktop's events (at most once a millisecond unless `force`), runs
  // the mouse handler, presents a changed screen when a refresh is due.
  void Service(bool force);
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_Event& event);
  void PointerAt(int window_x, int window_y);
  void ToggleFullscreen();
  void SetFullscreen(bool fullscreen);
  // The window's title for old window managers and its icon.
  void DressWindow();
  // Shows the window made hidden by OpenScreen, once.
  void ShowWindow();
  // Shows the window with the screen already drawn in it (the first present).
  void ShowWindowWithFirstFrame();
  // The same for a start full screen, where the window manager makes the window as large as its
  // monitor as it maps it: the screen is drawn as large, the way the present at that size will
  // draw it. False (nothing done) where the window manager cannot be told before mapping.
  bool ShowFullscreenWithFirstFrame();
  void KeepWindowSettings();
  void TakeScreenshot();
  // Puts the window's title back once a notice has been shown long enough.
  void ExpireNotice();
  // Copies what changed of the screen since the last present (all of it when the window must be
  // drawn again) into the window's surface (or a picture of the window's pixel format), scaled
  // to its place; answers the rectangle that changed (empty for none).
  SDL_Rect Render(SDL_Surface* surface);
  // Renders and shows the changed rectangle in the window.
  void Present();
  void PresentIfDue();
  void PresentNow();
  // Microseconds until a change may be presented (0 when it may now); UINT64_MAX for none waiting.
  std::uint64_t MicrosecondsToPresent() const;
  std::uint64_t ElapsedUs() const;
  // Waits for a desktop event at most `us`.
  void WaitForEvent(std::uint64_t us);

  std::vector<std::uint16_t> screen_;
  std::vector<std::uint32_t> colours_;  // 0RRRRRGGGGGBBBBB (bit 15 ignored) to 0x00RRGGBB
  SDL_Window* window_ = nullptr;
  std::vector<std::uint32_t> surface_colours_;  // the same in the window surface's format
  std::uint32_t surface_format_ = 0;            // the format surface_colours_ was made for
  std::vector<std::uint16_t> presented_;        // the screen as last shown; empty: none yet
  ScreenPlacement placed_;                      // where it was shown
  std::vector<int> source_column_;              // the screen column of each placed column
  std::vector<int> source_row_;                 // the screen row of each placed row
  std::uint64_t notice_until_us_ = 0;  // 0: the title is the program's name
  bool video_started_ = false;
  bool changed_ = false;             // the screen changed since it was last shown
  bool shown_ = false;               // the window has been shown since the screen was opened
  bool background_picture_ = false;  // the window's background is still its first frame
  std::uint64_t opened_us_ = 0;
  bool exposed_ = false;     // the window needs drawing again (resized, uncovered)
  WindowSettings settings_;  // as read at the start, then as last kept
  int windowed_scale_ = 1;   // the scale of the window when not full screen
  std::uint64_t refresh_us_ = 16667;
  std::uint64_t last_present_us_ = 0;
  std::uint64_t presented_generation_ = 0;
  std::uint64_t last_pump_us_ = 0;
  bool pumped_ = false;
  bool quit_ = false;
  bool input_arrived_ = false;
  std::string last_screenshot_;

  BiosKeyBuffer keys_;
  KeyboardInput keyboard_{keys_};
  SdlAudioOutput audio_;

  Clock::time_point start_;
  std::uint32_t start_ticks_ = 0;  // BIOS ticks since midnight when the machine was made
};

// The desktop machine, for the program's start to install.
std::unique_ptr<Machine> CreateDesktopMachine();
// Installs the desktop machine unless a machine is installed already (tests install theirs).
void InstallDesktopMachine();

}  // namespace zemrak
