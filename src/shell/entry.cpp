#include "shell/entry.h"

#include <new>

#include "machine/ems.h"
#include "machine/machine.h"
#include "runtime/banner.h"
#include "runtime/console.h"
#include "runtime/cp866.h"
#include "runtime/dos_file.h"
#include "runtime/program_exit.h"
#include "shell/issue_run.h"
#include "shell/options.h"
#include "storage/data_file.h"

namespace zemrak {
namespace {

// Stays false until RunSteps decides. Starting and stopping the music both consult this stored
// value, so they agree even if the music file changes meanwhile.
bool g_music_on = false;

// The line goes to standard error, in the terminal's character set (a foreseen failure's line is
// CP866); started from the menu, where standard error is read by no one, the desktop shows it.
void WriteExitLine(const ProgramExit& exit) {
  const bool console = exit.Where() == ProgramExit::Channel::Console;
  WriteErrorReport(console ? ConvertForConsole(exit.Line()) : exit.Line());
  if (HasMachine()) TheMachine().ShowFailure(console ? Cp866ToUtf8(exit.Line()) : exit.Line());
}

int RunSteps() {
  SetFileOpenMode(FileOpenMode::ReadOnly);
  // Answered before the data file check, so the usage text appears even without a data file.
  if (FindOption("?") != 0) {
    for (const std::string& line : UsageLines()) TheConsole().WriteLine(line);
    return 0;
  }
  CheckDataFile();
  g_music_on = DecideMusic();
  RunIssue();
  TheConsole().Clear();
  WriteBanner(TheConsole());
  WriteCredits(TheConsole());
  return 0;
}

}  // namespace

bool MusicOn() { return g_music_on; }

bool DecideMusic() {
  DosFile music;
  if (music.TryOpen(kMusicFileName) != 0) return false;
  music.Close();
  // The option first: without music the sound system is not even asked.
  return FindOption("nomusic") == 0 && EmsPresent();
}

std::vector<std::string> UsageLines() {
  return {Cp866("Журнал \"Земрак\". Orvanta Ent."), Cp866("параметры:"),
          Cp866("  /NoMusic - отключение фоновой музыки"),
          Cp866("  /SetupMidas - настройка звуковой системы MIDAS")};
}

int RunProgram(std::vector<std::string> parameters) {
  SetCommandLine(std::move(parameters));
  try {
    // Two levels are needed: an exception thrown from a handler is not caught by its sibling
    // handlers, so the converted memory failure has to reach the outer try.
    try {
      return RunSteps();
    } catch (const std::bad_alloc&) {
      throw ProgramExit::RunTime(RunTimeError::HeapOverflow, "");
    }
  } catch (const ProgramExit& exit) {
    try {
      WriteExitLine(exit);
    } catch (const ProgramExit&) {
      // The console itself cannot be written; the exit code still tells what happened.
    }
    return exit.ExitCode();
  }
}

}  // namespace zemrak
