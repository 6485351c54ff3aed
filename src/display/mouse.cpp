/*
 * Starts the mouse in a fixed order and stops it by resetting the driver, if the last start found
 * one.
 */
#include "display/mouse.h"

#include "display/cursor.h"
#include "machine/machine.h"

namespace zemrak {
namespace {

bool mouse_present = false;

}  // namespace

bool MousePresent() { return mouse_present; }

void MouseStart() {
  Machine& machine = TheMachine();
  if (!machine.MouseReset()) {
    mouse_present = false;
    return;
  }
  mouse_present = true;
  machine.MouseSetHorizontalRange(0, kMouseMaxXUnits);
  machine.MouseSetVerticalRange(0, kMouseMaxYUnits);
  SetMousePos(kCursorStartX, kCursorStartY);
  InstallCursor();
  machine.MouseSetMickeyRatio(1, 1);
  // The handler comes last, so its first event finds the ranges set and the cursor installed.
  machine.MouseSetHandler(kMouseCallbackMask, MouseCallback);
}

void MouseStop() {
  if (mouse_present) TheMachine().MouseReset();
}

void SetMousePos(std::int16_t x, std::int16_t y) {
  // Pixels become driver units: 311 becomes 2488.
  TheMachine().MouseSetPosition(static_cast<std::int16_t>(x * 8), static_cast<std::int16_t>(y * 8));
  SetCursorPosition(x, y);
}

}  // namespace zemrak
