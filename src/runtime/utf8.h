// UTF-8, the encoding of the text the reader and its tools exchange with the host (file names,
// typed text, the issue sources): one character decoded or appended at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zemrak {

// The character at `pos` in `s`, advancing `pos` past it. Nothing, with `pos` unmoved, for a
// malformed sequence: a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value above U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos);

// Appends a character (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace zemrak
