/*
 * Parses, formats, reads and writes the sound settings. One parser splits a text into names and
 * values and hands each pair to a checker that knows the names and their ranges; the file's lines
 * and the environment variable both go through it. Failures travel back as a reason, and an empty
 * optional means success. The file is applied before the variable, so the variable wins where both
 * name a setting.
 */
#include "music/sound_settings.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zemrak {
namespace {

// Used in both directions, for parsing and for FilterName. A new filter needs a row here and its
// name in the message of ApplyOne.
constexpr std::array<std::pair<SoundFilter, std::string_view>, 4> kFilters = {{
    {SoundFilter::None, "none"},
    {SoundFilter::Linear, "linear"},
    {SoundFilter::Cubic, "cubic"},
    {SoundFilter::Sinc, "sinc"},
}};

// The setting as the reader wrote it, in quotes.
std::string Quoted(std::string_view written) {
  std::string quoted;
  quoted.reserve(written.size() + 2);
  quoted.push_back('"');
  quoted.append(written);
  quoted.push_back('"');
  return quoted;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  // The number must fill the whole text, so "44100Hz" is refused, as are an empty text, a leading
  // blank or plus sign, and a value too large for int.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// One setting written as name=value; `text` is what the reader wrote, for the reason.
std::optional<std::string> ApplyOne(std::string_view name, std::string_view value,
                                    const std::string& text, SoundSettings& s) {
  const auto bad = [&](std::string_view expected) {
    return Quoted(text) + ": " + std::string(expected);
  };
  if (name == "device") {
    // The word "default" is kept as an empty name; FormatSoundSettings turns it back into the
    // word.
    s.device = value == "default" ? std::string() : std::string(value);
  } else if (name == "rate") {
    const auto rate = Number(value, 8000, 192000);
    if (!rate) return bad("the mixing rate must be a whole number of Hz from 8000 to 192000");
    s.rate = *rate;
  } else if (name == "mode") {
    if (value != "mono" && value != "stereo") return bad("the mode must be mono or stereo");
    s.stereo = value == "stereo";
  } else if (name == "separation") {
    const auto separation = Number(value, 0, 100);
    if (!separation) return bad("the stereo separation must be a percentage from 0 to 100");
    s.separation = *separation;
  } else if (name == "filter") {
    bool found = false;
    for (const auto& [filter, filter_name] : kFilters) {
      if (value == filter_name) {
        s.filter = filter;
        found = true;
      }
    }
    if (!found) return bad("the filter must be none, linear, cubic or sinc");
  } else if (name == "volume") {
    const auto volume = Number(value, 0, 100);
    if (!volume) return bad("the volume must be a percentage from 0 to 100");
    s.volume = *volume;
  } else {
    return bad(
        "no such setting; the settings are device, rate, mode, separation, filter and "
        "volume");
  }
  return std::nullopt;
}

}  // namespace

std::string_view FilterName(SoundFilter filter) {
  for (const auto& [f, name] : kFilters) {
    if (f == filter) return name;
  }
  // Reached only by a value outside the enum.
  return "cubic";
}

std::optional<std::string> ApplySoundSettings(std::string_view text, std::string_view where,
                                              SoundSettings& settings) {
  // Settings are collected in a copy that is stored at the very end, so a fault in the third
  // setting also drops the first two.
  SoundSettings result = settings;
  std::size_t at = 0;
  const auto fail = [&](const std::string& reason) { return std::string(where) + ": " + reason; };
  while (at < text.size()) {
    if (Blank(text[at])) {
      ++at;
      continue;
    }
    // Only a "#" where a setting could begin starts a comment; inside a value, as in device=a#b,
    // it is kept.
    if (text[at] == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
      continue;
    }
    // Stays at the name, so that reasons can quote the setting from its beginning.
    const std::size_t start = at;
    while (at < text.size() && !Blank(text[at]) && text[at] != '=') ++at;
    const std::string_view name = text.substr(start, at - start);
    // No blank may stand before the "=": "rate = 44100" fails with "rate" quoted. The scan first
    // runs to the end of the word so that the whole word is shown.
    if (at >= text.size() || text[at] != '=') {
      while (at < text.size() && !Blank(text[at])) ++at;
      return fail(Quoted(text.substr(start, at - start)) +
                  ": expected name=value, for example rate=44100");
    }
    ++at;  // the '='
    std::string value;
    if (at < text.size() && text[at] == '"') {
      const std::size_t close = text.find('"', at + 1);
      // A closing quote on a later line counts as missing; otherwise one forgotten quote would
      // swallow the settings that follow.
      if (close == std::string_view::npos ||
          text.substr(at, close - at).find('\n') != std::string_view::npos) {
        // Without a line end, find gives npos and the length is far too large, which substr cuts
        // to the end of the text.
        return fail(Quoted(text.substr(start, text.find('\n', start) - start)) +
                    ": the quoted value has no closing quote");
      }
      value = std::string(text.substr(at + 1, close - at - 1));
      at = close + 1;
      // Refuses text glued to the quote, as in device="A"rate=8000.
      if (at < text.size() && !Blank(text[at])) {
        return fail(Quoted(text.substr(start, at - start + 1)) +
                    ": expected a blank after the closing quote");
      }
    } else {
      // An unquoted value runs to the next blank and may hold "=" or be empty: "rate=" is then
      // refused by Number, while "device=" selects the default output.
      const std::size_t value_start = at;
      while (at < text.size() && !Blank(text[at])) ++at;
      value = std::string(text.substr(value_start, at - value_start));
    }
    const std::string written(text.substr(start, at - start));
    if (auto reason = ApplyOne(name, value, written, result)) return fail(*reason);
  }
  settings = result;
  return std::nullopt;
}

std::string FormatSoundSettings(const SoundSettings& s) {
  std::ostringstream out;
  // The device is quoted because its name may contain blanks, which would otherwise end the value.
  out << "device=\"" << (s.device.empty() ? "default" : s.device) << "\" rate=" << s.rate
      << " mode=" << (s.stereo ? "stereo" : "mono") << " separation=" << s.separation
      << " filter=" << FilterName(s.filter) << " volume=" << s.volume;
  return out.str();
}

std::optional<std::filesystem::path> SoundSettingsFile() {
  // Only an absolute path counts; a relative or empty one is passed over in favour of HOME.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::filesystem::path(config) / "zemrak" / "sound.conf";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".config" / "zemrak" / "sound.conf";
  }
  return std::nullopt;
}

std::optional<std::string> ReadSoundSettings(SoundSettings& settings) {
  if (const auto file = SoundSettingsFile()) {
    std::ifstream in(*file, std::ios::binary);
    // A file that cannot be opened is treated like one that does not exist.
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      // Reported by line: apply the file line by line.
      std::istringstream lines(text.str());
      std::string line;
      for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = file->string() + " line " + std::to_string(number);
        // Each line is applied whole or not at all, but lines before a faulty one stay applied. A
        // quoted value cannot run over a line end here.
        if (auto reason = ApplySoundSettings(line, where, settings)) return reason;
      }
    }
  }
  if (const char* variable = std::getenv("MIDAS")) {
    if (auto reason = ApplySoundSettings(variable, "the MIDAS variable", settings)) return reason;
  }
  return std::nullopt;
}

std::optional<std::string> WriteSoundSettings(const SoundSettings& settings) {
  const auto file = SoundSettingsFile();
  if (!file) return "no settings folder: neither XDG_CONFIG_HOME nor HOME is set";
  std::error_code error;
  // A folder that already exists is no error.
  std::filesystem::create_directories(file->parent_path(), error);
  if (error) return file->parent_path().string() + ": " + error.message();
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  out << "# The reader's sound settings, written by its set-up screen (/SetupMidas).\n"
      << FormatSoundSettings(settings) << "\n";
  // Closing flushes, so the test below catches a failed open, a failed write and a failed flush
  // alike.
  out.close();
  if (!out) return file->string() + ": cannot be written";
  return std::nullopt;
}

}  // namespace zemrak
