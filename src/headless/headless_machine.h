// The machine the tests run the program on: an in-memory screen, a virtual clock, and input from
// a script of timed key words, pointer moves, button changes and a window close. Waits advance the
// virtual clock at once, so a test drives a whole reading session in milliseconds; a budget of
// poll points makes a loop that never ends fail the test instead of hanging it. An open audio
// output is played on the virtual clock: each buffer is asked of the callback when virtual time
// reaches it, and everything rendered is kept for the test to look at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/bios_keyboard.h"
#include "machine/machine.h"
#include "machine/mouse_driver.h"

namespace zemrak {

class HeadlessMachine final : public MouseDriverMachine {
 public:
  // Poll points allowed before StepBudgetExceeded is thrown, unless SetStepBudget says otherwise.
  static constexpr std::uint64_t kDefaultStepBudget = 2'000'000;

  HeadlessMachine();
  ~HeadlessMachine() override;
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  // --- The script. Times are virtual milliseconds since the machine was made; inputs scripted for
  // the same time arrive in the order they were scripted, at the first poll point at or after it.
  // A key word into the BIOS buffer; `held_repeat` makes it an auto-repeat of a held key, which
  // the buffer takes only when empty.
  void ScriptKey(std::uint64_t at_ms, std::uint16_t word, bool held_repeat = false);
  // The pointer to screen pixel (x, y); the driver confines it to its range.
  void ScriptMouseMove(std::uint64_t at_ms, int x, int y);
  // Button 1 (left) or 2 (right) down or up.
  void ScriptButton(std::uint64_t at_ms, int button, bool pressed);
  // A click: press at at_ms, release at at_ms + hold_ms.
  void ScriptClick(std::uint64_t at_ms, int button, std::uint64_t hold_ms = 50);
  // The reader closes the window: QuitRequested becomes true.
  void ScriptClose(std::uint64_t at_ms);
  // Runs `look` when the clock reaches at_ms, as the screen then stands (for a test that checks
  // pixels in the middle of a modal loop); it is no input to the program and ends no wait, so a
  // session runs the same with looks or without.
  void ScriptLook(std::uint64_t at_ms, std::function<void()> look);
  // The audio output disappears (unplugged): the callback is not called any more.
  void ScriptAudioOutputLost(std::uint64_t at_ms);
  // Scripted inputs that have not arrived yet.
  std::size_t PendingInputs() const { return script_.size(); }

  // --- Settings.
  void SetMousePresent(bool present) { mouse_present_ = present; }
  // Whether OpenScreen succeeds (false: as a desktop without a display).
  void SetScreenAvailable(bool available) { screen_available_ = available; }
  // Whether the machine has an audio output (true by default); without one OpenAudio fails.
  void SetAudioOutputAvailable(bool available) { audio_output_available_ = available; }
  // The outputs a setting can name (one, "Virtual output", by default).
  void SetAudioOutputNames(std::vector<std::string> names) { audio_names_ = std::move(names); }
  void SetStepBudget(std::uint64_t poll_points) { step_budget_ = poll_points; }
  // Virtual microseconds every poll point costs (0 by default: time passes only in waits).
  void SetPollCostUs(std::uint64_t us) { poll_cost_us_ = us; }
  void RequestQuit() { quit_ = true; }
  // Sets the timer clock's reading now, as if the machine had been started at another time of
  // day; it goes on counting from there. The BIOS tick count is left alone.
  void SetTimerClock(std::uint32_t periods);

  // --- Observation.
  std::uint64_t NowUs() const { return now_us_; }
  std::uint64_t NowMs() const { return now_us_ / 1000; }
  std::uint64_t PollPoints() const { return poll_points_; }
  bool ScreenOpen() const { return screen_open_; }
  // How often the program said the screen changed.
  std::uint64_t ChangeCount() const { return change_count_; }
  // The pixel at (x, y) of the screen (kept after CloseScreen); 0 outside it.
  std::uint16_t PixelAt(int x, int y) const;
  const std::vector<std::uint16_t>& Screen() const { return screen_; }
  bool SavePng(const std::filesystem::path& path) const;
  const MouseDriver& Mouse() const { return mouse_; }
  const BiosKeyBuffer& KeyBuffer() const { return keys_; }
  // The audio output: whether one is open and playing, what it was opened with, how often the
  // callback was called, and every frame rendered (interleaved, in the opened sample format).
  bool AudioOpen() const { return audio_open_; }
  bool AudioPlaying() const { return audio_open_ && !audio_paused_ && !audio_lost_; }
  const AudioParameters& OpenedAudio() const { return audio_parameters_; }
  std::uint64_t AudioCallbacks() const { return audio_callbacks_; }
  const std::vector<std::int16_t>& RenderedAudio16() const { return rendered16_; }
  const std::vector<float>& RenderedAudioFloat() const { return rendered_float_; }
  // The screen and audio calls the program made, in order: "OpenScreen", "CloseScreen",
  // "OpenAudio", "PlayAudio", "PauseAudio", "CloseAudio".
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearRenderedAudio() {
    rendered16_.clear();
    rendered_float_.clear();
  }
  // The notices the program showed, with the virtual time of each.
  struct Notice {
    std::uint64_t at_ms = 0;
    std::string text;
  };
  const std::vector<Notice>& Notices() const { return notices_; }
  // The failures the program showed the user (ShowFailure), in order.
  const std::vector<std::string>& Failures() const { return failures_; }
  // Lets the clock run to at_ms (never backwards), with scripted inputs arriving on the way;
  // not a poll point of the program's.
  void AdvanceTo(std::uint64_t at_ms);

  // --- Machine.
  bool OpenScreen() override;
  void CloseScreen() override;
  std::uint16_t* ScreenPixels() override;
  void ScreenChanged() override {
    ++change_count_;
    CountScreenChange();
  }
  std::uint16_t ReadKeyWord() override;
  bool MouseReset() override;
  std::uint32_t BiosTicks() override;
  std::uint32_t TimerClock() override;
  void Delay(std::uint32_t ms) override;
  void DelayUntilKey(std::uint32_t ms) override;
  void IdleWait(std::uint32_t max_ms) override;
  bool AudioOutputAvailable() override { return audio_output_available_; }
  std::vector<std::string> AudioOutputNames() override;
  AudioOpenResult OpenAudio(const AudioParameters& wanted, AudioCallback callback) override;
  void PauseAudio(bool paused) override;
  void CloseAudio() override;
  bool QuitRequested() override { return quit_; }
  void ShowNotice(std::string_view text) override { notices_.push_back({NowMs(), std::string(text)}); }
  void ShowFailure(std::string_view text) override { failures_.emplace_back(text); }

 private:
  std::vector<Notice> notices_;
  std::vector<std::string> failures_;
  struct Input {
    enum class Kind { Key, Move, Button, Close, AudioLost, Look } kind;
    std::uint16_t word = 0;
    bool flag = false;  // held repeat (Key), pressed (Button)
    int x = 0, y = 0;   // position (Move), button (Button: x)
    std::function<void()> look = {};
  };

  // A poll point: counts against the budget, lets inputs due by now arrive, runs the handler.
  void Poll();
  // Moves the clock to `until_us`, letting every input due on the way arrive at its own time.
  void RunClockTo(std::uint64_t until_us);
  void Arrive(const Input& input);
  void Schedule(std::uint64_t at_ms, Input input);
  // Time of the next scripted input that `counts`, or UINT64_MAX.
  std::uint64_t NextInputUs(bool (*counts)(const Input&)) const;
  std::uint64_t NextTickUs() const;
  // Asks the callback for every buffer that falls due by the current virtual time.
  void RenderAudio();

  std::vector<std::uint16_t> screen_;
  bool screen_open_ = false;
  bool screen_available_ = true;
  std::uint64_t change_count_ = 0;

  BiosKeyBuffer keys_;
  bool mouse_present_ = true;
  bool audio_output_available_ = true;
  std::vector<std::string> audio_names_{"Virtual output"};
  bool audio_open_ = false;
  bool audio_paused_ = true;
  bool audio_lost_ = false;
  AudioParameters audio_parameters_;
  AudioCallback audio_callback_;
  std::uint64_t audio_resumed_us_ = 0;     // virtual time the output last started playing
  std::uint64_t audio_frames_played_ = 0;  // frames asked for since then
  std::uint64_t audio_callbacks_ = 0;
  std::vector<std::string> calls_;
  std::vector<std::int16_t> rendered16_;
  std::vector<float> rendered_float_;

  std::multimap<std::uint64_t, Input> script_;  // by time in microseconds; equal times in order
  std::uint64_t now_us_ = 0;
  std::uint64_t poll_points_ = 0;
  std::uint64_t step_budget_ = kDefaultStepBudget;
  std::uint64_t poll_cost_us_ = 0;
  bool quit_ = false;
  bool input_arrived_ = false;
  std::uint32_t timer_offset_ = 0;
};

}  // namespace zemrak
