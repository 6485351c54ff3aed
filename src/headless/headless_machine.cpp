/*
 * Runs a program against a clock that is only a counter of microseconds. RunClockTo alone moves
 * the counter: it takes scripted inputs out in time order, sets the clock to the time of each,
 * asks the audio callback for the buffers due by then and hands the input to Arrive. The waits
 * work out how far to jump and leave the rest to it, so they take no real time. Waits, key reads
 * and tick reads first pass through Poll, which counts them against the budget.
 */
#include "headless/headless_machine.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "machine/screen_png.h"

namespace zemrak {
namespace {

constexpr std::uint64_t kUsPerSecond = 1'000'000;
// One BIOS tick is 65,536 periods of the timer clock.
constexpr std::uint64_t kTickPeriodsTimesUs = 65536 * kUsPerSecond;

std::uint64_t TicksAt(std::uint64_t us) { return us * kTimerClockHz / kTickPeriodsTimesUs; }

constexpr std::size_t kScreenPixels = std::size_t{kScreenWidth} * kScreenHeight;

// The screen of the last machine that ended, kept for the next one: a program that makes a
// machine for every run (a test suite, a fuzzer) would otherwise have the system map, fault in and
// unmap the screen's pages each time. While it is kept, AddressSanitizer reports any access to it
// as one to freed memory.
std::vector<std::uint16_t>& KeptScreen() {
  // Lives on the heap and has no destructor run, so a machine that ends as late as program exit
  // can still hand its screen over.
  static auto* const kept = new std::vector<std::uint16_t>;  // never destroyed
  return *kept;
}

std::vector<std::uint16_t> NewScreen() {
  std::vector<std::uint16_t> screen = std::exchange(KeptScreen(), {});
  if (screen.size() != kScreenPixels) return std::vector<std::uint16_t>(kScreenPixels, 0);
  // The kept buffer is poisoned, so this must come before the memset, whose own writes would
  // otherwise be reported. The memset removes the last machine's pixels.
  ASAN_UNPOISON_MEMORY_REGION(screen.data(), kScreenPixels * sizeof(std::uint16_t));
  std::memset(screen.data(), 0, kScreenPixels * sizeof(std::uint16_t));
  return screen;
}

}  // namespace

HeadlessMachine::HeadlessMachine() : screen_(NewScreen()) {}

HeadlessMachine::~HeadlessMachine() {
  if (screen_.size() != kScreenPixels || !KeptScreen().empty()) return;
  // The move below hands over the same allocation without touching its elements, so the poison set
  // here stays in force.
  ASAN_POISON_MEMORY_REGION(screen_.data(), kScreenPixels * sizeof(std::uint16_t));
  KeptScreen() = std::move(screen_);
}

void HeadlessMachine::Schedule(std::uint64_t at_ms, Input input) {
  // multimap keeps inputs of equal time in the order they were inserted.
  script_.emplace(at_ms * 1000, input);
}

void HeadlessMachine::ScriptKey(std::uint64_t at_ms, std::uint16_t word, bool held_repeat) {
  Schedule(at_ms, {Input::Kind::Key, word, held_repeat});
}

void HeadlessMachine::ScriptMouseMove(std::uint64_t at_ms, int x, int y) {
  Schedule(at_ms, {Input::Kind::Move, 0, false, x, y});
}

void HeadlessMachine::ScriptButton(std::uint64_t at_ms, int button, bool pressed) {
  Schedule(at_ms, {Input::Kind::Button, 0, pressed, button, 0});
}

void HeadlessMachine::ScriptClick(std::uint64_t at_ms, int button, std::uint64_t hold_ms) {
  ScriptButton(at_ms, button, true);
  ScriptButton(at_ms + hold_ms, button, false);
}

void HeadlessMachine::ScriptClose(std::uint64_t at_ms) { Schedule(at_ms, {Input::Kind::Close}); }

void HeadlessMachine::ScriptLook(std::uint64_t at_ms, std::function<void()> look) {
  Schedule(at_ms, {Input::Kind::Look, 0, false, 0, 0, std::move(look)});
}

void HeadlessMachine::ScriptAudioOutputLost(std::uint64_t at_ms) {
  Schedule(at_ms, {Input::Kind::AudioLost});
}

std::uint16_t HeadlessMachine::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return screen_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

bool HeadlessMachine::SavePng(const std::filesystem::path& path) const {
  return WritePixelsPng(path, screen_.data(), kScreenWidth, kScreenHeight);
}

void HeadlessMachine::AdvanceTo(std::uint64_t at_ms) { RunClockTo(at_ms * 1000); }

bool HeadlessMachine::OpenScreen() {
  calls_.push_back("OpenScreen");
  if (!screen_available_) return false;
  std::memset(screen_.data(), 0, screen_.size() * sizeof(std::uint16_t));
  screen_open_ = true;
  return true;
}

void HeadlessMachine::CloseScreen() {
  if (screen_open_) calls_.push_back("CloseScreen");
  screen_open_ = false;
}

std::uint16_t* HeadlessMachine::ScreenPixels() { return screen_.data(); }

std::uint16_t HeadlessMachine::ReadKeyWord() {
  Poll();
  return keys_.Pop();
}

bool HeadlessMachine::MouseReset() {
  if (!mouse_present_) return false;
  mouse_.Reset();
  return true;
}

std::uint32_t HeadlessMachine::BiosTicks() {
  Poll();
  return static_cast<std::uint32_t>(TicksAt(now_us_));
}

// Not a poll point: a reading costs no budget, moves no time and lets no input arrive. The result
// wraps at 32 bits.
std::uint32_t HeadlessMachine::TimerClock() {
  return static_cast<std::uint32_t>(now_us_ * kTimerClockHz / kUsPerSecond) + timer_offset_;
}

void HeadlessMachine::SetTimerClock(std::uint32_t periods) {
  // With the offset at 0, TimerClock gives the bare reading. The difference may wrap: for a bare
  // reading of 1000 and periods of 200 it is 2^32 - 800, and the 32-bit sum is 200 again.
  timer_offset_ = 0;
  timer_offset_ = periods - TimerClock();
}

void HeadlessMachine::Delay(std::uint32_t ms) {
  Poll();
  RunClockTo(now_us_ + std::uint64_t{ms} * 1000);
}

void HeadlessMachine::DelayUntilKey(std::uint32_t ms) {
  Poll();
  const std::uint64_t until = now_us_ + std::uint64_t{ms} * 1000;
  // Each round jumps to the next key or close, or to the end of the wait if that is earlier. Moves
  // and buttons on the way arrive without ending it.
  while (keys_.Empty() && !quit_ && now_us_ < until) {
    RunClockTo(std::min(until, NextInputUs([](const Input& input) {
                          return input.kind == Input::Kind::Key ||
                                 input.kind == Input::Kind::Close;
                        })));
  }
}

void HeadlessMachine::IdleWait(std::uint32_t max_ms) {
  // The tick that ends the wait is the one after the count as the wait begins.
  const std::uint64_t next_tick = NextTickUs();
  const std::uint64_t limit = now_us_ + std::uint64_t{max_ms} * 1000;
  // Cleared right before the Poll, so it tells only of inputs arriving in it. A Poll with a cost
  // may already pass the tick or the limit taken above; the clock then stays where it is.
  input_arrived_ = false;
  Poll();
  if (input_arrived_ || !keys_.Empty() || quit_) return;
  // A look is no input: the wait goes on through it, so that looking changes nothing.
  RunClockTo(std::min({limit, next_tick, NextInputUs([](const Input& input) {
                         return input.kind != Input::Kind::Look &&
                                input.kind != Input::Kind::AudioLost;
                       })}));
}

void HeadlessMachine::Poll() {
  // With a budget of 3 the third poll point passes and the fourth throws, before the clock moves.
  if (++poll_points_ > step_budget_) {
    throw std::runtime_error("headless machine: the budget of " + std::to_string(step_budget_) +
                             " poll points is spent, at virtual time " + std::to_string(NowMs()) +
                             " ms; does a loop never end?");
  }
  RunClockTo(now_us_ + poll_cost_us_);
}

// With inputs at 2000 and 7000, a run from 0 to 5000 stops at 2000 for the first, goes on to 5000
// and leaves the second in the script.
void HeadlessMachine::RunClockTo(std::uint64_t until_us) {
  while (!script_.empty() && script_.begin()->first <= until_us) {
    const auto first = script_.begin();
    now_us_ = std::max(now_us_, first->first);
    // Copied and erased before it arrives, because a look may script inputs or advance the clock
    // itself, and such a nested run must not meet this input again.
    const Input input = first->second;
    script_.erase(first);
    // Buffers due by this time are asked for before the input acts, so an output lost now has
    // still played up to now.
    RenderAudio();
    Arrive(input);
    // The handler runs as the input arrives, as the driver's interrupt would.
    mouse_.Deliver();
  }
  now_us_ = std::max(now_us_, until_us);
  RenderAudio();
  mouse_.Deliver();
}

void HeadlessMachine::Arrive(const Input& input) {
  if (input.kind == Input::Kind::Look) {
    input.look();
    return;
  }
  // A lost output is nothing the program reads.
  if (input.kind != Input::Kind::AudioLost) input_arrived_ = true;
  switch (input.kind) {
    case Input::Kind::Key:
      keys_.Push(input.word, input.flag);
      break;
    case Input::Kind::Move:
      // Without a mouse the move is dropped here, yet it has set input_arrived_ and so still ends
      // an IdleWait.
      if (mouse_present_) mouse_.PointerAt(input.x, input.y);
      break;
    case Input::Kind::Button:
      if (mouse_present_) mouse_.Button(input.x, input.flag);
      break;
    case Input::Kind::Close:
      quit_ = true;
      break;
    case Input::Kind::Look:
      break;
    case Input::Kind::AudioLost:
      audio_lost_ = true;
      break;
  }
}

std::vector<std::string> HeadlessMachine::AudioOutputNames() {
  return audio_output_available_ ? audio_names_ : std::vector<std::string>{};
}

AudioOpenResult HeadlessMachine::OpenAudio(const AudioParameters& wanted, AudioCallback callback) {
  calls_.push_back("OpenAudio");
  AudioOpenResult result;
  if (audio_open_) {
    result.error = "the audio output is open already";
  } else if (!audio_output_available_ || audio_lost_) {
    result.error = "no audio output";
  } else if (!wanted.device.empty() && std::find(audio_names_.begin(), audio_names_.end(),
                                                 wanted.device) == audio_names_.end()) {
    result.error = "no audio output named \"" + wanted.device + "\"";
  } else if (wanted.channels < 1 || wanted.channels > 2 || wanted.sample_rate < 8000 ||
             wanted.sample_rate > 192000 || !callback) {
    result.error = "unsupported audio format";
  }
  // The error text is the verdict: on a refusal the stored parameters, callback and flags stay as
  // they were.
  if (!result.error.empty()) return result;
  result.ok = true;
  result.parameters = wanted;
  // A positive size is needed, as RenderAudio steps by it and would never end with 0.
  if (result.parameters.buffer_frames <= 0) result.parameters.buffer_frames = 1024;
  audio_parameters_ = result.parameters;
  audio_callback_ = std::move(callback);
  audio_open_ = true;
  audio_paused_ = true;
  return result;
}

void HeadlessMachine::PauseAudio(bool paused) {
  if (!audio_open_ || paused == audio_paused_) return;
  calls_.push_back(paused ? "PauseAudio" : "PlayAudio");
  audio_paused_ = paused;
  if (!paused) {
    // Counting starts anew at each resume, so paused time is not made up with a burst of buffers.
    audio_resumed_us_ = now_us_;
    audio_frames_played_ = 0;
    RenderAudio();  // a device asks for its first buffer as it starts
  }
}

void HeadlessMachine::CloseAudio() {
  if (audio_open_) calls_.push_back("CloseAudio");
  audio_open_ = false;
  audio_paused_ = true;
  audio_callback_ = nullptr;
}

// At 44,100 Hz with buffers of 1024 frames, the first is asked for at the resume and the second
// 23,220 microseconds later, the first microsecond at which 1024 frames have passed. One long jump
// of the clock asks for several buffers in a row.
void HeadlessMachine::RenderAudio() {
  if (!AudioPlaying()) return;
  const std::uint64_t rate = static_cast<std::uint64_t>(audio_parameters_.sample_rate);
  const std::size_t frames = static_cast<std::size_t>(audio_parameters_.buffer_frames);
  const std::size_t samples = frames * static_cast<std::size_t>(audio_parameters_.channels);
  // The buffer that starts at frame F is asked for when the output reaches F.
  while ((now_us_ - audio_resumed_us_) * rate / kUsPerSecond >= audio_frames_played_) {
    ++audio_callbacks_;
    if (audio_parameters_.format == AudioSampleFormat::Int16) {
      const std::size_t at = rendered16_.size();
      rendered16_.resize(at + samples);
      audio_callback_(rendered16_.data() + at, frames);
    } else {
      const std::size_t at = rendered_float_.size();
      rendered_float_.resize(at + samples);
      audio_callback_(rendered_float_.data() + at, frames);
    }
    audio_frames_played_ += frames;
  }
}

std::uint64_t HeadlessMachine::NextInputUs(bool (*counts)(const Input&)) const {
  for (const auto& [at_us, input] : script_) {
    if (counts(input)) return at_us;
  }
  return UINT64_MAX;
}

std::uint64_t HeadlessMachine::NextTickUs() const {
  // The first microsecond at which the tick count is one higher than now.
  const std::uint64_t next_tick = TicksAt(now_us_) + 1;
  // Rounded up, because a result just before the tick would still give the old count in TicksAt,
  // and IdleWait would end without its tick.
  return (next_tick * kTickPeriodsTimesUs + kTimerClockHz - 1) / kTimerClockHz;
}

}  // namespace zemrak
