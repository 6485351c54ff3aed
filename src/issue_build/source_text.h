// The text of an issue's source files as the compiler reads it: files as bytes and lines, words
// trimmed and unquoted, whole numbers and hexadecimal bytes, and texts converted to the bytes the
// reader's font draws, each with the file and line a mistake is reported at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak {

// A file's bytes; `shown` is the name a mistake reports.
std::vector<std::uint8_t> ReadSourceBytes(const std::filesystem::path& path,
                                          const std::string& shown);

// The lines of a UTF-8 text file without their line ends (LF or CR LF) and without a leading byte
// order mark; a final line end makes no extra line.
std::vector<std::string> ReadSourceLines(const std::filesystem::path& path,
                                         const std::string& shown);

// Without the blanks (spaces and tabs) at its ends.
std::string Trim(std::string_view s);

// A title may be quoted to keep spaces at its ends.
std::string Unquote(const std::string& s);

// A whole number from low to high written as decimal digits, with a minus sign only where low is
// below 0; nothing for any other text.
std::optional<long long> ParseWholeNumber(std::string_view text, long long low, long long high);

// Bytes written as hexadecimal digits, two a byte: at most max_bytes of them.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view hex, std::size_t max_bytes);

// A UTF-8 text as the bytes the font draws, of at most max_chars characters; `what` names it in
// the mistake reported at file:line.
std::string SourceText(const std::string& utf8, std::size_t max_chars, const std::string& what,
                       const std::string& file, int line);

// "W x H", a picture's size in a message.
std::string PictureSize(const IndexedPictureRecord& picture);

}  // namespace zemrak
