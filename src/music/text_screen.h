// The machine's text screen as the sound system's set-up shows it: 80 x 25 character cells in the
// issue's 8 x 16 font, each with a VGA attribute (foreground colour low, background high), drawn
// into the 640 x 480 screen with the 640 x 400 of text in the middle.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zemrak {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
// The text's first screen row: the 400 rows of text centred in the 480.
inline constexpr int kTextTop = 40;

class TextScreen {
 public:
  struct Cell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 0x07;
  };

  void Clear(std::uint8_t attribute);
  // Writes CP866 text from (column, row) on, cut at the right edge.
  void Write(int column, int row, std::string_view cp866, std::uint8_t attribute);
  // Gives the cells of a row from `column` on, `count` of them, a new attribute.
  void Paint(int column, int row, int count, std::uint8_t attribute);
  const Cell& At(int column, int row) const { return cells_[row * kTextColumns + column]; }

  // Draws every cell into the screen's pixels (640 x 480); the rows above and below are black.
  void Draw(std::uint16_t* screen) const;

 private:
  std::array<Cell, kTextColumns * kTextRows> cells_{};
};

// The hi-colour pixel of one of the 16 VGA text colours.
std::uint16_t TextColour(int index);

}  // namespace zemrak
