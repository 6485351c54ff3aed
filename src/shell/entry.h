// The program's entry and exit on the console side: options, the usage text, the data file check,
// the music decision, the issue run, and the banner and credits at the end.
#pragma once

#include <string>
#include <vector>

#include "format/file_names.h"

namespace zemrak {

// Runs the whole program with the given parameters (without the program name) and returns its
// exit code. Every early end (a foreseen failure, a run-time error) arrives here as ProgramExit,
// after whatever was open has been taken down, and its line is written now.
int RunProgram(std::vector<std::string> parameters);

// Whether background music is to play; decided once at start-up.
bool MusicOn();

// Decides the music: the music file can be opened, expanded memory is present, and "/NoMusic" is
// not given, tested in that order and stopping at the first that fails.
bool DecideMusic();

// The four lines of the usage text, in CP866.
std::vector<std::string> UsageLines();

}  // namespace zemrak
