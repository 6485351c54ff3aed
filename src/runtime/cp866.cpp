/*
 * Converts text between CP866 and Unicode with a single table for the codes from 80h up; lower
 * codes map to themselves. Going to Unicode indexes the table, and coming back searches it. The
 * string functions work one character at a time through these two and the UTF-8 helpers, and Cp866
 * turns a failed conversion into an exception.
 */
#include "runtime/cp866.h"

#include <array>
#include <cassert>
#include <stdexcept>

#include "runtime/utf8.h"

namespace zemrak {
namespace {

// Codes 80h to FFh.
constexpr std::array<char16_t, 128> kUpperHalf = {
    // 80h-9Fh: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // A0h-AFh: а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // B0h-DFh: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h-EFh: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // F0h-FFh
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

}  // namespace

char32_t Cp866ToUnicode(std::uint8_t code) {
  return code < 0x80 ? char32_t{code} : char32_t{kUpperHalf[code - 0x80]};
}

// The position found gives the code: U+0440 stands at index 96, so the result is 80h + 60h = E0h.
// A search is used because the small Cyrillic letters lie in two separate runs, A0h-AFh and
// E0h-EFh.
std::optional<std::uint8_t> UnicodeToCp866(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == character) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  // Only a starting size: Cyrillic letters take two bytes in UTF-8, but the box drawing characters
  // take three, and the string then grows.
  out.reserve(cp866.size() * 2);
  for (char c : cp866) AppendUtf8(out, Cp866ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp866(std::string_view utf8, std::size_t* bad_offset) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // DecodeUtf8 moves pos past a well-formed character even if CP866 lacks it, so the start is
    // saved for bad_offset. The euro sign after one ASCII letter is reported at 1, while pos is
    // already 4.
    const std::size_t start = pos;
    const std::optional<char32_t> c = DecodeUtf8(utf8, pos);
    const std::optional<std::uint8_t> code = c ? UnicodeToCp866(*c) : std::nullopt;
    if (!code) {
      if (bad_offset) *bad_offset = start;
      return std::nullopt;
    }
    out += static_cast<char>(*code);
  }
  return out;
}

std::string Cp866(std::string_view utf8) {
  std::optional<std::string> text = Utf8ToCp866(utf8);
  if (!text) throw std::logic_error("program text outside code page 866");
  return *text;
}

}  // namespace zemrak
