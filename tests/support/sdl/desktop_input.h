// Desktop input made up for the test of the desktop machine: events put into the queue the
// machine reads, as the desktop would deliver them for a real key press, text, pointer movement
// or click in the window.
#pragma once

#include <cstdint>
#include <string_view>

namespace zemrak {

struct DesktopModifiers {
  bool shift = false;
  bool ctrl = false;
  bool left_alt = false;
  bool num_lock = false;
};

// A key press of the key at a USB usage (the number SDL gives physical keys).
void PushDesktopKeyDown(std::uint16_t usb_usage, DesktopModifiers modifiers = {},
                        bool repeat = false);
// The text the layout made of the latest press, in UTF-8 (at most 31 bytes).
void PushDesktopText(std::string_view utf8);
// The pointer at (x, y) in window coordinates.
void PushDesktopPointer(int window_x, int window_y);
// Button 1 (left) or 2 (right) down or up at (x, y) in window coordinates.
void PushDesktopButton(int button, bool pressed, int window_x, int window_y);
// The reader closes the window.
void PushDesktopClose();

}  // namespace zemrak
