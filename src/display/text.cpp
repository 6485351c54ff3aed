/*
 * Turns CP866 strings into 8 x 16 glyphs in an image, and pads strings or cuts them into lines.
 * Both public draw calls go through Draw, which walks the bytes once, lets a colour code replace
 * the current pair and hands every other byte to DrawGlyph. The line routines are used in order:
 * BuildLineTable records where lines start, then GetTextLine cuts one out of the same text.
 */
#include "display/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "format/colour_code.h"

namespace zemrak {
namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr std::size_t kMaxLineLength = 255;
constexpr std::size_t kCenterWidth = 80;

// The colours a colour code at i switches to, when one stands there.
bool ReadColourCode(std::string_view text, std::size_t i, ColourPair& colours) {
  if (!ColourCodeAt(text, i)) return false;
  // The background digit comes first: "@X1F" gives entry 15 on entry 1. Background digit 0 selects
  // 0x0000, which DrawGlyph treats as no background at all.
  colours =
      MakeColourPair(TextPalette[ColourDigit(text[i + 3])], TextPalette[ColourDigit(text[i + 2])]);
  return true;
}

// For every glyph row byte, the masks of its set pixels, four pixels to a 64-bit word (pixel k
// of the cell at bits 16 k of the little-endian word holding it): a whole row of a glyph inside
// the image is then written with two loads and two stores.
struct RowMasks {
  std::uint64_t left, right;
};
constexpr std::array<RowMasks, 256> MakeRowMasks() {
  std::array<RowMasks, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int k = 0; k < kGlyphWidth; ++k) {
      if ((bits & (0x80u >> k)) == 0) continue;
      std::uint64_t& word = k < 4 ? masks[bits].left : masks[bits].right;
      // Bit 0x80 is the leftmost pixel. Row byte 0x90 sets pixels 0 and 3, so left becomes
      // 0xFFFF00000000FFFF and right stays 0.
      word |= std::uint64_t{0xFFFF} << (16 * (k % 4));
    }
  }
  return masks;
}
constexpr std::array<RowMasks, 256> kRowMasks = MakeRowMasks();

std::uint64_t Blend(std::uint64_t mask, std::uint64_t foreground, std::uint64_t under) {
  return (foreground & mask) | (under & ~mask);
}

void DrawGlyph(int x, int y, std::uint8_t code, ColourPair colours, bool underline,
               ImageBlock& image, const Font& font) {
  const int x0 = std::max(x, 0);
  const int x1 = std::min(x + kGlyphWidth, int{image.Width()});
  const int y0 = std::max(y, 0);
  const int y1 = std::min(y + kGlyphHeight, int{image.Height()});
  if (x0 >= x1 || y0 >= y1) return;
  const Pixel foreground = Foreground(colours);
  const Pixel background = Background(colours);
  const auto glyph = Glyph(font, code);
  const auto row_bits = [&](int r) -> unsigned {
    return (underline && r == kGlyphHeight - 1) ? 0xFFu : glyph[r];
  };
  // Only the horizontal cut matters here; rows cut at the top or bottom are handled by y0 and y1.
  if (x0 == x && x1 == x + kGlyphWidth) {
    static_assert(std::endian::native == std::endian::little);
    // The multiplication repeats a pixel in all four lanes without carries: 0x7FFF becomes
    // 0x7FFF7FFF7FFF7FFF.
    constexpr std::uint64_t kFourTimes = 0x0001000100010001;
    const std::uint64_t fore = kFourTimes * foreground, back = kFourTimes * background;
    for (int py = y0; py < y1; ++py) {
      const RowMasks& mask = kRowMasks[row_bits(py - y)];
      Pixel* cell = image.Row(py) + x;
      std::uint64_t words[2];
      // memcpy is used because a cell need not lie on an 8-byte boundary. With a background set,
      // words stays unread until both are assigned.
      if (background == 0) std::memcpy(words, cell, sizeof words);
      words[0] = Blend(mask.left, fore, background == 0 ? words[0] : back);
      words[1] = Blend(mask.right, fore, background == 0 ? words[1] : back);
      std::memcpy(cell, words, sizeof words);
    }
    return;
  }
  // A glyph cut by the image's edge, pixel by pixel.
  for (int py = y0; py < y1; ++py) {
    const unsigned bits = row_bits(py - y);
    Pixel* row = image.Row(py);
    for (int px = x0; px < x1; ++px) {
      if (bits & (0x80u >> (px - x))) {
        row[px] = foreground;
      } else if (background != 0) {
        row[px] = background;
      }
    }
  }
}

void Draw(int x, int y, ColourPair colours, std::string_view text, ImageBlock& image,
          const Font& font, bool underline) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ReadColourCode(text, i, colours)) {
      // The loop's own ++i steps over the last byte of the code.
      i += kColourCodeBytes - 1;
      continue;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed.
    DrawGlyph(x, y, static_cast<std::uint8_t>(text[i]), colours, underline, image, font);
    x += kGlyphWidth;
  }
}

}  // namespace

void DrawText(std::int16_t x, std::int16_t y, ColourPair colours, std::string_view text,
              ImageBlock& image, const Font& font) {
  Draw(x, y, colours, text, image, font, false);
}

void DrawTextUnderlined(std::int16_t x, std::int16_t y, ColourPair colours, std::string_view text,
                        ImageBlock& image, const Font& font) {
  Draw(x, y, colours, text, image, font, true);
}

std::string CenterText(std::string_view text) {
  // This also keeps the unsigned subtraction below from wrapping.
  if (text.size() >= kCenterWidth) return std::string(text);
  // An odd remainder is dropped: 5 characters get 37 spaces on each side, 79 in all.
  const std::string pad((kCenterWidth - text.size()) / 2, ' ');
  return pad + std::string(text) + pad;
}

std::string Spaces(std::uint8_t n) { return std::string(n, ' '); }

LineTable BuildLineTable(std::string_view text) {
  // Braces make one entry of value 0; parentheses would make an empty table.
  LineTable table{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCarriageReturn) {
      ++i;  // the LF
      // In "ab", CR, LF, "cd" the CR is at 2, i moves to 3 and 4 is stored. A text ending in a
      // bare CR stores an offset one past its size.
      table.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
  return table;
}

std::string GetTextLine(std::size_t n, const LineTable& table, std::string_view text) {
  // The second test catches the start offsets a final line end leaves at or beyond the text's end,
  // where substr could throw.
  if (n >= table.size() || table[n] >= text.size()) return {};
  const std::string_view rest = text.substr(table[n]);
  // Without a CR, find gives npos, the largest value, so one of the other two limits wins.
  const std::size_t end = std::min({rest.find(kCarriageReturn), rest.size(), kMaxLineLength});
  return std::string(rest.substr(0, end));
}

}  // namespace zemrak
