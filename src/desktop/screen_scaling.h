// How the 640 x 480 screen is laid into a desktop window: the window's first size, the place of
// the screen in the window (scaled by a whole factor, letterboxed), and the way back from a
// pointer position in the window to a screen pixel.
#pragma once

namespace zemrak {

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

// The largest whole factor up to max_factor by which the screen fits the usable desktop area.
// Where not even the screen itself fits, the largest size with its proportions that does.
WindowSize DefaultWindowSize(int usable_width, int usable_height, int max_factor = 2);

// Where the screen lands in a drawable of the given size: scaled by the largest whole factor that
// fits and centred, the rest black; a drawable smaller than the screen gets it shrunk, keeping its
// proportions.
ScreenPlacement PlaceScreen(int drawable_width, int drawable_height);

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
                           int drawable_width, int drawable_height);

}  // namespace zemrak
