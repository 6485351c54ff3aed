// Code page 866, the character set of every text the issue holds and the program writes:
// conversion to and from Unicode and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemrak {

// The Unicode character of a CP866 code (codes below 80h are ASCII, control codes included).
char32_t Cp866ToUnicode(std::uint8_t code);
// The CP866 code of a Unicode character, or nothing when code page 866 cannot hold it.
std::optional<std::uint8_t> UnicodeToCp866(char32_t character);

std::string Cp866ToUtf8(std::string_view cp866);

// Converts UTF-8 to CP866. On a character CP866 cannot hold, or on malformed UTF-8, returns
// nothing and, when asked, the byte offset in the input where the problem starts.
std::optional<std::string> Utf8ToCp866(std::string_view utf8, std::size_t* bad_offset = nullptr);

// The program's own texts are written in UTF-8 in the sources and used as CP866; a text that
// CP866 cannot hold is a programming error.
std::string Cp866(std::string_view utf8);

}  // namespace zemrak
