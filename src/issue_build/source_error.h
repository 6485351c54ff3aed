// A mistake in an issue's sources, reported as "file:line: message" (line 0: the file as a
// whole, written "file: message").
#pragma once

#include <stdexcept>
#include <string>

namespace zemrak {

class SourceError : public std::runtime_error {
 public:
  SourceError(std::string file, int line, const std::string& message)
      : std::runtime_error(Format(file, line, message)),
        file_(std::move(file)),
        line_(line),
        message_(message) {}

  const std::string& File() const { return file_; }
  int Line() const { return line_; }
  const std::string& Message() const { return message_; }

  static std::string Format(const std::string& file, int line, const std::string& message) {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
  }

 private:
  std::string file_;
  int line_;
  std::string message_;
};

// Something in the sources that builds, but that the reader will not show as written.
struct SourceWarning {
  std::string File;
  int Line = 0;
  std::string Message;
};

}  // namespace zemrak
