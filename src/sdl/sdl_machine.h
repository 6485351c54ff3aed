// The desktop machine: the 640 x 480 screen in an SDL window ("Земрак", desktop_window.h), drawn
// into it by the screen presenter (screen_presenter.h), the desktop keyboard turned into BIOS key
// words, the desktop pointer into the mouse driver's positions and buttons, SIGINT and SIGTERM
// into a request to end (quit_signals.h), and the clocks from the system's steady clock.
//
// Desktop keys of its own, never passed to the program: Alt+Enter and F11 toggle borderless
// full screen (from the state the window is really in, whoever changed it last), F12 writes a
// screenshot into the screenshot folder (output_folders.h) and says where, F10 mutes and unmutes
// the audio output. The window's scale, full-screen state and fit are kept for the next run
// (window_settings.h). A failure that ends the program is shown in a message box where no
// terminal shows standard error.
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
#include "sdl/desktop_window.h"
#include "sdl/quit_signals.h"
#include "sdl/screen_presenter.h"
#include "sdl/sdl_audio_output.h"

struct SDL_Window;
union SDL_Event;

namespace zemrak {

class SdlMachine final : public MouseDriverMachine {
 public:
  SdlMachine();
  ~SdlMachine() override;
  SdlMachine(const SdlMachine&) = delete;
  SdlMachine& operator=(const SdlMachine&) = delete;

  // Lets the library's video start ahead of the screen's opening (DesktopWindow::StartVideoAhead)
  // once the program has asked whether an audio output is there and heard yes: the music's start
  // (opening the output, reading and parsing the module) then runs beside the video start. The
  // program's start allows it, not the tests, which change the environment the library reads.
  // Without music nothing would run beside it, and the video starts when the screen opens: a
  // program with a second thread pays for it in the library's video start (the display library
  // reads its keyboard tables through locked stdio once a thread exists).
  void AllowVideoAhead() { video_ahead_allowed_ = true; }

  bool OpenScreen() override;
  void CloseScreen() override;
  std::uint16_t* ScreenPixels() override { return screen_.data(); }
  void ScreenChanged() override {
    ScreenAreaChanged(0, 0, kScreenWidth, kScreenHeight);
  }
  void ScreenAreaChanged(int x0, int y0, int x1, int y1) override {
    presenter_.Touch({x0, y0, x1 - x0, y1 - y0});
    changed_ = true;
    CountScreenChange();
  }
  std::uint16_t ReadKeyWord() override;
  bool MouseReset() override;
  std::uint32_t BiosTicks() override;
  std::uint32_t TimerClock() override;
  void Delay(std::uint32_t ms) override;
  void DelayUntilKey(std::uint32_t ms) override;
  void IdleWait(std::uint32_t max_ms) override;
  bool AudioOutputAvailable() override;
  std::vector<std::string> AudioOutputNames() override;
  AudioOpenResult OpenAudio(const AudioParameters& wanted, AudioCallback callback) override;
  void PauseAudio(bool paused) override;
  void CloseAudio() override;
  bool QuitRequested() override;
  void ShowNotice(std::string_view text) override;
  void ShowFailure(std::string_view text) override;

  // For the test of the window: renders the screen into the window as a present would and reads
  // the window's drawable back (0RRRRRGGGGGBBBBB), with its size; nothing when it cannot.
  struct WindowContent {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;
  };
  std::optional<WindowContent> ReadWindowContent();

  // What the tests and the benchmarks look at.
  struct Diagnostics {
    SDL_Window* window = nullptr;  // null while closed
    bool audio_muted = false;
    // The screen generation the window showed at its last present, when that present was and
    // what the clock says now (microseconds since the machine was made).
    std::uint64_t presented_generation = 0;
    std::uint64_t last_present_us = 0;
    std::uint64_t now_us = 0;
    std::string last_screenshot;  // the name of the last screenshot written (F12), or empty
  };
  Diagnostics Diagnose() const;

 private:
  using Clock = std::chrono::steady_clock;

  // A poll point: takes the desktop's events (at most once a millisecond unless `force`), runs
  // the mouse handler, presents a changed screen when a refresh is due.
  void Service(bool force);
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_Event& event);
  void PointerAt(int window_x, int window_y);
  void TakeScreenshot();
  void PresentIfDue();
  void PresentNow();
  // Microseconds until a change may be presented (0 when it may now); UINT64_MAX for none waiting.
  std::uint64_t MicrosecondsToPresent() const;
  std::uint64_t ElapsedUs() const;
  // Waits for a desktop event at most `us`.
  void WaitForEvent(std::uint64_t us);

  std::vector<std::uint16_t> screen_;
  QuitSignals signals_;
  DesktopWindow window_;
  ScreenPresenter presenter_;
  bool changed_ = false;  // the screen changed since it was last shown
  std::uint64_t opened_us_ = 0;
  std::uint64_t last_present_us_ = 0;
  std::uint64_t presented_generation_ = 0;
  std::uint64_t last_pump_us_ = 0;
  bool pumped_ = false;
  bool quit_ = false;
  bool input_arrived_ = false;
  bool video_ahead_allowed_ = false;
  std::string last_screenshot_;

  BiosKeyBuffer keys_;
  KeyboardInput keyboard_{keys_};
  SdlAudioOutput audio_;

  Clock::time_point start_;
  std::uint32_t start_ticks_ = 0;  // BIOS ticks since midnight when the machine was made
};

// The desktop machine, for the program's start to install.
std::unique_ptr<Machine> CreateDesktopMachine();
// Installs the desktop machine unless a machine is installed already (tests install theirs), its
// video allowed to start ahead.
void InstallDesktopMachine();

}  // namespace zemrak
