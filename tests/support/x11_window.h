// The reader's window seen from outside, as another client of the X display (DISPLAY) sees it:
// for the tests of the real program in a window on a virtual display.
#pragma once

#include <string>

struct _XDisplay;  // Xlib's Display

namespace zemrak::test_support {

// The window's _NET_WM_NAME (UTF-8), or nothing.
std::string TitleOf(_XDisplay* display, unsigned long window);

// Waits until a window titled `title` (UTF-8) is shown on the display; false after `timeout_ms`.
bool WaitForWindow(const std::string& title, int timeout_ms);
// Asks that window to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool CloseWindow(const std::string& title);

}  // namespace zemrak::test_support
