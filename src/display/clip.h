// Clipping of the primitives' rectangles to the images and the screen they touch.
#pragma once

#include <algorithm>

namespace zemrak {

// The part of a rectangle that lies inside an area, as half-open column and row ranges.
struct ClippedRect {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The w x h rectangle at (x, y), clipped to the area_w x area_h area at (0, 0).
constexpr ClippedRect ClipRect(int x, int y, int w, int h, int area_w, int area_h) {
  return {std::max(x, 0), std::max(y, 0), std::min(x + w, area_w), std::min(y + h, area_h)};
}

// The offsets (c, r), 0 <= c < w and 0 <= r < h, for which both (sx + c, sy + r) lies inside the
// source area and (dx + c, dy + r) inside the destination area.
constexpr ClippedRect ClipOffsets(int sx, int sy, int source_w, int source_h, int dx, int dy,
                                  int dest_w, int dest_h, int w, int h) {
  return {std::max({0, -sx, -dx}), std::max({0, -sy, -dy}),
          std::min({w, source_w - sx, dest_w - dx}), std::min({h, source_h - sy, dest_h - dy})};
}

}  // namespace zemrak
