// The sound system's set-up screen ("/SetupMidas"): the machine's text screen in the program's
// window, where the reader chooses the output device, the mixing rate, mono or stereo, the stereo
// separation, the filter and the volume with the keyboard, and can play a short test tone.
//   Up, Down: the line; Left, Right: its value; Enter: use the settings for this run (on "Play a
//   test tone": play it; on "Use and save them": also write the settings file); Esc: keep the
//   settings as they were.
#pragma once

#include "music/sound_settings.h"

namespace zemrak {

// Shows the screen until the reader is done and closes it again; `settings` becomes the chosen
// ones when accepted. Answers whether they were accepted; without a screen it shows nothing and
// answers false.
bool RunSoundSetup(SoundSettings& settings);

}  // namespace zemrak
