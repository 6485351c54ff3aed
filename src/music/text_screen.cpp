/*
 * Keeps text as a grid of character and attribute cells and turns it into pixels on demand. Clear,
 * Write and Paint change only the cells; nothing shows until Draw renders the whole grid into the
 * 640 x 480 buffer the caller provides.
 */
#include "music/text_screen.h"

#include <algorithm>

#include "display/font.h"
#include "machine/machine.h"

namespace zemrak {

std::uint16_t TextColour(int index) {
  // The VGA text palette, in 0RRRRRGGGGGBBBBB.
  static constexpr std::uint16_t kColours[16] = {
      0x0000, 0x0015, 0x02A0, 0x02B5, 0x5400, 0x5415, 0x5540, 0x56B5,
      0x294A, 0x295F, 0x2BEA, 0x2BFF, 0x7D4A, 0x7D5F, 0x7FEA, 0x7FFF,
  };
  return kColours[index & 15];
}

void TextScreen::Clear(std::uint8_t attribute) { cells_.fill(Cell{' ', attribute}); }

// The column advances even while it is negative, so text starting left of the screen loses its
// head: "abc" at column -2 leaves only "c", in column 0.
void TextScreen::Write(int column, int row, std::string_view cp866, std::uint8_t attribute) {
  if (row < 0 || row >= kTextRows) return;
  for (const char c : cp866) {
    if (column >= kTextColumns) break;
    if (column >= 0)
      cells_[row * kTextColumns + column] = {static_cast<std::uint8_t>(c), attribute};
    ++column;
  }
}

void TextScreen::Paint(int column, int row, int count, std::uint8_t attribute) {
  if (row < 0 || row >= kTextRows) return;
  for (int c = std::max(column, 0); c < std::min(column + count, kTextColumns); ++c) {
    cells_[row * kTextColumns + c].attribute = attribute;
  }
}

void TextScreen::Draw(std::uint16_t* screen) const {
  std::fill(screen, screen + kScreenWidth * kScreenHeight, 0);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const Cell& cell = At(column, row);
      // The low four bits pick the ink, the high four the paper: 0x1F gives 0x7FFF on 0x0015. Bit
      // 7 therefore brightens the background and does not blink.
      const std::uint16_t ink = TextColour(cell.attribute & 15);
      const std::uint16_t paper = TextColour(cell.attribute >> 4);
      const auto glyph = Glyph(Font8x16, cell.code);
      for (int y = 0; y < kGlyphHeight; ++y) {
        std::uint16_t* to =
            screen + (kTextTop + row * kGlyphHeight + y) * kScreenWidth + column * kGlyphWidth;
        for (int x = 0; x < kGlyphWidth; ++x) to[x] = (glyph[y] & (0x80 >> x)) ? ink : paper;
      }
    }
  }
}

}  // namespace zemrak
