// The one 256-colour palette all of the sample issue's artwork is painted in: index 0 black
// (transparent wherever a picture's role makes it so), then seven ramps of 32 shades for the
// gradients and bevels of the period's style, then a few plain colours.
#pragma once

#include <array>
#include <cstdint>

namespace zemrak::sample {

enum class Ramp : int { Steel, Night, Fire, Violet, Green, Gold, Cyan };

inline constexpr int kRampLevels = 32;
inline constexpr int kRampCount = 7;

// Plain colours after the ramps.
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 1 + kRampCount * kRampLevels;  // 225
inline constexpr std::uint8_t kNearBlack = kWhite + 1;                // opaque, darkest blue-grey
inline constexpr std::uint8_t kPureRed = kWhite + 2;
inline constexpr std::uint8_t kPureYellow = kWhite + 3;
inline constexpr std::uint8_t kPureBlue = kWhite + 4;
// Twelve entries whose colours the information animation cycles from frame to frame.
inline constexpr std::uint8_t kGlow = kWhite + 5;
inline constexpr int kGlowCount = 12;

// The palette of frame `frame` (from 0) of a palette-cycling animation: the glow entries turned
// by `frame` places, a bright spot running round them.
std::array<std::uint8_t, 768> CycledPalette(int frame);

// The index of a ramp's shade; level 0 is the darkest, 31 the brightest, clamped.
std::uint8_t Shade(Ramp ramp, int level);

// The 768 bytes of red, green, blue. Every index but 0 has a channel of 8 or more, so that only
// index 0 turns into the hi-colour value 0 that the reader draws as transparent.
const std::array<std::uint8_t, 768>& SamplePalette();

}  // namespace zemrak::sample
