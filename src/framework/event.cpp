#include "framework/event.h"

#include "display/cursor.h"
#include "display/keyboard.h"
#include "display/mouse.h"
#include "framework/redraw_pace.h"
#include "machine/machine.h"

namespace zemrak {
namespace {

// An idle wait ends at the next tick at the latest; this only bounds it.
constexpr std::uint32_t kIdleWaitLimitMs = 60;
constexpr std::uint32_t kRedrawPassPeriods =
    static_cast<std::uint32_t>(std::uint64_t{kRedrawPassMs} * kTimerClockHz / 1000);

std::uint32_t PeriodsToMs(std::uint32_t periods) {
  return static_cast<std::uint32_t>((std::uint64_t{periods} * 1000 + kTimerClockHz - 1) /
                                    kTimerClockHz);
}

struct EventSource {
  std::uint32_t LastTick = 0;
  // What the previous pass found, and how the screen stood after it.
  bool previous_pass_brought_nothing = false;
  std::uint64_t screen_generation = 0;
  bool redrawn_before = false;
  std::uint32_t last_redraw_clock = 0;
};

EventSource& Source() {
  static EventSource source;
  return source;
}

// Whether the next pass has something to report at once: a tick that has not been reported or a
// mouse report waiting. (A key waiting ends the machine's waits by itself.)
bool ReportDue(Machine& machine, const EventSource& source) {
  return machine.BiosTicks() != source.LastTick || (MousePresent() && TheMouseState().pending);
}

// Lets the machine rest between passes: a pass after one that drew waits until the redraw pace
// allows it, unless a key arrives meanwhile; a pass after one that brought nothing and drew
// nothing sleeps until input arrives or the next tick is due, and not at all when a report is
// due already. Either way the next pass finds what it would have found without the wait: no tick
// is merged with the next one, and no key waits for the pace.
void WaitBeforePass(const Event& event, Machine& machine, EventSource& source) {
  if (machine.ScreenGeneration() != source.screen_generation) {
    std::uint32_t now = machine.TimerClock();
    if (source.redrawn_before) {
      const std::uint32_t elapsed = now - source.last_redraw_clock;
      if (elapsed < kRedrawPassPeriods) {
        machine.DelayUntilKey(PeriodsToMs(kRedrawPassPeriods - elapsed));
        now = machine.TimerClock();
      }
    }
    source.redrawn_before = true;
    source.last_redraw_clock = now;
  } else if (source.previous_pass_brought_nothing && !HasKind(event, EvCommand) &&
             !ReportDue(machine, source)) {
    // The machine ends the wait as the tick count moves on.
    machine.IdleWait(kIdleWaitLimitMs);
  }
  source.screen_generation = machine.ScreenGeneration();
}

}  // namespace

void GetEvent(Event& event) {
  Machine& machine = TheMachine();
  EventSource& source = Source();
  WaitBeforePass(event, machine, source);

  ClearEvent(event);
  bool brought_something = false;

  const std::uint32_t ticks = machine.BiosTicks();
  if (ticks != source.LastTick) {
    event.Kinds |= EvTick;
    source.LastTick = ticks;
    brought_something = true;
  }

  if (MousePresent()) {
    const CursorPosition at = TheCursorPosition();
    event.Where = {at.x, at.y};
    MouseState& mouse = TheMouseState();
    // Pending is cleared before the buttons are read: a callback run after this point is
    // reported in the next pass instead of being lost.
    if (mouse.pending) {
      mouse.pending = false;
      event.Kinds |= EvMouse;
      event.Pressed = mouse.pressed;
      event.Released = mouse.released;
      event.DoubleClick = mouse.double_click ? 1 : 0;
      mouse.released = 0;
      brought_something = true;
    }
  }

  // A key word of 0 (Ctrl-Break) is taken and dropped.
  if (const std::uint16_t key = ReadKey(); key != 0) {
    event.KeyCode = key;
    event.Kinds |= EvKey;
    brought_something = true;
  }
  source.previous_pass_brought_nothing = !brought_something;

  // Closing the window ends every open loop as its close command would.
  if (machine.QuitRequested()) SetCommand(event, CmClose);
}

void ClearEvent(Event& event) {
  event.Kinds &= static_cast<std::uint16_t>(~(EvKey | EvCommand | EvTick));
  event.Released = 0;
}

void SetCommand(Event& event, std::uint16_t command) {
  event.Kinds = EvCommand;
  event.Command = command;
}

void AddCommand(Event& event, std::uint16_t command) {
  event.Kinds |= EvCommand;
  event.Command = command;
}

bool HasKind(const Event& event, std::uint16_t mask) { return (event.Kinds & mask & 0xFF) != 0; }

void ClearKind(Event& event, std::uint16_t mask) {
  event.Kinds &= static_cast<std::uint16_t>(~mask);
}

bool HasCommand(const Event& event, std::uint16_t command) {
  return HasKind(event, EvCommand) && event.Command == command;
}

void CommandFromKey(Event& event, std::span<const KeyCommand> keys) {
  if (!HasKind(event, EvKey)) return;
  for (const KeyCommand& key : keys) {
    if (key.Key == event.KeyCode) {
      SetCommand(event, key.Command);
      return;
    }
  }
}

void ResetEventSource() { Source() = EventSource{}; }

}  // namespace zemrak
