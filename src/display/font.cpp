/*
 * Gives a glyph as a view into the font's bytes: code 65 starts at 1040.
 */
#include "display/font.h"

namespace zemrak {

std::span<const std::uint8_t, kGlyphHeight> Glyph(const Font& font, std::uint8_t code) {
  return std::span<const std::uint8_t, kGlyphHeight>(font.data() + code * kGlyphHeight,
                                                     kGlyphHeight);
}

}  // namespace zemrak
