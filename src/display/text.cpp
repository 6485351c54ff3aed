#include "display/text.h"

#include <algorithm>

namespace zemrak {
namespace {

constexpr char kColourCodeStart = '@';
constexpr char kColourCodeMark = 'X';
constexpr char kCarriageReturn = 0x0D;
constexpr std::size_t kMaxLineLength = 255;
constexpr std::size_t kCenterWidth = 80;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour code whose digits are not both capital hexadecimal digits, or that the text's end cuts
// off, is no colour code: its characters are drawn as glyphs.
bool ColourCodeAt(std::string_view text, std::size_t i, ColourPair& colours) {
  if (text[i] != kColourCodeStart || i + 3 >= text.size() || text[i + 1] != kColourCodeMark) {
    return false;
  }
  const int background = HexDigit(text[i + 2]);
  const int foreground = HexDigit(text[i + 3]);
  if (background < 0 || foreground < 0) return false;
  colours = MakeColourPair(TextPalette[foreground], TextPalette[background]);
  return true;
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
  for (int py = y0; py < y1; ++py) {
    const int r = py - y;
    const unsigned bits = (underline && r == kGlyphHeight - 1) ? 0xFFu : glyph[r];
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
    if (ColourCodeAt(text, i, colours)) {
      i += 3;
      continue;
    }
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
  if (text.size() >= kCenterWidth) return std::string(text);
  const std::string pad((kCenterWidth - text.size()) / 2, ' ');
  return pad + std::string(text) + pad;
}

std::string Spaces(std::uint8_t n) { return std::string(n, ' '); }

LineTable BuildLineTable(std::string_view text) {
  LineTable table{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCarriageReturn) {
      ++i;  // the LF
      table.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
  return table;
}

std::string GetTextLine(std::size_t n, const LineTable& table, std::string_view text) {
  if (n >= table.size() || table[n] >= text.size()) return {};
  const std::string_view rest = text.substr(table[n]);
  const std::size_t end = std::min({rest.find(kCarriageReturn), rest.size(), kMaxLineLength});
  return std::string(rest.substr(0, end));
}

}  // namespace zemrak
