// A colour code in a text of the data file: "@X" and two capital hexadecimal digits, background
// then foreground, which changes the colours of the characters after it and is not drawn itself.
// An "@X" without two such digits, or cut off by the text's end, is no colour code: its
// characters are drawn as glyphs.
#pragma once

#include <cstddef>
#include <string_view>

namespace zemrak {

inline constexpr char kColourCodeStart = '@';
inline constexpr char kColourCodeMark = 'X';
inline constexpr std::size_t kColourCodeBytes = 4;

// A colour digit's value (0-9, A-F: capitals only), or -1 for any other character.
constexpr int ColourDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether "@X" starts at i, a colour code or not.
constexpr bool ColourCodeMarkAt(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && text[i] == kColourCodeStart && text[i + 1] == kColourCodeMark;
}

// Whether a whole colour code starts at i.
constexpr bool ColourCodeAt(std::string_view text, std::size_t i) {
  return ColourCodeMarkAt(text, i) && i + 3 < text.size() && ColourDigit(text[i + 2]) >= 0 &&
         ColourDigit(text[i + 3]) >= 0;
}

}  // namespace zemrak
