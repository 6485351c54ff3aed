/*
 * Reports EMS as present exactly when SDL audio output is available.
 */
#include "platform/ems.h"

#include "platform/sdl/sdl_audio_probe.h"

namespace zemrak {

bool EmsPresent() { return SdlAudioOutputAvailable(); }

}  // namespace zemrak
