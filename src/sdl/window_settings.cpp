/*
 * Keeps the window's scale, full-screen state and fit in a small text file of name=value lines.
 * Loading finds the path, checks the file before opening it and hands the text to the parser; a
 * fault on the way gives the default settings and one warning, never a half-read mixture. Saving
 * formats the settings in the form the parser reads and replaces the old file by a rename. No
 * state is held between calls.
 */
#include "sdl/window_settings.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zemrak {
namespace {

constexpr char kFileName[] = "window.conf";
// Larger files are no settings of ours.
constexpr std::uintmax_t kMaxFileSize = 4096;

// Returns a view into the same text, so it lives only as long as that text. The carriage return is
// stripped at the back alone, which lets files with CRLF line ends parse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string WarningLine(const std::string& line) { return "zemrak: " + line; }
void Warn(const std::string& line) { std::cerr << WarningLine(line) << "\n"; }

}  // namespace

// One bad line refuses the whole text. Settings that are not mentioned keep their defaults, so an
// empty text is valid. problem may be null.
std::optional<WindowSettings> ParseWindowSettings(std::string_view text, std::string* problem) {
  WindowSettings settings;
  bool has_scale = false, has_fullscreen = false, has_fit = false;
  int number = 0;
  const auto fail = [&](const std::string& why) -> std::optional<WindowSettings> {
    if (problem) *problem = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    // Counts blank and comment lines too, so the number in a message matches the one an editor
    // shows.
    ++number;
    // A last line without a newline ends at the text's end: for "fit=sharp" find gives npos, end
    // becomes 9, and the removal below is held to 9 because remove_prefix must not pass the size.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first equals sign, and both halves are trimmed, so "scale = 3" is accepted
    // while "scale=2=3" fails on the value "2=3".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("not a setting (name=value)");
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (name == "scale") {
      int scale = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
      if (has_scale) return fail("scale given twice");
      // from_chars stops at the first character that does not fit, so the pointer must have
      // reached the end: "3x" is refused. An empty value or a number too large for int comes back
      // as an error code.
      if (ec != std::errc() || ptr != value.data() + value.size() || scale < 1 ||
          scale > kMaxWindowScale) {
        return fail("scale is not a whole number from 1 to " + std::to_string(kMaxWindowScale));
      }
      settings.scale = scale;
      has_scale = true;
    } else if (name == "fullscreen") {
      if (has_fullscreen) return fail("fullscreen given twice");
      if (value == "yes") {
        settings.fullscreen = true;
      } else if (value == "no") {
        settings.fullscreen = false;
      } else {
        return fail("fullscreen is neither yes nor no");
      }
      has_fullscreen = true;
    } else if (name == "fit") {
      if (has_fit) return fail("fit given twice");
      if (value == "whole") {
        settings.fit = ScreenFit::Whole;
      } else if (value == "sharp") {
        settings.fit = ScreenFit::Sharp;
      } else {
        return fail("fit is neither whole nor sharp");
      }
      has_fit = true;
    } else {
      return fail("unknown setting \"" + std::string(name) + "\"");
    }
  }
  return settings;
}

std::string FormatWindowSettings(const WindowSettings& settings) {
  std::string text = "# The reader's window when it was last closed; written by zemrak.\n";
  // An unknown scale of 0 is left out, since the parser refuses 0; when the file is read back, the
  // missing line gives 0 again.
  if (settings.scale > 0) text += "scale=" + std::to_string(settings.scale) + "\n";
  text += std::string("fullscreen=") + (settings.fullscreen ? "yes" : "no") + "\n";
  text += "# whole: the screen at a whole factor, black around it; sharp: as large as it fits.\n";
  text += std::string("fit=") + (settings.fit == ScreenFit::Sharp ? "sharp" : "whole") + "\n";
  return text;
}

std::filesystem::path WindowSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::filesystem::path(config) / "zemrak" / kFileName;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    return std::filesystem::path(home) / ".config" / "zemrak" / kFileName;
  }
  // Callers take the empty path as nowhere to keep settings: loading gives the defaults and saving
  // does nothing, both without a warning.
  return {};
}

WindowSettings LoadWindowSettings() {
  std::string warning;
  const WindowSettings settings = LoadWindowSettings(&warning);
  if (!warning.empty()) std::cerr << warning << "\n";
  return settings;
}

// warning must not be null; it is cleared first, so an old message cannot pass for a new one.
WindowSettings LoadWindowSettings(std::string* warning) {
  warning->clear();
  const std::filesystem::path path = WindowSettingsPath();
  if (path.empty()) return {};
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Tested before ec, because a missing file may set ec as well, and a first run should give no
  // warning.
  if (status.type() == std::filesystem::file_type::not_found) return {};
  const auto ignore = [&](const std::string& why) {
    *warning = WarningLine("ignoring the window settings in " + path.string() + ": " + why);
    return WindowSettings{};
  };
  if (ec) return ignore(ec.message());
  // Turns away folders and pipes before the open; opening a pipe with no writer would block.
  // status follows symbolic links, so a link to a regular file passes.
  if (!std::filesystem::is_regular_file(status)) return ignore("not a file");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return ignore(ec.message());
  if (size > kMaxFileSize) return ignore("too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return ignore(std::strerror(errno != 0 ? errno : EIO));
  std::ostringstream text;
  text << in.rdbuf();
  // Only a read error counts. An empty file inserts nothing and marks text as failed, not in, and
  // then parses to the defaults.
  if (in.bad()) return ignore("cannot be read");
  std::string problem;
  const auto settings = ParseWindowSettings(text.str(), &problem);
  if (!settings) return ignore(problem);
  return *settings;
}

void SaveWindowSettings(const WindowSettings& settings) {
  const std::filesystem::path path = WindowSettingsPath();
  if (path.empty()) return;
  const auto fail = [&](const std::string& why) {
    Warn("cannot keep the window settings in " + path.string() + ": " + why);
  };
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail(ec.message());
  // Written beside the file under a name of this process, then put in its place in one step.
  std::filesystem::path temporary = path;
  // Process 4321 writes "window.conf.4321.new". Being in the same folder keeps the rename within
  // one file system, and the process number keeps two running programs from writing to the same
  // temporary file.
  temporary += ".";
  temporary += std::to_string(::getpid());
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail(std::strerror(errno != 0 ? errno : EIO));
    out << FormatWindowSettings(settings);
    // Closed before the test, because buffered bytes may reach the disk only now and a full disk
    // would show up here. Without this, a truncated file could replace the good one.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return fail("cannot be written");
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The cleanup has its own error code, so that ec still holds the reason the rename failed.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail(ec.message());
  }
}

}  // namespace zemrak
