// The narrow interface through which the issue reaches the machine it runs on, in the old
// machine's terms: the hi-colour screen, the BIOS keyboard buffer, the mouse driver, the clocks,
// and an audio output the music is played through.
// Two machines answer it: the desktop one (a real window) and the headless one (an in-memory
// screen, scripted input and a virtual clock) that the tests drive.
//
// Poll points. The mouse driver's event handler runs on the program's own thread, at the places
// where the program polls or waits (ReadKeyWord, BiosTicks, Delay, DelayUntilKey, IdleWait), as
// the interrupt would run between two steps of the main program. A changed screen is presented at
// those places too, at most once per display refresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zemrak {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Bits of the mouse driver's event mask and of the bits it passes to the handler.
inline constexpr std::uint16_t kMouseMoved = 0x01;
inline constexpr std::uint16_t kMouseLeftPressed = 0x02;
inline constexpr std::uint16_t kMouseLeftReleased = 0x04;
inline constexpr std::uint16_t kMouseRightPressed = 0x08;
inline constexpr std::uint16_t kMouseRightReleased = 0x10;

// Rates of the two clocks.
inline constexpr double kBiosTicksPerSecond = 1193182.0 / 65536.0;  // about 18.2
inline constexpr std::uint32_t kTimerClockHz = 1193182;

// The sample layout of an audio output: interleaved frames of `channels` samples each, signed
// 16-bit or 32-bit float in the machine's byte order.
enum class AudioSampleFormat { Int16, Float32 };

struct AudioParameters {
  int sample_rate = 48000;
  int channels = 2;  // 1 or 2
  AudioSampleFormat format = AudioSampleFormat::Int16;
  int buffer_frames = 1024;  // frames the output asks for at a time
  std::string device;        // one of AudioOutputNames(), or empty for the default output
};

// What OpenAudio answers: the layout obtained (the machine may change the rate and the buffer
// size it was asked for, never the channels or the format), or why no output could be opened.
struct AudioOpenResult {
  bool ok = false;
  AudioParameters parameters;
  std::string error;
};

class Machine {
 public:
  // Called with the event bits and the pointer position in driver units (1/8 pixel).
  using MouseHandler = std::function<void(std::uint16_t bits, std::int16_t x, std::int16_t y)>;

  virtual ~Machine() = default;

  // Screen. OpenScreen switches to the 640 x 480 hi-colour screen, every pixel 0, and answers
  // false when it cannot (no window can be opened); CloseScreen returns to the text console.
  virtual bool OpenScreen() = 0;
  virtual void CloseScreen() = 0;
  // The screen's 640 x 480 pixels, row by row without gaps; valid while the screen is open.
  virtual std::uint16_t* ScreenPixels() = 0;
  // Tells the machine that the screen has changed, to be presented at the next poll point.
  // Implementations call CountScreenChange().
  virtual void ScreenChanged() = 0;
  // The same for a change that lies inside the screen's columns [x0, x1) and rows [y0, y1): a
  // machine that shows only what changed need look only there. By default, ScreenChanged.
  virtual void ScreenAreaChanged(int x0, int y0, int x1, int y1) {
    static_cast<void>(x0), static_cast<void>(y0), static_cast<void>(x1), static_cast<void>(y1);
    ScreenChanged();
  }
  // How many times the screen has changed; lets the event source tell whether a pass drew.
  std::uint64_t ScreenGeneration() const { return screen_generation_; }

  // Keyboard: the next key word of the BIOS buffer (scan code high, CP866 character low), or 0
  // when none waits. Never waits.
  virtual std::uint16_t ReadKeyWord() = 0;

  // Mouse driver. Reset answers whether a mouse is there and removes the handler.
  virtual bool MouseReset() = 0;
  virtual void MouseSetPosition(std::int16_t x, std::int16_t y) = 0;
  virtual void MouseSetHorizontalRange(std::int16_t min, std::int16_t max) = 0;
  virtual void MouseSetVerticalRange(std::int16_t min, std::int16_t max) = 0;
  virtual void MouseSetMickeyRatio(std::int16_t horizontal, std::int16_t vertical) = 0;
  virtual void MouseSetHandler(std::uint16_t event_mask, MouseHandler handler) = 0;

  // Clocks: the BIOS tick count (about 18.2 a second), the 1,193,182 Hz timer clock in 32 bits
  // that wraps, the run time's millisecond wait.
  virtual std::uint32_t BiosTicks() = 0;
  virtual std::uint32_t TimerClock() = 0;
  virtual void Delay(std::uint32_t ms) = 0;
  // Delay, ended early as soon as a key word waits in the buffer or the program is asked to end;
  // for a pause that paces a loop and must not keep a key waiting.
  virtual void DelayUntilKey(std::uint32_t ms) = 0;
  // Sleeps until input arrives, the BIOS tick count moves on from where it stood as the wait
  // began, or max_ms have passed; for loops with nothing to do.
  virtual void IdleWait(std::uint32_t max_ms) = 0;

  // Fills `frames` frames at `samples` (int16_t or float, as the output was opened). Runs while
  // the output plays: on the desktop on the audio device's own thread, on the headless machine at
  // its poll points; it must not wait for the program's thread.
  using AudioCallback = std::function<void(void* samples, std::size_t frames)>;

  // Audio output: whether the machine has one the music could be played through. Asks only;
  // opens nothing.
  virtual bool AudioOutputAvailable() = 0;
  // Names of the outputs a setting can choose between (the default output is not among them).
  virtual std::vector<std::string> AudioOutputNames() = 0;
  // Opens one output, paused; at most one is open at a time. A machine whose output disappears
  // while it plays (unplugged) stops calling the callback; it stays open until closed.
  virtual AudioOpenResult OpenAudio(const AudioParameters& wanted, AudioCallback callback) = 0;
  // Starts (false) or stops (true) the calls of the callback; when this returns true, no call is
  // running any more.
  virtual void PauseAudio(bool paused) = 0;
  // Stops and closes the output; no call of the callback runs after it returns.
  virtual void CloseAudio() = 0;

  // True once the reader has closed the window or the program was asked to end (SIGINT,
  // SIGTERM); stays true.
  virtual bool QuitRequested() = 0;

  // Shows the reader one short line (UTF-8) for a few seconds without touching the 640 x 480
  // screen: on the desktop in the window's title. A newer notice replaces one still shown.
  virtual void ShowNotice(std::string_view text) = 0;

  // Shows the user the line (UTF-8) of a failure that ends the program, already written to
  // standard error, where no one may read it (started from the applications menu): on the
  // desktop in a message box, when a display exists and standard error is not a terminal.
  // Returns when the user has closed it, or at once.
  virtual void ShowFailure(std::string_view text) = 0;

 protected:
  void CountScreenChange() { ++screen_generation_; }

 private:
  std::uint64_t screen_generation_ = 0;
};

// The machine the program runs on; the program's start installs one.
Machine& TheMachine();
void InstallMachine(std::unique_ptr<Machine> machine);
bool HasMachine();

}  // namespace zemrak
