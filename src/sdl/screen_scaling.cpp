/*
 * Integer arithmetic that picks a window size for the screen, places the screen in a drawable and
 * maps a pointer position back to a screen pixel. Sizes come from one choice: a whole multiple of
 * the screen if at least one fits, else the largest proportional size, which is also what a sharp
 * fit takes. WindowToScreen calls PlaceScreen itself, so the pointer follows the picture only if
 * both are given the same drawable size and fit. Nothing is kept between calls.
 */
#include "sdl/screen_scaling.h"

#include <algorithm>
#include <cstdint>

#include "machine/machine.h"

namespace zemrak {
namespace {

// Rounds towards minus infinity, so that positions left of or above the screen stay outside it.
long long FloorDiv(long long a, long long b) {
  const long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The largest size with the screen's proportions inside width x height.
WindowSize FitProportional(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Cross-multiplied in 64 bits to compare proportions without fractions. 1000 x 600 is limited by
  // its height and gives 800 x 600.
  if (static_cast<long long>(width) * kScreenHeight <=
      static_cast<long long>(height) * kScreenWidth) {
    return {width, std::max(1, static_cast<int>(static_cast<long long>(width) * kScreenHeight /
                                                kScreenWidth))};
  }
  return {
      std::max(1, static_cast<int>(static_cast<long long>(height) * kScreenWidth / kScreenHeight)),
      height};
}

// The largest whole factor by which the screen fits width x height (0 when not even once).
int LargestFactor(int width, int height) {
  // Areas that went negative once the room was taken off count as 0.
  return std::max(0, std::min(width / kScreenWidth, height / kScreenHeight));
}

WindowSize AtFactorOrFitted(int factor, int usable_width, int usable_height) {
  if (factor >= 1) return {kScreenWidth * factor, kScreenHeight * factor};
  return FitProportional(usable_width, usable_height);
}

}  // namespace

WindowSize DefaultWindowSize(int usable_width, int usable_height) {
  const int room_x = std::max(32, usable_width / 20);
  const int room_y = std::max(48, usable_height / 20);
  // 1920 x 1040 less 96 and 52 leaves 1824 x 988, so factor 2 and a 1280 x 960 window.
  int factor = LargestFactor(usable_width - room_x, usable_height - room_y);
  if (factor < 1) factor = LargestFactor(usable_width, usable_height);
  return AtFactorOrFitted(factor, usable_width, usable_height);
}

WindowSize RememberedWindowSize(int scale, int usable_width, int usable_height) {
  if (scale < 1) return DefaultWindowSize(usable_width, usable_height);
  const int factor = std::min(scale, LargestFactor(usable_width, usable_height));
  return AtFactorOrFitted(factor, usable_width, usable_height);
}

int WindowScale(int window_width, int window_height) {
  // Never 0, which RememberedWindowSize would take for no factor at all.
  return std::max(1, LargestFactor(window_width, window_height));
}

ScreenPlacement PlaceScreen(int drawable_width, int drawable_height, ScreenFit fit) {
  const int factor = std::min(drawable_width / kScreenWidth, drawable_height / kScreenHeight);
  const WindowSize size = factor >= 1 && fit == ScreenFit::Whole
                              ? WindowSize{kScreenWidth * factor, kScreenHeight * factor}
                              : FitProportional(drawable_width, drawable_height);
  // Whole in 1920 x 1080 gives 1280 x 960 at 320, 60; an odd spare pixel goes to the right or
  // bottom border.
  return {(drawable_width - size.width) / 2, (drawable_height - size.height) / 2, size.width,
          size.height};
}

int PlacementFactor(const ScreenPlacement& place) {
  return std::max(1, std::min(place.width / kScreenWidth, place.height / kScreenHeight));
}

ScreenPoint WindowToScreen(int window_x, int window_y, int window_width, int window_height,
                           int drawable_width, int drawable_height, ScreenFit fit) {
  window_width = std::max(window_width, 1);
  window_height = std::max(window_height, 1);
  const ScreenPlacement place = PlaceScreen(drawable_width, drawable_height, fit);
  // The centre of the window coordinate's cell, in drawable pixels, doubled to stay in integers.
  const long long dx2 = (2LL * window_x + 1) * drawable_width / window_width;
  const long long dy2 = (2LL * window_y + 1) * drawable_height / window_height;
  // With that placement and equal window and drawable sizes, window column 319 gives -640 / 2560,
  // floored to -1; plain division would give column 0, inside the screen.
  const long long sx = FloorDiv((dx2 - 2LL * place.x) * kScreenWidth, 2LL * place.width);
  const long long sy = FloorDiv((dy2 - 2LL * place.y) * kScreenHeight, 2LL * place.height);
  // Limited while still 64 bits wide, so that a far-off position cannot wrap in the cast to int.
  return {static_cast<int>(std::clamp<long long>(sx, INT32_MIN / 16, INT32_MAX / 16)),
          static_cast<int>(std::clamp<long long>(sy, INT32_MIN / 16, INT32_MAX / 16))};
}

}  // namespace zemrak
