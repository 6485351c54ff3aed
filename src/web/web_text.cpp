/*
 * Turns CP866 text with inline colour codes into UTF-8 or HTML. Codes are looked for in the CP866
 * bytes; what lies between them is then converted to UTF-8 and, for HTML, escaped last. DrawnBytes
 * and DrawnTextHtml share the local ColourCodeAt for this, while ShownText leaves the codes in.
 */
#include "web/web_text.h"

#include <array>

#include "format/colour_code.h"
#include "issue_build/issue_text.h"
#include "web/web_picture.h"

namespace zemrak {
namespace {

// The colours the hexadecimal digits of a colour code select.
constexpr std::array<std::uint16_t, 16> kTextPalette = {
    0x0000, 0x2954, 0x2A8A, 0x2A94, 0x514A, 0x5154, 0x51EA, 0x4691,
    0x3DEF, 0x3DF9, 0x3F2F, 0x3F39, 0x65EF, 0x65F9, 0x672F, 0x6739};

// The colours of the colour code at i, when a whole one starts there.
bool ColourCodeAt(std::string_view text, std::size_t i, std::uint16_t& foreground,
                  std::uint16_t& background) {
  // The qualification is needed: the bare name would find this four-parameter function, which
  // hides the other one.
  if (!zemrak::ColourCodeAt(text, i)) return false;
  // The background digit comes first: "@X1E" gives background 0x2954 and foreground 0x672F.
  background = kTextPalette[ColourDigit(text[i + 2])];
  foreground = kTextPalette[ColourDigit(text[i + 3])];
  return true;
}

std::string SpanStyle(std::uint16_t foreground, std::uint16_t background) {
  std::string style = "color:" + CssColour(foreground);
  if (background != 0) style += ";background-color:" + CssColour(background);
  return style;
}

}  // namespace

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The bytes of multi-byte UTF-8 characters are all 0x80 or above, so none of them can match a
  // case.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ShownText(std::string_view cp866) { return IssueTextToUtf8(cp866); }

std::string DrawnText(std::string_view cp866) { return IssueTextToUtf8(DrawnBytes(cp866)); }

std::string DrawnBytes(std::string_view cp866) {
  std::string drawn;
  std::uint16_t f = 0, b = 0;
  for (std::size_t i = 0; i < cp866.size(); ++i) {
    if (ColourCodeAt(cp866, i, f, b)) {
      // The loop's own increment skips the last byte of the code.
      i += kColourCodeBytes - 1;
      continue;
    }
    drawn += cp866[i];
  }
  return drawn;
}

// The cut at 255 counts the bytes of colour codes too, while `columns` counts glyphs alone. With
// `columns` 3, "ab@X1Ecd" gives "ab" in one span and "c" in the next.
std::string DrawnTextHtml(std::string_view cp866, bool underline, std::size_t columns) {
  constexpr std::size_t kMaxLineBytes = 255;
  cp866 = cp866.substr(0, kMaxLineBytes);
  std::string html, run;
  std::string style;  // empty for the first run
  std::size_t glyphs = 0;
  const auto flush = [&] {
    if (run.empty()) return;
    html += "<span";
    if (underline) html += " class=\"u\"";
    if (!style.empty()) html += " style=\"" + style + "\"";
    html += '>';
    html += HtmlEscape(IssueTextToUtf8(run));
    html += "</span>";
    run.clear();
  };
  for (std::size_t i = 0; i < cp866.size() && glyphs < columns; ++i) {
    std::uint16_t f = 0, b = 0;
    if (ColourCodeAt(cp866, i, f, b)) {
      // flush reads style, so the finished run must go out before the new colours are set. Two
      // codes in a row leave no empty span.
      flush();
      style = SpanStyle(f, b);
      i += kColourCodeBytes - 1;
      continue;
    }
    run += cp866[i];
    ++glyphs;
  }
  flush();
  return html;
}

std::string CenteredTitle(std::string_view cp866) {
  constexpr std::size_t kWidth = 80;
  // The half rounds down: nine bytes get 35 spaces on each side, 79 columns in all. Titles of 80
  // bytes or more get none.
  const std::size_t pad = cp866.size() < kWidth ? (kWidth - cp866.size()) / 2 : 0;
  return std::string(pad, ' ') + std::string(cp866) + std::string(pad, ' ');
}

}  // namespace zemrak
