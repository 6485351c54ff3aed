#include "headless/headless_machine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "machine/screen_png.h"

namespace zemrak {
namespace {

constexpr std::uint64_t kUsPerSecond = 1'000'000;
// One BIOS tick is 65,536 periods of the timer clock.
constexpr std::uint64_t kTickPeriodsTimesUs = 65536 * kUsPerSecond;

std::uint64_t TicksAt(std::uint64_t us) { return us * kTimerClockHz / kTickPeriodsTimesUs; }

}  // namespace

HeadlessMachine::HeadlessMachine() : screen_(std::size_t{kScreenWidth} * kScreenHeight, 0) {}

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

std::uint16_t HeadlessMachine::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return screen_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

bool HeadlessMachine::SavePng(const std::filesystem::path& path) const {
  return WritePixelsPng(path, screen_.data(), kScreenWidth, kScreenHeight);
}

void HeadlessMachine::AdvanceTo(std::uint64_t at_ms) { RunClockTo(at_ms * 1000); }

bool HeadlessMachine::OpenScreen() {
  if (!screen_available_) return false;
  std::fill(screen_.begin(), screen_.end(), 0);
  screen_open_ = true;
  return true;
}

void HeadlessMachine::CloseScreen() { screen_open_ = false; }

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

std::uint32_t HeadlessMachine::TimerClock() {
  return static_cast<std::uint32_t>(now_us_ * kTimerClockHz / kUsPerSecond);
}

void HeadlessMachine::Delay(std::uint32_t ms) {
  Poll();
  RunClockTo(now_us_ + std::uint64_t{ms} * 1000);
}

void HeadlessMachine::IdleWait(std::uint32_t max_ms) {
  input_arrived_ = false;
  Poll();
  if (input_arrived_ || !keys_.Empty() || quit_) return;
  const std::uint64_t until =
      std::min({now_us_ + std::uint64_t{max_ms} * 1000, NextInputUs(), NextTickUs()});
  RunClockTo(until);
}

void HeadlessMachine::Poll() {
  if (++poll_points_ > step_budget_) {
    throw std::runtime_error("headless machine: the budget of " + std::to_string(step_budget_) +
                             " poll points is spent, at virtual time " + std::to_string(NowMs()) +
                             " ms; does a loop never end?");
  }
  RunClockTo(now_us_ + poll_cost_us_);
}

void HeadlessMachine::RunClockTo(std::uint64_t until_us) {
  while (!script_.empty() && script_.begin()->first <= until_us) {
    const auto first = script_.begin();
    now_us_ = std::max(now_us_, first->first);
    const Input input = first->second;
    script_.erase(first);
    Arrive(input);
    // The handler runs as the input arrives, as the driver's interrupt would.
    mouse_.Deliver();
  }
  now_us_ = std::max(now_us_, until_us);
  mouse_.Deliver();
}

void HeadlessMachine::Arrive(const Input& input) {
  if (input.kind == Input::Kind::Look) {
    input.look();
    return;
  }
  input_arrived_ = true;
  switch (input.kind) {
    case Input::Kind::Key:
      keys_.Push(input.word, input.flag);
      break;
    case Input::Kind::Move:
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
  }
}

std::uint64_t HeadlessMachine::NextInputUs() const {
  return script_.empty() ? UINT64_MAX : script_.begin()->first;
}

std::uint64_t HeadlessMachine::NextTickUs() const {
  // The first microsecond at which the tick count is one higher than now.
  const std::uint64_t next_tick = TicksAt(now_us_) + 1;
  return (next_tick * kTickPeriodsTimesUs + kTimerClockHz - 1) / kTimerClockHz;
}

}  // namespace zemrak
