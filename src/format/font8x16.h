// Font8x16: the reader's one font, 256 glyphs of 8 x 16 pixels for the CP866 codes. Glyph c is
// bytes 16c..16c+15, byte r is pixel row r from the top, bit 7 the leftmost column, a set bit ink.
// The table is generated at build time from Debian's VGA console font; it lies this low so that
// the reader's text drawing and the issue tools (the web edition's font) share the one artwork.
#pragma once

#include <array>
#include <cstdint>

namespace zemrak {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

using Font = std::array<std::uint8_t, 256 * kGlyphHeight>;

extern const Font Font8x16;

}  // namespace zemrak
