/*
 * Reads source files as bytes or lines and converts the words in them to values. ReadSourceLines
 * is built on ReadSourceBytes, and both throw a SourceError when the file cannot be opened. The
 * number and hexadecimal parsers return nothing on bad input and leave the wording to their
 * caller, while SourceText throws by itself.
 */
#include "issue_build/source_text.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "issue_build/issue_text.h"
#include "issue_build/source_error.h"

namespace zemrak {

std::vector<std::uint8_t> ReadSourceBytes(const std::filesystem::path& path,
                                          const std::string& shown) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(shown, 0, "cannot read the file");
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ReadSourceLines(const std::filesystem::path& path,
                                         const std::string& shown) {
  const auto bytes = ReadSourceBytes(path, shown);
  std::string text(bytes.begin(), bytes.end());
  // Left in place, the mark would become part of the first line and hide its first word from the
  // parsers.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\n\nb\n" gives "a", an empty line and "b": blank lines are kept, so an index plus 1 is the
  // line number in the file.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

std::string Unquote(const std::string& s) {
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // one. Quotes further inside stay as they are.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

std::optional<long long> ParseWholeNumber(std::string_view text, long long low, long long high) {
  // Without this "-0" would parse as 0 and pass a range that starts at 0.
  if (text.starts_with('-') && low >= 0) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing the end refuses trailing text such as "12x"; a number too large for long long comes
  // back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view hex, std::size_t max_bytes) {
  const auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  // All digits are checked before the conversion below, so the -1 of a bad one never enters the
  // sum. Empty text passes and gives no bytes.
  if (hex.size() % 2 != 0 || hex.size() > 2 * max_bytes ||
      !std::all_of(hex.begin(), hex.end(), [&](char c) { return digit(c) >= 0; })) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // "1f" gives 16 * 1 + 15 = 31.
    bytes[i] = static_cast<std::uint8_t>(16 * digit(hex[2 * i]) + digit(hex[2 * i + 1]));
  }
  return bytes;
}

std::string SourceText(const std::string& utf8, std::size_t max_chars, const std::string& what,
                       const std::string& file, int line) {
  std::string error;
  const auto text = IssueTextFromUtf8(utf8, &error);
  if (!text) throw SourceError(file, line, what + ": " + error);
  // Measured after the conversion, so a letter that takes two bytes in UTF-8 is not counted twice.
  if (text->size() > max_chars) {
    throw SourceError(file, line,
                      what + " has " + std::to_string(text->size()) + " characters; at most " +
                          std::to_string(max_chars) + " fit");
  }
  return *text;
}

std::string PictureSize(const IndexedPictureRecord& picture) {
  return std::to_string(picture.Width) + " x " + std::to_string(picture.Height);
}

}  // namespace zemrak
