// The reader's 8 x 16 font for drawing (the table itself, Font8x16, is the format library's).
#pragma once

#include <cstdint>
#include <span>

#include "format/font8x16.h"

namespace zemrak {

// The 16 rows of the glyph for `code`.
std::span<const std::uint8_t, kGlyphHeight> Glyph(const Font& font, std::uint8_t code);

}  // namespace zemrak
