// A text file of the old run time: lines of CP866 text, each followed by a line end. The console
// and the article export files are both written through it.
#pragma once

#include <string_view>

namespace zemrak {

class TextFile {
 public:
  virtual ~TextFile() = default;
  // Writes the line and a line end; a failed write ends the program (disk write error).
  virtual void WriteLine(std::string_view cp866_line) = 0;
};

}  // namespace zemrak
