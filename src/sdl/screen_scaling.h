// How the 640 x 480 screen is laid into a desktop window: the window's first size, the place of
// the screen in the window (scaled by a whole factor, letterboxed, or fitted sharp), and the way
// back from a pointer position in the window to a screen pixel.
#pragma once

namespace zemrak {

// How the screen fills a window larger than it: by the largest whole factor that fits (every
// screen pixel a square of window pixels, black borders around), or fitted sharp (as large as
// the window allows with the screen's proportions: the screen at the whole factor, made larger
// by pixel repetition, then scaled to the size by linear interpolation, so that only the edges
// between pixels are blended).
enum class ScreenFit { Whole, Sharp };

struct ScreenPlacement {
  int x = 0;  // left edge, in the window's drawable pixels
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

struct WindowSize {
  int width = 0;
  int height = 0;

  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The first window's size: the screen at the largest whole factor whose window still leaves room
// in the usable desktop area (the desktop less its panels) for the window's frame and some of the
// desktop around it: a twentieth of the area's width and height, at least 32 columns and 48 rows.
// Where not even the screen at its own size leaves that room, the screen at its own size if it
// fits at all, else the largest size with its proportions that does.
WindowSize DefaultWindowSize(int usable_width, int usable_height);

// The window's size at a remembered whole factor: that factor, made smaller only where its window
// would not fit the usable area at all; no factor (0 or less) gives the first window's size.
WindowSize RememberedWindowSize(int scale, int usable_width, int usable_height);

// The whole factor the screen is shown at in a window of this size (at least 1).
int WindowScale(int window_width, int window_height);

// Where the screen lands in a drawable of the given size: scaled by the largest whole factor that
// fits (fitted sharp: as large as the drawable allows) and centred, the rest black; a drawable
// smaller than the screen gets it shrunk, keeping its proportions.
ScreenPlacement PlaceScreen(int drawable_width, int drawable_height,
                            ScreenFit fit = ScreenFit::Whole);

// The whole factor a placement of that width is drawn from (at least 1).
int PlacementFactor(const ScreenPlacement& place);

struct ScreenPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The screen pixel under a pointer position given in window coordinates, for a window of
// window_width x window_height coordinates whose drawable has drawable_width x drawable_height
// pixels (more than the coordinates on high-density displays). Positions on the black borders
// give pixels outside the screen; the mouse driver confines them to its range.
ScreenPoint WindowToScreen(int window_x, int window_y, int window_width, int window_height,
                           int drawable_width, int drawable_height,
                           ScreenFit fit = ScreenFit::Whole);

}  // namespace zemrak
