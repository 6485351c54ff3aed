// Event: the one input record of the views, filled once per pass of a modal loop by
// GetEvent. It carries raw input (timer tick, mouse, key) and the commands that steer the loops;
// views read it and change it (turn keys into commands, add commands, remove kinds), so the views
// and loops that see it later see the changed record.
#pragma once

#include <cstdint>
#include <span>

#include "format/rect.h"

namespace zemrak {

// Kind bits.
inline constexpr std::uint16_t EvKey = 1;
inline constexpr std::uint16_t EvMouse = 2;
inline constexpr std::uint16_t EvCommand = 4;
inline constexpr std::uint16_t EvTick = 8;

// Commands.
inline constexpr std::uint16_t CmClose = 1;
inline constexpr std::uint16_t CmNext = 10;
inline constexpr std::uint16_t CmPrevious = 11;
inline constexpr std::uint16_t CmPageDown = 12;
inline constexpr std::uint16_t CmPageUp = 13;
inline constexpr std::uint16_t CmCancel = 14;
inline constexpr std::uint16_t CmExport = 15;
inline constexpr std::uint16_t CmOpen = 16;
inline constexpr std::uint16_t CmInfo = 17;
inline constexpr std::uint16_t CmNextLink = 18;
inline constexpr std::uint16_t CmEnd = 19;

// Mouse buttons as the record reports them.
inline constexpr std::uint8_t kLeftButton = 1;
inline constexpr std::uint8_t kRightButton = 2;

struct Event {
  std::uint16_t Kinds = 0;
  std::uint16_t Command = 0;
  std::uint16_t KeyCode = 0;     // BIOS key word: scan code high, CP866 character low
  std::uint8_t Pressed = 0;      // button of the last press while no release followed it
  std::uint8_t Released = 0;     // button released in this pass, else 0
  std::uint8_t DoubleClick = 0;  // 1 while the last press was a double click
  Point Where;                   // pointer position: the cursor box's top-left corner

  friend bool operator==(const Event&, const Event&) = default;
};

// Fills the record for one pass: clears the key, command and tick kinds and Released, then adds
// what it finds: one tick report however many ticks passed, the mouse report if one is pending
// (the mouse kind and button fields otherwise stand as they were), one key. Where is refreshed on
// every pass while there is a mouse.
//
// It does not spin: after a pass that brought nothing new and drew nothing it sleeps until input
// arrives or the next tick is due (never when a tick or a mouse report is due already), and passes
// that redraw are paced (RedrawPace) unless a key arrives, so the records the views see are those
// of the old machine at its speed and no tick is merged with the next.
void GetEvent(Event& event);
// Removes the key, command and tick kinds and sets Released to 0.
void ClearEvent(Event& event);
// Makes the record the command alone: every other kind, the mouse kind included, is removed.
void SetCommand(Event& event, std::uint16_t command);
// Adds the command kind, keeping the other kinds.
void AddCommand(Event& event, std::uint16_t command);
bool HasKind(const Event& event, std::uint16_t mask);
void ClearKind(Event& event, std::uint16_t mask);
// True when the record carries the command kind with command `command`.
bool HasCommand(const Event& event, std::uint16_t command);

// A key of a view's keyboard and the command it becomes.
struct KeyCommand {
  std::uint16_t Key;
  std::uint16_t Command;
};
// When the record holds a key of the table, makes it that key's command alone (SetCommand);
// any other record is left as it is.
void CommandFromKey(Event& event, std::span<const KeyCommand> keys);

// Back to the state of a fresh run (last tick 0, no pacing history); for tests and a new
// application.
void ResetEventSource();

}  // namespace zemrak
