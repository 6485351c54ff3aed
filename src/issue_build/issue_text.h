// Texts of an issue's sources: UTF-8 in the source files, CP866 bytes in the data file, limited to
// the characters the reader's font draws. The font differs from code page 866 at 0F0h to 0FFh
// (mathematical symbols instead of Ё, ё and the like) and draws glyphs for the control codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zemrak {

// Converts a UTF-8 text to the bytes the font draws. On a character the font has no glyph for,
// or on malformed UTF-8, returns nothing and describes the problem in `error`.
std::optional<std::string> IssueTextFromUtf8(std::string_view utf8, std::string* error);

// The inverse: every byte to the character its glyph shows, so that the result converts back to
// the same bytes.
std::string IssueTextToUtf8(std::string_view bytes);

}  // namespace zemrak
