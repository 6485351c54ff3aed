// The text console: the program's CP866 lines written to standard output, converted to the
// terminal's character set, so that the banner's blocks and the Russian lines read correctly.
#pragma once

#include <string>
#include <string_view>

#include "runtime/text_file.h"

namespace zemrak {

class Console : public TextFile {
 public:
  void WriteLine(std::string_view cp866_line) override;
  // Clears the text screen; only a terminal is cleared, never a file or a pipe.
  void Clear();
};

Console& TheConsole();

// The character set the console converts to: the locale's, or UTF-8 where the locale names no
// real character set (the plain C/POSIX locale).
std::string ConsoleCodeset();

// Converts CP866 text to the console's character set.
std::string ConvertForConsole(std::string_view cp866);

// Writes a plain ASCII line to standard error (the run-time error report).
void WriteErrorReport(std::string_view line);

}  // namespace zemrak
