// The markup of an article's source lines, for the compiler that reads it and the source writer
// that writes it: links as [TEXT](ARTICLE), pictures as ![PATH] or ![PATH](ARTICLE), a backslash
// before a character that would start markup, and the codes of LF and CR as \x0A and \x0D.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zemrak {

// The characters a backslash keeps as they are in a line's text, and inside a link's brackets.
inline constexpr std::string_view kLineEscapes = "[]!\\@";
inline constexpr std::string_view kBracketEscapes = "[]!\\()";
// The codes whose glyphs a line cannot hold as characters: LF is shown as its glyph, CR ends
// the line (only at its end, where it stands for a line end of a CR alone).
inline constexpr std::string_view kLineFeedMarkup = "\\x0A";
inline constexpr std::string_view kCarriageReturnMarkup = "\\x0D";

// A link's text with the characters that would end or start markup inside brackets escaped.
std::string EscapeMarkupText(std::string_view utf8);
// The text inside a link's or a picture's brackets with its escapes resolved.
std::string UnescapeMarkupText(std::string_view text);
// Where the closing character of a markup part is, skipping escapes; npos when there is none.
std::size_t FindMarkupClosing(std::string_view line, std::size_t from, char closing);

}  // namespace zemrak
