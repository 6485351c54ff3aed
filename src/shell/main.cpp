// The reader of the issue: started in the folder that holds "zemrak6.dat".

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sdl/sdl_machine.h"
#include "shell/entry.h"

#ifndef ZEMRAK_VERSION
#define ZEMRAK_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kHelp =
    "usage: zemrak [/NoMusic] [/SetupMidas] [/?]\n"
    "       zemrak --help | --version\n"
    "Shows the issue of the magazine \"Земрак\" in the current folder (zemrak6.dat, and\n"
    "zemrak6.s3m for the music) in a window of its own.\n"
    "  /NoMusic     no background music\n"
    "  /SetupMidas  the sound set-up screen before the music starts\n"
    "  /?           the program's own list of its options\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "In the window: F11 or Alt+Enter full screen, F12 a screenshot, F10 mutes the music.\n";

// Answers "--help" and "--version" as the desktop's programs do, before anything is started;
// false when the line asks for neither.
bool AnswerDesktopOption(const std::vector<std::string>& parameters, int& exit_code) {
  for (const std::string& parameter : parameters) {
    std::string text;
    if (parameter == "--help") {
      text = kHelp;
    } else if (parameter == "--version") {
      text = std::string("zemrak ") + ZEMRAK_VERSION + "\n";
    } else {
      continue;
    }
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    exit_code = written ? 0 : 1;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  if (int exit_code = 0; AnswerDesktopOption(parameters, exit_code)) return exit_code;
  zemrak::InstallDesktopMachine();
  return zemrak::RunProgram(std::move(parameters));
}
