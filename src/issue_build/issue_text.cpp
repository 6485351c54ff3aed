#include "issue_build/issue_text.h"

#include <array>
#include <cstdint>

#include "runtime/cp866.h"
#include "runtime/utf8.h"

namespace zemrak {
namespace {

// What the font shows for the codes where it departs from code page 866's letters: 00h, the
// symbol glyphs of 01h to 1Fh and 7Fh, and 0F0h to 0FFh.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x2400, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kHouseGlyph = 0x2302;  // 7Fh
constexpr std::array<char32_t, 16> kHighGlyphs = {0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321,
                                                  0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                                  0x00A9, 0x00B2, 0x25A0, 0x00A0};

// The font's own ranges must be taken first, or 0F0h would come out as the code page's Ё instead
// of the glyph drawn, U+2261.
char32_t GlyphOf(std::uint8_t code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code == 0x7F) return kHouseGlyph;
  if (code >= 0xF0) return kHighGlyphs[code - 0xF0];
  return Cp866ToUnicode(code);
}

// The codes the reader takes for line ends (its line table breaks at CR, the export's text file
// at CR and LF), although the font has glyphs for them.
constexpr bool IsLineEndCode(std::uint8_t code) { return code == 0x0D || code == 0x0A; }

std::optional<std::uint8_t> CodeOf(char32_t c) {
  for (unsigned i = 0; i < kLowGlyphs.size(); ++i) {
    if (kLowGlyphs[i] == c) {
      // The glyphs at 0Dh and 0Ah, U+266A and U+25D9, are therefore refused even though the font
      // can draw them.
      if (IsLineEndCode(static_cast<std::uint8_t>(i))) return std::nullopt;
      return static_cast<std::uint8_t>(i);
    }
  }
  if (c == kHouseGlyph) return 0x7F;
  for (unsigned i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == c) return static_cast<std::uint8_t>(0xF0 + i);
  }
  // Real control characters are refused; codes below 20h are reached only through their symbols,
  // such as U+2022 for 07h.
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  const auto code = UnicodeToCp866(c);
  if (!code || *code >= 0xF0) return std::nullopt;  // Ё, ё, Є, ... : the font draws other glyphs
  return code;
}

std::string Describe(char32_t c) {
  std::string text = "U+";
  const char* digits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(digits[(c >> shift) & 0xF]);
  // Control characters are named by number only, as printing them would upset the message.
  if (c >= 0x20 && c != 0x7F) {
    text += " '";
    AppendUtf8(text, c);
    text += "'";
  }
  return text;
}

}  // namespace

std::optional<std::string> IssueTextFromUtf8(std::string_view utf8, std::string* error) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t next = i;
    const std::optional<char32_t> decoded = DecodeUtf8(utf8, next);
    if (!decoded) {
      if (error) *error = "malformed UTF-8";
      return std::nullopt;
    }
    const char32_t c = *decoded;
    const auto code = CodeOf(c);
    if (!code) {
      if (error) {
        const bool line_end = c == kLowGlyphs[0x0D] || c == kLowGlyphs[0x0A];
        *error = c == '\t'  ? std::string("tab character (lay the text out with spaces)")
                 : line_end ? "character " + Describe(c) +
                                  " has the code of a line end, which the reader would break the "
                                  "line at"
                            : "character " + Describe(c) + " is not in the font" +
                                  (c == 0x401   ? " (write 'Е')"
                                   : c == 0x451 ? " (write 'е')"
                                                : "");
      }
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*code));
    i = next;
  }
  return out;
}

// The result converts back to the same bytes except where the text holds 0Dh or 0Ah, whose glyphs
// IssueTextFromUtf8 refuses.
std::string IssueTextToUtf8(std::string_view bytes) {
  std::string out;
  for (char b : bytes) AppendUtf8(out, GlyphOf(static_cast<std::uint8_t>(b)));
  return out;
}

}  // namespace zemrak
