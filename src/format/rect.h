// Rect: four 16-bit signed screen coordinates A.X, A.Y, B.X, B.Y, filled in that order. Each user
// says which points it counts as inside.
#pragma once

#include <cstdint>

namespace zemrak {

struct Rect {
  std::int16_t ax = 0;
  std::int16_t ay = 0;
  std::int16_t bx = 0;
  std::int16_t by = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

// The whole 640 x 480 screen: the space of every position the data file gives, and the bounds of
// the views that fill it.
inline constexpr Rect kFullScreen{0, 0, 640, 480};

}  // namespace zemrak
