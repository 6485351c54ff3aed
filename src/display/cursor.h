// The software mouse cursor: its artwork, the saved background under it, the mouse callback that
// moves it and records the buttons, and the ScreenBusy counter that keeps the callback and the
// screen primitives from overlapping.
#pragma once

#include <cstdint>

#include "display/pixel.h"

namespace zemrak {

inline constexpr std::int16_t kCursorWidth = 17;
inline constexpr std::int16_t kCursorHeight = 22;
// Where the cursor box stands before InstallCursor: outside the screen, so nothing meets it.
inline constexpr std::int16_t kCursorParkedX = 10000;
inline constexpr std::int16_t kCursorParkedY = 10000;
// Where InstallCursor places it: ((640 - 17) div 2, (480 - 22) div 2).
inline constexpr std::int16_t kCursorStartX = 311;
inline constexpr std::int16_t kCursorStartY = 229;
// Two presses of the same button at most this many timer periods apart make a double click.
inline constexpr std::uint32_t kDoubleClickPeriods = 600000;

// The button record the mouse callback keeps for the event source.
struct MouseState {
  bool pending = false;          // set by every callback run that is not dropped
  std::uint8_t pressed = 0;      // button of the last press (1 left, 2 right); 0 after a release
  std::uint8_t released = 0;     // button of the last release; 0 after a press
  bool double_click = false;     // the last press was a double click
  std::uint8_t last_button = 0;  // button of the previous press
  std::uint32_t last_time = 0;   // timer clock stamp of the previous press
};

struct CursorPosition {
  std::int16_t x;
  std::int16_t y;
};

// The one mouse state, written by MouseCallback, read and cleared by the event source.
MouseState& TheMouseState();

// The 17 x 22 arrow (tip at column 4, row 3); 0 pixels are transparent.
const ImageBlock& CursorImage();
// The screen under the cursor box, as it would look without the cursor.
ImageBlock& CursorSave();

// Top-left corner of the cursor box: also the pointer position the rest of the system sees.
CursorPosition TheCursorPosition();
// Sets the cursor box's corner without drawing anything (the mouse start, before InstallCursor).
void SetCursorPosition(std::int16_t x, std::int16_t y);
bool CursorShown();

// Non-zero while a primitive uses the screen or the cursor state.
std::uint8_t ScreenBusy();
void RaiseScreenBusy();
void LowerScreenBusy();
// Raises ScreenBusy for its lifetime.
class ScreenBusyScope {
 public:
  ScreenBusyScope() { RaiseScreenBusy(); }
  ~ScreenBusyScope() { LowerScreenBusy(); }
  ScreenBusyScope(const ScreenBusyScope&) = delete;
  ScreenBusyScope& operator=(const ScreenBusyScope&) = delete;
};

// Places the cursor at (311, 229), saves the background there, shows it; clears pending.
void InstallCursor();
// Puts the saved background back, moves the box, saves the new background, draws the arrow.
void MoveCursor(std::int16_t x, std::int16_t y);
// The mouse driver's event handler: event bits of machine.h, position in driver units (1/8 pixel).
void MouseCallback(std::uint16_t bits, std::int16_t x_units, std::int16_t y_units);

// Back to the state before any mouse start: cursor parked and not shown, ScreenBusy 0, MouseState
// cleared. For tests and a fresh application.
void ResetCursor();

}  // namespace zemrak
