// One S3M module, loaded once and played for ever, rendered into 16-bit frames by the reference
// module player. What the sound system's audio callback calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "music/sound_settings.h"

namespace zemrak {

class ModulePlayer {
 public:
  // Loads the module from its bytes; nothing (and the player's reason) when they hold none.
  static std::unique_ptr<ModulePlayer> Load(std::span<const std::uint8_t> bytes,
                                            std::string& error);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Stereo separation, filter and volume of the settings (the rate and the mode come with each
  // Render).
  void Configure(const SoundSettings& settings);
  // Fills `frames` frames of `channels` (1 or 2) interleaved samples at `rate` Hz. Takes no lock
  // and allocates nothing once playing.
  void Render(std::int16_t* samples, std::size_t frames, int channels, int rate);
  // The module's length once through, in seconds.
  double DurationSeconds() const;

 private:
  explicit ModulePlayer(void* module) : module_(module) {}
  void* module_;  // openmpt_module, which only this file's source sees
  bool silent_ = false;
};

}  // namespace zemrak
