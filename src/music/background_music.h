// The background music: its module played from before the application starts until
// after it has ended, through the sound system's operations in their order.
#pragma once

#include <string>

namespace zemrak {

// Resets and reads the settings, runs the set-up screen when `setup` asks for it, opens the
// output, loads the module file and starts it. A failure ends the program (the sound system's line,
// exit code 1).
void StartBackgroundMusic(const std::string& module_file, bool setup);
// Stops and releases the module and closes the sound system; nothing when none was started.
void StopBackgroundMusic();

}  // namespace zemrak
