#include "runtime/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/cp866.h"
#include "runtime/program_exit.h"

namespace zemrak {
namespace {

void WriteAll(std::FILE* stream, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    throw ProgramExit::RunTime(RunTimeError::DiskWriteError, "");
  }
}

}  // namespace

std::string ConsoleCodeset() {
  static const std::string codeset = [] {
    // A C program starts in the "C" locale; without this call nl_langinfo would not reflect the
    // user's settings. The result is worked out once and kept.
    std::setlocale(LC_CTYPE, "");
    std::string name = nl_langinfo(CODESET);
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") {
      name = "UTF-8";
    }
    return name;
  }();
  return codeset;
}

std::string ConvertForConsole(std::string_view cp866) {
  // One converter for the run (the terminal's character set does not change), opened at the first
  // line and put back to its initial state before each one; -1 when there is none.
  static const iconv_t converter = iconv_open((ConsoleCodeset() + "//TRANSLIT").c_str(), "CP866");
  static std::mutex converter_in_use;
  // Without a converter for the terminal, UTF-8 is the best guess on a desktop.
  if (converter == reinterpret_cast<iconv_t>(-1)) return Cp866ToUtf8(cp866);
  const std::lock_guard<std::mutex> lock(converter_in_use);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string input(cp866);
  std::vector<char> output(input.size() * 4 + 16);
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  while (in_left > 0) {
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
      // A character the terminal cannot show: write a question mark and go on.
      if (out_left == 0) break;
      *out++ = '?';
      --out_left;
      ++in;
      --in_left;
    }
  }
  return std::string(output.data(), out - output.data());
}

void Console::WriteLine(std::string_view cp866_line) {
  WriteAll(stdout, ConvertForConsole(cp866_line) + "\n");
}

void Console::Clear() {
  // Output redirected to a file or pipe gets no escape sequences.
  if (::isatty(STDOUT_FILENO)) WriteAll(stdout, "\x1b[H\x1b[2J");
}

Console& TheConsole() {
  static Console console;
  return console;
}

void WriteErrorReport(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zemrak
