/*
 * Turns the text of a script into a list of steps, kept in the order of the lines and not sorted
 * by time. Each line is split at white space, its time is checked, and the step word is then
 * matched together with its number of arguments. Key names become BIOS key words through a table
 * or, for single characters, a scan code worked out from the character. The first mistake throws
 * with its line number, so a caller gets the whole script or nothing.
 */
#include "play_script.h"

#include <charconv>
#include <cstring>
#include <sstream>
#include <utility>

#include "machine/bios_keyboard.h"

namespace zemrak {
namespace {

// Scan codes of the letters, a to z.
constexpr std::uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Takes only a word made wholly of digits: a sign, trailing letters or a value too large for 64
// bits gives nothing.
std::optional<std::uint64_t> Number(const std::string& word) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

// Names are matched with their case: "Enter" is known, "enter" is not.
std::optional<std::uint16_t> KeyWordOfName(const std::string& name) {
  static const std::pair<const char*, PcKey> kNamed[] = {
      {"Enter", 0x1C},
      {"Esc", 0x01},
      {"Space", 0x39},
      {"Tab", 0x0F},
      {"Up", kExtendedKey | 0x48},
      {"Down", kExtendedKey | 0x50},
      {"Left", kExtendedKey | 0x4B},
      {"Right", kExtendedKey | 0x4D},
      {"PgUp", kExtendedKey | 0x49},
      {"PgDn", kExtendedKey | 0x51},
      {"Home", kExtendedKey | 0x47},
      {"End", kExtendedKey | 0x4F},
      {"F1", 0x3B},
      {"F2", 0x3C},
      {"F3", 0x3D},
      {"F4", 0x3E},
      {"F5", 0x3F},
      {"F6", 0x40},
      {"F7", 0x41},
      {"F8", 0x42},
      {"F9", 0x43},
      {"F10", 0x44},
      {"F11", 0x57},
      {"F12", 0x58},
  };
  for (const auto& [key_name, key] : kNamed) {
    if (name == key_name) {
      // Only Space and Enter pass a character along with the scan code; the other named keys pass
      // zero.
      return BiosKeyWord(key, {}, name == "Space" ? U' ' : name == "Enter" ? U'\r' : U'\0');
    }
  }
  if (name.size() != 1) return std::nullopt;
  const char c = name[0];
  if (c >= 'a' && c <= 'z') return BiosKeyWord(kLetterScanCodes[c - 'a'], {}, char32_t(c));
  // A capital uses the same scan code as its small letter, so the Shift flag and the character
  // make the difference.
  if (c >= 'A' && c <= 'Z') {
    KeyModifiers shift;
    shift.shift = true;
    return BiosKeyWord(kLetterScanCodes[c - 'A'], shift, char32_t(c));
  }
  if (c >= '1' && c <= '9')
    return BiosKeyWord(static_cast<PcKey>(0x02 + (c - '1')), {}, char32_t(c));
  // 0 comes after 9 in scan codes, so the sum above does not fit it: it would give 0x01, which is
  // Esc.
  if (c == '0') return BiosKeyWord(0x0B, {}, U'0');
  return std::nullopt;
}

std::vector<PlayStep> ParsePlayScript(std::istream& in) {
  std::vector<PlayStep> steps;
  std::string text;
  // Skipped lines count too, so n matches the line number an editor shows.
  for (int n = 1; std::getline(in, text); ++n) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream line(text);
    std::vector<std::string> words;
    for (std::string word; line >> word;) words.push_back(word);
    // Only the first word is tested, so a comment may be indented, but one after a step counts as
    // extra arguments and is refused.
    if (words.empty() || words[0].starts_with("#")) continue;
    // The size test comes first and guards words[1] here and words[2] below.
    const auto time = words.size() >= 3 && words[0] == "at" ? Number(words[1]) : std::nullopt;
    if (!time) throw PlayScriptError(n, "expected 'at MILLISECONDS' and a step");
    PlayStep step;
    step.AtMs = *time;
    const std::string& what = words[2];
    const std::size_t arguments = words.size() - 3;
    if (what == "key" && arguments == 1) {
      const auto word = KeyWordOfName(words[3]);
      if (!word) throw PlayScriptError(n, "unknown key '" + words[3] + "'");
      step.What = PlayStep::Kind::Key;
      step.KeyWord = *word;
    } else if (what == "move" && arguments == 2) {
      const auto x = Number(words[3]), y = Number(words[4]);
      // The range is checked on the unsigned 64-bit values, so the casts to int below cannot lose
      // anything.
      if (!x || !y || *x >= 640 || *y >= 480) {
        throw PlayScriptError(n, "'move' needs a pixel of the 640 x 480 screen");
      }
      step.What = PlayStep::Kind::Move;
      step.X = static_cast<int>(*x);
      step.Y = static_cast<int>(*y);
    } else if (what == "click" && arguments == 1 && (words[3] == "left" || words[3] == "right")) {
      step.What = PlayStep::Kind::Click;
      step.X = words[3] == "left" ? 1 : 2;
    } else if (what == "shot" && arguments == 1) {
      if (words[3].find('/') != std::string::npos) {
        throw PlayScriptError(n, "a capture's name is a file name, without folders");
      }
      step.What = PlayStep::Kind::Shot;
      step.File = words[3];
    } else if (what == "close" && arguments == 0) {
      step.What = PlayStep::Kind::Close;
    } else {
      throw PlayScriptError(n, "unknown step '" + text.substr(text.find(what)) +
                                   "' (key NAME, move X Y, click left|right, shot FILE, close)");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace zemrak
