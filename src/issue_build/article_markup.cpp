/*
 * Escapes and unescapes the text inside markup brackets and finds a part's closing character,
 * stepping over whatever follows a backslash.
 */
#include "issue_build/article_markup.h"

namespace zemrak {

std::string EscapeMarkupText(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (c != '!' && kBracketEscapes.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string UnescapeMarkupText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash before any other character, or at the very end, stays in the text: "\]" gives
    // "]", "a\b" is unchanged.
    if (text[i] == '\\' && i + 1 < text.size() &&
        kBracketEscapes.find(text[i + 1]) != std::string_view::npos)
      ++i;
    out.push_back(text[i]);
  }
  return out;
}

std::size_t FindMarkupClosing(std::string_view line, std::size_t from, char closing) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
    } else if (line[i] == closing) {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace zemrak
