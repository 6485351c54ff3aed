/*
 * Wraps a libopenmpt module as an endless source of 16-bit samples. Loading creates the handle and
 * sets it to repeat, configuring turns the settings into render parameters, and rendering pulls
 * frames at the rate and channel count of each call. The object owns the handle and destroys it
 * with itself.
 */
#include "music/module_player.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

namespace zemrak {
namespace {

openmpt_module* Module(void* module) { return static_cast<openmpt_module*>(module); }

// libopenmpt takes the interpolation filter as a length in taps; a value outside the enum gets the
// cubic length.
int FilterLength(SoundFilter filter) {
  switch (filter) {
    case SoundFilter::None:
      return 1;
    case SoundFilter::Linear:
      return 2;
    case SoundFilter::Cubic:
      return 4;
    case SoundFilter::Sinc:
      return 8;
  }
  return 4;
}

}  // namespace

std::unique_ptr<ModulePlayer> ModulePlayer::Load(std::span<const std::uint8_t> bytes,
                                                 std::string& error) {
  int code = 0;
  const char* message = nullptr;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
      nullptr, &code, &message, nullptr);
  if (!module) {
    // The message belongs to libopenmpt, so it is copied before it is freed.
    error = message && *message ? message : "not a module the player can read";
    openmpt_free_string(message);
    return nullptr;
  }
  openmpt_free_string(message);
  // Round and round, straight from the end back to the module's own restart point.
  openmpt_module_set_repeat_count(module, -1);
  return std::unique_ptr<ModulePlayer>(new ModulePlayer(module));
}

ModulePlayer::~ModulePlayer() { openmpt_module_destroy(Module(module_)); }

void ModulePlayer::Configure(const SoundSettings& settings) {
  openmpt_module* m = Module(module_);
  openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                  settings.separation);
  openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  FilterLength(settings.filter));
  silent_ = settings.volume <= 0;
  // The gain is in hundredths of a decibel: volume 100 gives 0, 50 gives -602 and 10 gives -2000.
  // Zero has no finite logarithm, so the gain then stays 0 and Render mutes the samples through
  // silent_.
  const int millibel =
      silent_ ? 0 : static_cast<int>(std::lround(2000.0 * std::log10(settings.volume / 100.0)));
  openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, millibel);
}

void ModulePlayer::Render(std::int16_t* samples, std::size_t frames, int channels, int rate) {
  openmpt_module* m = Module(module_);
  std::size_t done = 0;
  while (done < frames) {
    std::int16_t* at = samples + done * static_cast<std::size_t>(channels);
    const std::size_t got =
        channels == 1 ? openmpt_module_read_mono(m, rate, frames - done, at)
                      : openmpt_module_read_interleaved_stereo(m, rate, frames - done, at);
    // Without this a read that yields nothing would loop for ever; the frames still missing are
    // zeroed below.
    if (got == 0) break;
    done += got;
  }
  std::fill(samples + done * static_cast<std::size_t>(channels),
            samples + frames * static_cast<std::size_t>(channels), std::int16_t{0});
  // Silence still plays the module on, so that a louder volume later finds it in its place.
  if (silent_) std::fill(samples, samples + frames * static_cast<std::size_t>(channels), 0);
}

double ModulePlayer::DurationSeconds() const {
  return openmpt_module_get_duration_seconds(Module(module_));
}

}  // namespace zemrak
