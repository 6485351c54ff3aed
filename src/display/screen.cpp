/*
 * Forwards screen switching, pixel access and change notices to the machine. The mode functions
 * check HasMachine first; ScreenMemory and both MarkScreenChanged forms do not, so callers need a
 * machine in place before using them.
 */
#include "display/screen.h"

#include "machine/machine.h"
#include "runtime/cp866.h"

namespace zemrak {

bool VesaPresent() { return HasMachine(); }

bool SetVideoMode(std::uint16_t mode) {
  if (mode != kHiColorMode || !HasMachine()) return false;
  return TheMachine().OpenScreen();
}

void TextMode() {
  if (HasMachine()) TheMachine().CloseScreen();
}

Pixel* ScreenMemory() { return TheMachine().ScreenPixels(); }

void MarkScreenChanged() { TheMachine().ScreenChanged(); }

void MarkScreenChanged(int x0, int y0, int x1, int y1) {
  TheMachine().ScreenAreaChanged(x0, y0, x1, y1);
}

std::string ScreenFailureLine() {
  return Cp866("Не могу переключиться в режим VESA 640x480xHiColor");
}

}  // namespace zemrak
