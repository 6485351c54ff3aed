#include "desktop/sdl_audio_probe.h"

#include <SDL.h>

#include <cstdlib>

namespace zemrak {

bool SdlAudioOutputAvailable() {
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
  // The probe must not leave the audio subsystem running: the music starts it again itself.
  const bool was_running = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (!was_running && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const bool has_output = SDL_GetNumAudioDevices(0) > 0;
  if (!was_running) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return has_output;
}

}  // namespace zemrak
