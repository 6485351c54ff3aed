/*
 * Builds the shared 768-byte palette and maps ramp shades to its indices. Build lays down the
 * interpolated ramps, then the plain colours and glow entries, and last adjusts colours that are
 * too dark. SamplePalette runs it once, on first use, and hands out the same array from then on.
 * CycledPalette changes a copy, so the animation's colours never reach the shared palette.
 */
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace zemrak::sample {

namespace {

// A colour at position at, from 0 to 1. Positions must rise strictly within a ramp, as Interpolate
// divides by their difference.
struct Stop {
  double at;
  int r, g, b;
};

// A ramp as colour stops from 0 (darkest) to 1 (brightest), interpolated linearly.
std::array<int, 3> Interpolate(const std::vector<Stop>& stops, double t) {
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const Stop& a = stops[i - 1];
      const Stop& b = stops[i];
      // On the Night ramp, t = 0.225 is halfway to the stop at 0.45 and gives (15, 23, 85).
      const double f = (t - a.at) / (b.at - a.at);
      return {static_cast<int>(std::lround(a.r + f * (b.r - a.r))),
              static_cast<int>(std::lround(a.g + f * (b.g - a.g))),
              static_cast<int>(std::lround(a.b + f * (b.b - a.b)))};
    }
  }
  return {stops.back().r, stops.back().g, stops.back().b};
}

std::array<std::uint8_t, 768> Build() {
  // The order must follow the Ramp enum, whose values Shade uses to find a ramp's indices.
  const std::vector<std::vector<Stop>> ramps = {
      {{0, 22, 24, 34}, {0.5, 120, 124, 140}, {1, 252, 252, 255}},                    // Steel
      {{0, 6, 6, 40}, {0.45, 24, 40, 130}, {0.8, 70, 120, 220}, {1, 170, 210, 255}},  // Night
      {{0, 60, 4, 0}, {0.35, 200, 30, 0}, {0.65, 255, 140, 0}, {1, 255, 255, 190}},   // Fire
      {{0, 24, 4, 44}, {0.5, 140, 40, 170}, {1, 255, 190, 255}},                      // Violet
      {{0, 0, 28, 10}, {0.5, 20, 150, 60}, {1, 190, 255, 190}},                       // Green
      {{0, 40, 22, 4}, {0.5, 170, 110, 30}, {1, 255, 235, 150}},                      // Gold
      {{0, 0, 26, 40}, {0.5, 0, 150, 170}, {1, 200, 255, 255}},                       // Cyan
  };
  std::array<std::uint8_t, 768> p{};
  for (int r = 0; r < kRampCount; ++r) {
    for (int l = 0; l < kRampLevels; ++l) {
      const auto c = Interpolate(ramps[r], l / double(kRampLevels - 1));
      // Ramp 2, level 5 lands at 70; the last shade lands at 224, just below kWhite.
      const int index = 1 + r * kRampLevels + l;
      for (int k = 0; k < 3; ++k)
        p[3 * index + k] = static_cast<std::uint8_t>(std::clamp(c[k], 0, 255));
    }
  }
  const auto set = [&](int index, int r, int g, int b) {
    p[3 * index] = static_cast<std::uint8_t>(r);
    p[3 * index + 1] = static_cast<std::uint8_t>(g);
    p[3 * index + 2] = static_cast<std::uint8_t>(b);
  };
  set(kWhite, 255, 255, 255);
  set(kNearBlack, 10, 10, 16);
  set(kPureRed, 255, 0, 0);
  set(kPureYellow, 255, 255, 0);
  set(kPureBlue, 0, 0, 255);
  // Grey fills everything after the plain colours first, then the glow entries overwrite the first
  // twelve. The reverse order would lose them.
  for (int i = kPureBlue + 1; i < 256; ++i) set(i, 128, 128, 128);
  for (int i = 0; i < kGlowCount; ++i) set(kGlow + i, 40, 90, 140);
  // Keep every opaque colour apart from the transparent hi-colour value.
  for (int i = 1; i < 256; ++i) {
    // In five bits per channel, values below 8 become 0. A blue of 8 is the smallest change that
    // keeps such a colour from turning into 0.
    if (p[3 * i] < 8 && p[3 * i + 1] < 8 && p[3 * i + 2] < 8) p[3 * i + 2] = 8;
  }
  return p;
}

}  // namespace

// The clamp keeps a level inside its own ramp: Night at level 40 gives 64, not a Fire shade.
// DitheredShade relies on this when it asks for one above the brightest.
std::uint8_t Shade(Ramp ramp, int level) {
  return static_cast<std::uint8_t>(1 + static_cast<int>(ramp) * kRampLevels +
                                   std::clamp(level, 0, kRampLevels - 1));
}

std::array<std::uint8_t, 768> CycledPalette(int frame) {
  std::array<std::uint8_t, 768> p = SamplePalette();
  for (int i = 0; i < kGlowCount; ++i) {
    // Brightness falls off behind the running spot.
    const int behind = ((frame - i) % kGlowCount + kGlowCount) % kGlowCount;
    // Four entries are lit, at 1, 0.75, 0.5 and 0.25. In frame 5 these are entries 5, 4, 3 and 2,
    // and entry 4 becomes (201, 213, 226). Unlit ones keep the colour Build gave them.
    const double light = behind < 4 ? 1.0 - behind / 4.0 : 0.0;
    p[3 * (kGlow + i)] = static_cast<std::uint8_t>(40 + 215 * light);
    p[3 * (kGlow + i) + 1] = static_cast<std::uint8_t>(90 + 165 * light);
    p[3 * (kGlow + i) + 2] = static_cast<std::uint8_t>(140 + 115 * light);
  }
  return p;
}

const std::array<std::uint8_t, 768>& SamplePalette() {
  static const std::array<std::uint8_t, 768> palette = Build();
  return palette;
}

}  // namespace zemrak::sample
