// The reader's 8 x 16 glyphs as a TrueType font for the web edition: every set pixel a square of
// one unit on a grid of 16 units to the line, so that text set at 16 pixels lines up with the
// reader's character cells pixel for pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "format/font8x16.h"

namespace zemrak {

// The font's family name, as the style sheets name it.
inline constexpr char kWebFontFamily[] = "Zemrak 8x16";

// The font's line: the baseline lies this many units below the top of the glyph cell.
inline constexpr int kWebFontAscent = 12;

// A TrueType font of the 256 glyphs, glyph `code` under the character characters[code]. The
// characters must be distinct and none of them 0.
std::vector<std::uint8_t> WebFontTrueType(const Font& font,
                                          const std::array<char32_t, 256>& characters);

}  // namespace zemrak
