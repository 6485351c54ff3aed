/*
 * Runs a program written for a BIOS-style machine on the desktop: it supplies key words, mouse
 * state, timer counts and audio, and brings the program's 16-bit screen into an SDL window. Events
 * are taken and frames presented from within the program's own calls: those that poll or wait run
 * Service, which empties the SDL queue, delivers the mouse and presents a changed screen when a
 * refresh is due. Input events leave their trace in the key buffer, the mouse driver, quit_ and
 * input_arrived_, which the waiting loops test. Times are microseconds since the machine was made,
 * so they can be compared directly.
 */
#include "sdl/sdl_machine.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>

#include "machine/screen_png.h"
#include "runtime/output_folders.h"

namespace zemrak {
namespace {

constexpr std::uint64_t kUsPerSecond = 1'000'000;
// The desktop's events are taken at most this often by the polls that do not wait.
constexpr std::uint64_t kPumpIntervalUs = 1000;
// How long a window whose screen stays black waits before it is shown all the same.
constexpr std::uint64_t kBlankWindowHiddenUs = 1'000'000;

// BIOS ticks since local midnight, where the BIOS count would stand.
std::uint32_t TicksSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  const std::uint64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // The multiplication comes first so that the division by 65536 loses only a fraction of the
  // final tick, not of the rate. The 64-bit seconds hold a product that would overflow 32 bits
  // late in the day.
  return static_cast<std::uint32_t>(seconds * kTimerClockHz / 65536);
}

// Keeps the top five bits of each 8-bit channel and leaves bit 15 clear. 0xFF8040 gives red 31,
// green 16 and blue 8, packed as 0x7C00 + 0x0200 + 0x0008 = 0x7E08.
std::uint16_t ToPixel(std::uint32_t rgb) {
  return static_cast<std::uint16_t>((((rgb >> 19) & 0x1F) << 10) | (((rgb >> 11) & 0x1F) << 5) |
                                    ((rgb >> 3) & 0x1F));
}

}  // namespace

// start_ and start_ticks_ are taken together, because both clocks are start_ticks_ plus the time
// since start_. The hints are set here so that they stand before OpenScreen or OpenAudio can be
// called.
SdlMachine::SdlMachine()
    : screen_(std::size_t{kScreenWidth} * kScreenHeight, 0),
      start_(Clock::now()),
      start_ticks_(TicksSinceMidnight()) {
  SDL_SetHint(SDL_HINT_APP_NAME, kApplicationName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kApplicationName);
}

SdlMachine::~SdlMachine() { CloseScreen(); }

// A second call while the window is open succeeds without clearing the screen. After a real
// opening the pixels are black, a present is pending, and opened_us_ starts the time for which a
// black screen keeps the window hidden.
bool SdlMachine::OpenScreen() {
  if (window_.IsOpen()) return true;
  if (!window_.Open()) return false;
  std::fill(screen_.begin(), screen_.end(), 0);
  presenter_.Forget();  // the next present draws the whole window
  changed_ = true;
  opened_us_ = ElapsedUs();
  return true;
}

void SdlMachine::CloseScreen() {
  window_.Close();
  changed_ = false;
}

// Takes waiting events first, so that a program polling in a tight loop sees new keys and keeps
// its window responsive. It never waits for a key.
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

// Polls as well, since programs often spin on this count. The count goes on past midnight instead
// of starting again at zero.
std::uint32_t SdlMachine::BiosTicks() {
  Service(false);
  return start_ticks_ +
         static_cast<std::uint32_t>(ElapsedUs() * kTimerClockHz / (65536 * kUsPerSecond));
}

// Cut to 32 bits, so the count wraps and intervals must be taken as unsigned differences. At the
// same instant its upper 16 bits equal the low 16 bits of BiosTicks. Unlike BiosTicks it does not
// poll.
std::uint32_t SdlMachine::TimerClock() {
  // The timer's 65,536 periods make one BIOS tick, so the two clocks agree.
  return static_cast<std::uint32_t>(std::uint64_t{start_ticks_} * 65536 +
                                    ElapsedUs() * kTimerClockHz / kUsPerSecond);
}

// Even a delay of 0 polls once. The deadline is fixed before that poll, so time spent on events
// and presents counts towards the delay; a request to quit ends it early.
void SdlMachine::Delay(std::uint32_t ms) {
  const std::uint64_t deadline = ElapsedUs() + std::uint64_t{ms} * 1000;
  Service(false);
  for (;;) {
    const std::uint64_t now = ElapsedUs();
    if (now >= deadline || QuitRequested()) return;
    // Sleeps until the deadline or the next due present, whichever is sooner. With 20 ms left, a
    // changed screen and 10 ms to the next refresh, it waits 10 ms, presents, then waits out the
    // rest.
    WaitForEvent(std::min(deadline - now, MicrosecondsToPresent()));
    // Forced, because the wait leaves its event in the queue: a poll skipped by the pump interval
    // would let the next wait return at once, and the loop would spin.
    Service(true);
  }
}

// Like Delay, but also ends when a key word is in the buffer, including one that was there before
// the call. The word stays there for ReadKeyWord; mouse input does not end the wait.
void SdlMachine::DelayUntilKey(std::uint32_t ms) {
  const std::uint64_t deadline = ElapsedUs() + std::uint64_t{ms} * 1000;
  Service(false);
  for (;;) {
    const std::uint64_t now = ElapsedUs();
    if (now >= deadline || !keys_.Empty() || QuitRequested()) return;
    WaitForEvent(std::min(deadline - now, MicrosecondsToPresent()));
    Service(true);
  }
}

void SdlMachine::IdleWait(std::uint32_t max_ms) {
  // Up at the next BIOS tick after the count as the wait begins, which the event source reports.
  const std::uint64_t start = ElapsedUs();
  // Cleared before the poll, so that only input handled from here on ends the wait.
  input_arrived_ = false;
  Service(true);
  const auto done = [this] { return input_arrived_ || !keys_.Empty() || QuitRequested(); };
  if (done()) return;
  // Counted from start, not from the time after the poll: if the poll ran across a tick, next_tick
  // is already past and the wait returns at once instead of sleeping through to the following
  // tick.
  const std::uint64_t elapsed_ticks = start * kTimerClockHz / (65536 * kUsPerSecond);
  // Rounded up to the first whole microsecond at which BiosTicks shows the new count; rounded
  // down, the caller could wake to the old one. At a clock of 1,193,182 Hz the first tick falls at
  // 54,925.4 and is taken as 54,926.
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

// The library is called from one thread at a time: each call that may come before the screen is
// open waits for a video start begun ahead.
bool SdlMachine::AudioOutputAvailable() {
  // Asked first because a yes here makes the wait for the video start unnecessary.
  bool available = SdlAudioOutput::DriverNamed();
  if (!available) {
    window_.AwaitVideoStart();
    available = SdlAudioOutput::Available();
  }
  // The music starts next, then the screen opens.
  if (available && video_ahead_allowed_ && !window_.IsOpen()) window_.StartVideoAhead();
  return available;
}

std::vector<std::string> SdlMachine::AudioOutputNames() {
  window_.AwaitVideoStart();
  return SdlAudioOutput::Names();
}

AudioOpenResult SdlMachine::OpenAudio(const AudioParameters& wanted, AudioCallback callback) {
  window_.AwaitVideoStart();
  return audio_.Open(wanted, std::move(callback));
}

void SdlMachine::PauseAudio(bool paused) {
  window_.AwaitVideoStart();
  audio_.Pause(paused);
}

void SdlMachine::CloseAudio() {
  window_.AwaitVideoStart();
  audio_.Close();
}

// Only reads flags: a closed window is noticed once Service has taken its event. Nothing here
// resets quit_, so the request stays.
bool SdlMachine::QuitRequested() { return quit_ || signals_.Raised(); }

void SdlMachine::ShowNotice(std::string_view text) { window_.ShowNotice(text, ElapsedUs()); }

void SdlMachine::ShowFailure(std::string_view text) {
  // A terminal shows the line already; without a display no box can be shown.
  if (::isatty(STDERR_FILENO)) return;
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] != '\0';
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) return;
  // A string_view need not end in a zero byte, which SDL's C string must.
  const std::string message(text);
  window_.AwaitVideoStart();
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kApplicationName, message.c_str(), nullptr);
}

// Until video has started there is no event queue to wait on, so the time is simply slept away.
void SdlMachine::WaitForEvent(std::uint64_t us) {
  if (!window_.VideoStarted()) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return;
  }
  // Rounded up, so that 1 us becomes 1 ms and not a zero timeout that would make the callers spin.
  // A wait beyond INT_MAX milliseconds is cut short, and the callers' loops wait again for the
  // rest.
  const std::uint64_t ms = std::min<std::uint64_t>((us + 999) / 1000, INT_MAX);
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));  // leaves the event in the queue
}

// The order matters: events come before the mouse delivery so that it works with the newest
// pointer, and the present comes last so that anything drawn during the delivery can be shown in
// the same pass.
void SdlMachine::Service(bool force) {
  if (window_.VideoStarted()) {
    const std::uint64_t now = ElapsedUs();
    // pumped_ lets the very first poll through; last_pump_us_ starts at 0 and would otherwise hold
    // it back during the machine's first millisecond.
    if (force || !pumped_ || now - last_pump_us_ >= kPumpIntervalUs) {
      pumped_ = true;
      last_pump_us_ = now;
      SDL_Event event;
      while (SDL_PollEvent(&event)) HandleEvent(event);
      // Comes after the queue is empty, when a key press and the text event that SDL queued behind
      // it have both been handed over.
      keyboard_.Flush();
    }
  }
  if (mouse_.Deliver()) input_arrived_ = true;
  window_.ExpireNotice(ElapsedUs());
  PresentIfDue();
}

void SdlMachine::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      input_arrived_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (window_.HandleEvent(event.window)) {
        quit_ = true;
        input_arrived_ = true;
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
      // The position goes first, so that the button changes where the click happened and not at
      // the last motion. SDL's right button, number 3, is passed on as 2; the other buttons beyond
      // left are dropped.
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
  // Set for any key press, even one that yields no key word, so Shift alone ends IdleWait but not
  // DelayUntilKey.
  input_arrived_ = true;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (key.scancode == SDL_SCANCODE_F11 || (enter && alt)) {
    keyboard_.Flush();
    // Repeats are swallowed without acting, or holding the key would switch the mode back and
    // forth.
    if (!repeat) window_.ToggleFullscreen();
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
  // Keys without a PC counterpart are dropped.
  if (pc_key == 0) return;
  KeyModifiers modifiers;
  modifiers.shift = (key.mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (key.mod & KMOD_CTRL) != 0;
  // Only the left Alt counts here, as the right one is AltGr on many layouts and picks characters.
  // The Alt+Enter test above accepts both.
  modifiers.alt = (key.mod & KMOD_LALT) != 0;
  modifiers.caps_lock = (key.mod & KMOD_CAPS) != 0;
  modifiers.num_lock = (key.mod & KMOD_NUM) != 0;
  keyboard_.KeyDown(pc_key, modifiers, repeat);
}

void SdlMachine::PointerAt(int window_x, int window_y) {
  if (!window_.IsOpen()) return;
  const ScreenPoint p = window_.ScreenPointAt(window_x, window_y);
  mouse_.PointerAt(p.x, p.y);
}

// Writes the program's own pixels, so the picture's size does not depend on the window's scale. A
// failure of either step falls through to the message at the end, with the reason in error.
void SdlMachine::TakeScreenshot() {
  std::string error;
  std::filesystem::path folder;
  if (PrepareOutputFolder(OutputKind::Screenshot, folder, error)) {
    if (auto name = WriteScreenshot(folder, screen_.data(), kScreenWidth, kScreenHeight, &error)) {
      last_screenshot_ = std::move(*name);
      const std::string written = OutputFileFullName(folder, last_screenshot_);
      window_.ShowNotice("снимок экрана: " + written, ElapsedUs());
      WriteOutputNotice("zemrak: the screen was saved as " + written);
      return;
    }
  }
  std::error_code ec;
  const std::filesystem::path where = folder.empty() ? std::filesystem::current_path(ec) : folder;
  std::cerr << "zemrak: no screenshot written in " << (ec ? "the current folder" : where.string())
            << ": " << error << "\n";
}

// With a refresh of 16,667 us and the last present 10,000 us ago the answer is 6,667. UINT64_MAX
// for nothing to show lets the callers' std::min pick their own deadline.
std::uint64_t SdlMachine::MicrosecondsToPresent() const {
  if (!window_.IsOpen() || (!changed_ && !window_.Exposed())) return UINT64_MAX;
  const std::uint64_t since = ElapsedUs() - last_present_us_;
  const std::uint64_t refresh_us = window_.RefreshUs();
  return since >= refresh_us ? 0 : refresh_us - since;
}

void SdlMachine::PresentIfDue() {
  if (MicrosecondsToPresent() == 0) PresentNow();
}

void SdlMachine::PresentNow() {
  if (!window_.Shown()) {
    // A screen still black right after the mode switch is no frame to show the window with;
    // if nothing comes, the window shows anyway after a while.
    const bool blank = std::all_of(screen_.begin(), screen_.end(),
                                   [](std::uint16_t p) { return (p & 0x7FFF) == 0; });
    // Returning here leaves changed_ set, so the screen is tested again after each refresh period.
    // A window opened at 200,000 us is held back while black until 1,200,000 us.
    if (blank && ElapsedUs() - opened_us_ < kBlankWindowHiddenUs) {
      last_present_us_ = ElapsedUs();  // look again a frame later
      return;
    }
    window_.ShowWithFirstFrame(presenter_, screen_);
  } else {
    window_.Present(presenter_, screen_);
  }
  changed_ = false;
  window_.MarkDrawn();
  last_present_us_ = ElapsedUs();
  presented_generation_ = ScreenGeneration();
}

// Presents at once, without the refresh pacing or the hold on a black screen that PresentNow
// applies.
std::optional<SdlMachine::WindowContent> SdlMachine::ReadWindowContent() {
  if (!window_.IsOpen()) return std::nullopt;
  window_.Show();
  window_.Present(presenter_, screen_);
  changed_ = false;
  window_.MarkDrawn();
  last_present_us_ = ElapsedUs();
  SDL_Surface* surface = SDL_GetWindowSurface(window_.Handle());
  if (!surface) return std::nullopt;
  // Converts to 32-bit words with red in bits 16 to 23, the layout ToPixel expects whatever the
  // window's own format. The window's surface is not ours to free; this copy is.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
  if (!rgb) return std::nullopt;
  WindowContent content;
  content.width = rgb->w;
  content.height = rgb->h;
  content.pixels.resize(std::size_t(rgb->w) * rgb->h);
  // Goes row by row because pitch counts bytes and may include padding beyond the width.
  for (int y = 0; y < rgb->h; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(rgb->pixels) + std::size_t(y) * rgb->pitch);
    std::transform(from, from + rgb->w, content.pixels.begin() + std::size_t(y) * rgb->w, ToPixel);
  }
  SDL_FreeSurface(rgb);
  return content;
}

SdlMachine::Diagnostics SdlMachine::Diagnose() const {
  Diagnostics d;
  d.window = window_.Handle();
  d.audio_muted = audio_.Muted();
  d.presented_generation = presented_generation_;
  d.last_present_us = last_present_us_;
  d.now_us = ElapsedUs();
  d.last_screenshot = last_screenshot_;
  return d;
}

// Leaves the early video start off; InstallDesktopMachine turns it on.
std::unique_ptr<Machine> CreateDesktopMachine() { return std::make_unique<SdlMachine>(); }

void InstallDesktopMachine() {
  if (HasMachine()) return;
  auto machine = std::make_unique<SdlMachine>();
  machine->AllowVideoAhead();
  InstallMachine(std::move(machine));
}

}  // namespace zemrak
