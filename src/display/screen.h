// The 640 x 480 hi-colour screen and the switch between it and the text console. The screen is
// one linear array of Pixel (row stride 640), so the old adapter's 64 KB window and its banks are
// not needed: every primitive reaches every pixel directly.
#pragma once

#include <cstdint>
#include <string>

#include "display/pixel.h"

namespace zemrak {

// The mode number of 640 x 480 with 32,768 colours (1:5:5:5).
inline constexpr std::uint16_t kHiColorMode = 0x110;
inline constexpr int kScreenRowPixels = 640;

// True when there is a machine that can show the screen; whether a window can really be opened
// shows in SetVideoMode.
bool VesaPresent();
// Switches to the hi-colour screen, every pixel 0. Only mode 110h is known; false for any other
// and when the screen cannot be shown (no display, the desktop refuses a window).
bool SetVideoMode(std::uint16_t mode);
// Back to the text console: the window is closed.
void TextMode();

// The screen's pixels, (x, y) at index y * 640 + x; valid while the hi-colour mode is on.
Pixel* ScreenMemory();
// Tells the machine the screen has changed, so that it shows it at the next poll point; the
// second form for a change inside the columns [x0, x1) and rows [y0, y1) only.
void MarkScreenChanged();
void MarkScreenChanged(int x0, int y0, int x1, int y1);

// The console line of a failed switch, in CP866: "Не могу переключиться в режим VESA
// 640x480xHiColor".
std::string ScreenFailureLine();

}  // namespace zemrak
