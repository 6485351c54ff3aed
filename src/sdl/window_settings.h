// The window's settings kept from one run to the next: the scale of the window, whether it was
// full screen and how the screen fills it (fit=whole or fit=sharp, screen_scaling.h), in
// "window.conf" of the reader's folder under $XDG_CONFIG_HOME (or ~/.config).
// A settings file that cannot be read or is damaged is ignored with a one-line warning.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sdl/screen_scaling.h"

namespace zemrak {

inline constexpr int kMaxWindowScale = 16;

struct WindowSettings {
  int scale = 0;  // the screen's whole factor in the window; 0 when none is known
  bool fullscreen = false;
  ScreenFit fit = ScreenFit::Whole;

  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// Reads the file's text; nothing when it is damaged, and then `problem` says where and why.
std::optional<WindowSettings> ParseWindowSettings(std::string_view text, std::string* problem);
std::string FormatWindowSettings(const WindowSettings& settings);

// $XDG_CONFIG_HOME/zemrak/window.conf, or ~/.config/zemrak/window.conf when that variable is
// unset, empty or not an absolute path; empty when neither gives a folder.
std::filesystem::path WindowSettingsPath();

// The settings of the last run; none (scale 0) when there are none. A file that cannot be read or
// is damaged gives a one-line warning on standard error and none.
WindowSettings LoadWindowSettings();
// The same, the warning given back in `warning` (empty for none) instead of written.
WindowSettings LoadWindowSettings(std::string* warning);
// Keeps the settings for the next run (replacing the file whole, so that it is never left half
// written); a failure gives a one-line warning on standard error.
void SaveWindowSettings(const WindowSettings& settings);

}  // namespace zemrak
