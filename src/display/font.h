// Font8x16: the reader's one font, 256 glyphs of 8 x 16 pixels for the CP866 codes. Glyph c is
// bytes 16c..16c+15, byte r is pixel row r from the top, bit 7 the leftmost column, a set bit ink.
// The table is generated at build time from Debian's VGA console font.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zemrak {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

using Font = std::array<std::uint8_t, 256 * kGlyphHeight>;

extern const Font Font8x16;

// The 16 rows of the glyph for `code`.
std::span<const std::uint8_t, kGlyphHeight> Glyph(const Font& font, std::uint8_t code);

}  // namespace zemrak
