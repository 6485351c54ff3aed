// Asks the desktop whether an audio output can be opened.
#pragma once

namespace zemrak {

// True when an audio driver is chosen through SDL's own environment variable, or when SDL's
// audio subsystem starts and reports at least one output device.
bool SdlAudioOutputAvailable();

}  // namespace zemrak
