// The one way the program ends early: a foreseen failure with its console line, or a run-time
// error with its report. Thrown where the failure is met, caught in main after the window and the
// sound have been taken down, so the line is written in text mode and the code becomes the exit
// code.
#pragma once

#include <exception>
#include <string>

namespace zemrak {

// Classic run-time error numbers; the number is the program's exit code.
enum class RunTimeError : int {
  FileNotFound = 2,
  PathNotFound = 3,
  AccessDenied = 5,
  DiskReadError = 100,
  DiskWriteError = 101,
  FileNotOpen = 103,
  HeapOverflow = 203,
};

// Exit code of the two data file failures at start and of a damaged data file.
inline constexpr int kDataFileFailureExitCode = 255;

class ProgramExit : public std::exception {
 public:
  enum class Channel { Console, ErrorReport };

  // A foreseen failure: a CP866 line for the text console, then the exit code.
  static ProgramExit Foreseen(std::string cp866_line, int exit_code);
  // A run-time error: its report goes to standard error, its number is the exit code.
  static ProgramExit RunTime(RunTimeError error, const std::string& file_name);

  int ExitCode() const { return exit_code_; }
  Channel Where() const { return channel_; }
  // For Console the line is CP866; for ErrorReport it is plain ASCII.
  const std::string& Line() const { return line_; }
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  ProgramExit(Channel channel, std::string line, int exit_code)
      : channel_(channel), line_(std::move(line)), exit_code_(exit_code) {}

  Channel channel_;
  std::string line_;
  int exit_code_;
};

// What the run-time error report says a number means.
const char* RunTimeErrorMeaning(RunTimeError error);

// The data file holds a structure that would overrun a buffer: "Ошибка: файл данных поврежден".
[[noreturn]] void FailDamagedDataFile();

}  // namespace zemrak
