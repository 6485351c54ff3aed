// Text drawing with the 8 x 16 font into an ImageBlock, with inline colour codes, and the small
// string routines of the article and chart views and the export: line tables, centring, spaces.
// Texts are CP866 bytes, one byte one glyph.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/font.h"
#include "display/pixel.h"

namespace zemrak {

// A colour pair: foreground Pixel in the low 16 bits, background in the high 16 bits; a background
// of 0 leaves the pixels under clear glyph bits unchanged.
using ColourPair = std::uint32_t;

constexpr ColourPair MakeColourPair(Pixel foreground, Pixel background) {
  return ColourPair{foreground} | ColourPair{background} << 16;
}
constexpr Pixel Foreground(ColourPair pair) { return static_cast<Pixel>(pair & 0xFFFF); }
constexpr Pixel Background(ColourPair pair) { return static_cast<Pixel>(pair >> 16); }

// The 16 colours a colour code's hexadecimal digits select: the PC text mode colours, muted.
inline constexpr std::array<Pixel, 16> TextPalette = {
    0x0000, 0x2954, 0x2A8A, 0x2A94, 0x514A, 0x5154, 0x51EA, 0x4691,
    0x3DEF, 0x3DF9, 0x3F2F, 0x3F39, 0x65EF, 0x65F9, 0x672F, 0x6739};

inline constexpr ColourPair TextWhite = MakeColourPair(0x7FFF, 0);
inline constexpr ColourPair TextWhiteOnBlue = MakeColourPair(0x7FFF, 0x001F);
inline constexpr ColourPair TextSelected = MakeColourPair(0x5FFF, 0x0555);
inline constexpr ColourPair TextEntry = MakeColourPair(0xDAAA, 0);
inline constexpr ColourPair TextHeading = MakeColourPair(0xAAAA, 0);

// Draws the text into the image, the first glyph's top-left corner at (x, y), 8 pixels a glyph.
// "@X" followed by two hexadecimal digits (0-9, A-F) sets background and foreground from
// TextPalette for the rest of the call; it draws nothing and does not move. Glyph pixels outside
// the image are not written.
void DrawText(std::int16_t x, std::int16_t y, ColourPair colours, std::string_view text,
              ImageBlock& image, const Font& font = Font8x16);
// As DrawText, with row 15 of every drawn glyph filled with the current foreground.
void DrawTextUnderlined(std::int16_t x, std::int16_t y, ColourPair colours, std::string_view text,
                        ImageBlock& image, const Font& font = Font8x16);

// (80 - length) div 2 spaces, the text, the same spaces again. A text of 80 characters or more
// comes back unchanged.
std::string CenterText(std::string_view text);
// n spaces.
std::string Spaces(std::uint8_t n);

// Start offsets of the lines of a text: 0, then the offset after each CR's following byte (the
// LF, skipped unexamined). One entry per line, so its size is 1 + the number of CRs.
using LineTable = std::vector<std::uint32_t>;
LineTable BuildLineTable(std::string_view text);
// Line n without its line end: from its start up to the first CR or the text's end, at most 255
// characters. A line number the table does not hold gives the empty line.
std::string GetTextLine(std::size_t n, const LineTable& table, std::string_view text);

}  // namespace zemrak
