/*
 * Builds the exceptions that end the program, pairing each line with its channel and exit code.
 */
#include "runtime/program_exit.h"

#include "runtime/cp866.h"

namespace zemrak {

ProgramExit ProgramExit::Foreseen(std::string cp866_line, int exit_code) {
  return ProgramExit(Channel::Console, std::move(cp866_line), exit_code);
}

ProgramExit ProgramExit::RunTime(RunTimeError error, const std::string& file_name) {
  // Error 2 for the file A.DAT gives "Runtime error 2: file not found (A.DAT)"; without a name the
  // brackets are left out.
  std::string line = "Runtime error " + std::to_string(static_cast<int>(error)) + ": " +
                     RunTimeErrorMeaning(error);
  if (!file_name.empty()) line += " (" + file_name + ")";
  return ProgramExit(Channel::ErrorReport, std::move(line), static_cast<int>(error));
}

const char* RunTimeErrorMeaning(RunTimeError error) {
  switch (error) {
    case RunTimeError::FileNotFound:
      return "file not found";
    case RunTimeError::PathNotFound:
      return "path not found";
    case RunTimeError::AccessDenied:
      return "file access denied";
    case RunTimeError::DiskReadError:
      return "disk read error";
    case RunTimeError::DiskWriteError:
      return "disk write error";
    case RunTimeError::FileNotOpen:
      return "file not open";
    case RunTimeError::HeapOverflow:
      return "heap overflow";
  }
  // Reached only by a number cast to RunTimeError that matches none of the enumerators.
  return "unknown error";
}

void FailDamagedDataFile() {
  // The literal is UTF-8, while the Console channel carries CP866, hence the conversion before
  // throwing.
  throw ProgramExit::Foreseen(Cp866("Ошибка: файл данных поврежден"), kDataFileFailureExitCode);
}

}  // namespace zemrak
