// The sound system's settings: what it plays through and how it mixes, with the one syntax the
// settings file and the "MIDAS" environment variable share:
//   device="Built-in Audio" rate=44100 mode=stereo separation=70 filter=linear volume=80
// Settings are name=value pairs between blanks (line ends too); a value with blanks is written in
// double quotes; "#" starts a comment to the end of the line (only in the file). Each setting is
// optional and the last one written wins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zemrak {

// How samples between the module's own sample points are interpolated; longer filters sound
// cleaner and cost more.
enum class SoundFilter { None, Linear, Cubic, Sinc };

struct SoundSettings {
  std::string device;  // a name from the machine's outputs; empty for the default output
  int rate = 48000;    // mixing rate in Hz, 8000 to 192000
  bool stereo = true;
  int separation = 70;  // percent of full stereo width, 0 to 100: easy on headphones
  SoundFilter filter = SoundFilter::Cubic;
  int volume = 100;  // percent, 0 to 100

  bool operator==(const SoundSettings&) const = default;
};

// Applies the settings written in `text` over `settings`. On a malformed setting answers its
// reason, naming the setting and what was expected, and leaves `settings` as it was; `where`
// says where the text comes from ("the MIDAS variable", "FILE line 3").
std::optional<std::string> ApplySoundSettings(std::string_view text, std::string_view where,
                                              SoundSettings& settings);

// The settings written in the syntax, every one of them.
std::string FormatSoundSettings(const SoundSettings& settings);

// The settings file: $XDG_CONFIG_HOME/zemrak/sound.conf, else ~/.config/zemrak/sound.conf;
// nothing when neither variable is set.
std::optional<std::filesystem::path> SoundSettingsFile();

// Applies the settings file (when there is one) and then the "MIDAS" variable (when set) over
// `settings`; answers the reason of the first malformed setting.
std::optional<std::string> ReadSoundSettings(SoundSettings& settings);

// Writes the settings file, creating its folder; answers why it could not.
std::optional<std::string> WriteSoundSettings(const SoundSettings& settings);

std::string_view FilterName(SoundFilter filter);

}  // namespace zemrak
