// What the desktop library leaves undone for a window on an X11 desktop: the legacy window title
// in a type that carries any character, and the full-screen state as the window manager holds it
// (its own key or another program may change it behind the library's back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Surface;

namespace zemrak {

// Sets WM_NAME and WM_ICON_NAME to the UTF-8 text as UTF8_STRING; nothing on other desktops.
void SetX11LegacyTitle(SDL_Window* window, const std::string& utf8);

// Whether the window manager shows the window full screen (_NET_WM_STATE_FULLSCREEN); nothing
// when the window is not on an X11 display.
std::optional<bool> X11Fullscreen(SDL_Window* window);

// Asks the window manager to show the window full screen or take it back; false when the window
// is not on an X11 display.
bool SetX11Fullscreen(SDL_Window* window, bool fullscreen);

// Marks the hidden window full screen (_NET_WM_STATE_FULLSCREEN), so that the window manager
// makes it as large as its monitor before it first shows it. False (nothing changed) when the
// window is not on an X11 display or no window manager runs that makes windows full screen.
bool SetX11FullscreenBeforeMapping(SDL_Window* window);

// Makes the picture the hidden window's background, so that the display server paints it itself
// the moment the window is mapped, before the program's first update reaches the window. The
// picture is the window's surface, or one as large as the window will be when mapped (full
// screen); its top-left corner lies at the window's. False (and nothing changed) when the window
// is not on an X11 display or the picture is smaller than the window or not in the window's
// pixel layout.
bool SetX11BackgroundPicture(SDL_Window* window, const SDL_Surface& picture);
// Makes a picture of `width` x `height` the hidden window's background, as
// SetX11BackgroundPicture does: the screen scaled by a whole factor into the rectangle at (left,
// top), black around it. The X server scales it (the Render extension), so that only the screen's
// own pixels (640 x 480 words in the window's pixel layout) go through the connection and nothing
// is drawn in the program at the window's size. False (and nothing changed) when the window is
// not on an X11 display or the server cannot scale pictures.
bool SetX11ScaledBackground(SDL_Window* window, const std::uint32_t* screen_pixels, int factor,
                            int left, int top, int width, int height);
// Gives the window back the library's own background (none), so that a window made larger later
// does not show the picture tiled.
void ClearX11BackgroundPicture(SDL_Window* window);

// Ends the program at once, with exit code 1 and one line on standard error, when the connection
// to the X server breaks (the server ended, the session went away). Xlib's own ending runs the
// program's exit handlers, and closing the window there waits on the dead connection for ever.
void EndProgramWhenX11ConnectionBreaks();

}  // namespace zemrak
