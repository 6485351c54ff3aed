// The characters of the reader's 8 x 16 font: for each of the 256 codes, the Unicode character
// whose glyph the build takes from the console font (0 for a blank glyph). The build's font
// generator reads this table, so the font and the table cannot drift apart.
#pragma once

#include <array>

namespace zemrak {

inline constexpr std::array<char32_t, 256> kFontRepertoire = [] {
  std::array<char32_t, 256> table{};
  // 0x01..0x1F: the PC symbol glyphs.
  constexpr char32_t kSymbols[31] = {0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
                                     0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
                                     0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
                                     0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  for (int i = 0; i < 31; ++i) table[1 + i] = kSymbols[i];
  for (int c = 0x20; c <= 0x7E; ++c) table[c] = char32_t(c);
  table[0x7F] = 0x2302;  // house
  // 0x80..0xAF: А..Я, а..п.
  for (int i = 0; i < 48; ++i) table[0x80 + i] = char32_t(0x0410 + i);
  // 0xB0..0xDF: shades, box drawing and blocks, as the PC text modes have them.
  constexpr char32_t kBoxes[48] = {0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
                                   0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
                                   0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
                                   0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
                                   0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
                                   0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  for (int i = 0; i < 48; ++i) table[0xB0 + i] = kBoxes[i];
  // 0xE0..0xEF: р..я.
  for (int i = 0; i < 16; ++i) table[0xE0 + i] = char32_t(0x0440 + i);
  // 0xF0..0xFE: the PC mathematical signs, a circled C, superscript two, a small square.
  constexpr char32_t kSigns[15] = {0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
                                   0x00B0, 0x2219, 0x00B7, 0x221A, 0x00A9, 0x00B2, 0x25A0};
  for (int i = 0; i < 15; ++i) table[0xF0 + i] = kSigns[i];
  return table;
}();

}  // namespace zemrak
