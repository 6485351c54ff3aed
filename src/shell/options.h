// The command line and its options ("?", "/NoMusic", "/SetupMidas").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zemrak {

// Sets the program's parameters (without the program name).
void SetCommandLine(std::vector<std::string> parameters);

// The number (from 1) of the first parameter that carries the option name, or 0. A parameter
// carries it when its characters from the second one on begin with the name, ASCII letters
// compared without regard to case; its first character (normally "/") is not examined, and it
// may go on after the name. Only the first 127 characters of the name and of a parameter count.
int FindOption(std::string_view name);

}  // namespace zemrak
