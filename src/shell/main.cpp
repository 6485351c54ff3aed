// The reader of the issue: started in the folder that holds "zemrak6.dat".

#include <string>
#include <vector>

#include "sdl/sdl_machine.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  zemrak::InstallDesktopMachine();
  std::vector<std::string> parameters(argv + 1, argv + argc);
  return zemrak::RunProgram(std::move(parameters));
}
