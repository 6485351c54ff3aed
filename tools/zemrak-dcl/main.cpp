// zemrak-dcl: encodes or decodes one implode stream, standard input to standard output.
//
//   zemrak-dcl implode [--ascii] [--dict 1024|2048|4096]
//   zemrak-dcl explode
//
// implode reads all of its input, then writes the stream (binary literals and a 4096-byte
// dictionary unless told otherwise). explode decodes as it reads; if the stream is damaged or ends
// before its end code, it still writes what it decoded, then reports the fault and exits with 1.
// Usage errors exit with 2.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"
#include "command_line/command_line.h"

namespace zemrak {
namespace {

// Run checks the command line and throws UsageError for what it cannot accept, before any input is
// read; then it hands over to RunImplode or RunExplode. The first collects the whole input in
// memory and compresses it in one call, the second lets the decoder pull input and push output
// through two callbacks. Standard output carries only data, so both report trouble through Fail on
// standard error and return its exit code.
constexpr ToolInfo kTool{
    "zemrak-dcl",
    "usage: zemrak-dcl implode [--ascii] [--dict 1024|2048|4096]\n"
    "usage: zemrak-dcl explode\n",
    "Compresses (implode) or decompresses (explode) one stream of the data file's compressed\n"
    "format, standard input to standard output.\n"
    "\n"
    "  --ascii           implode: code the literals for text\n"
    "  --dict N          implode: a dictionary of 1024, 2048 or 4096 bytes (4096 unless told)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "explode writes what it decoded of a damaged stream, then reports the fault: exit status 1.\n"
    "Options may stand before or after the command. Exit status 2 for a command line it cannot\n"
    "run.\n"};

// The last field says whether the option takes a value. The table serves both commands, so Run
// itself has to refuse these options for explode.
constexpr OptionRule kOptions[] = {{"--ascii", "", false}, {"--dict", "", true}};

int Fail(const char* message) {
  std::fputs(ToolMessage(kTool, message).c_str(), stderr);
  std::fputc('\n', stderr);
  return 1;
}

// True means that stdio took the bytes, not that they reached their destination: the end may still
// sit in its buffer, so callers also check fflush.
bool WriteAll(std::span<const std::uint8_t> bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

int RunImplode(ImplodeLiterals literals, unsigned dictionary_bytes) {
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    data.insert(data.end(), buffer, buffer + got);
  }
  // fread returns 0 at the end of the input and on an error alike, and only ferror tells them
  // apart. Nothing has been written yet, so a failed read leaves no partial stream behind.
  if (std::ferror(stdin)) return Fail("implode: cannot read standard input");
  const std::vector<std::uint8_t> stream = Implode(data, literals, dictionary_bytes);
  if (!WriteAll(stream) || std::fflush(stdout) != 0) {
    return Fail("implode: cannot write standard output");
  }
  return 0;
}

int RunExplode() {
  // The work area lives on the heap and is default-initialised, not cleared first.
  auto work = std::make_unique_for_overwrite<ExplodeWorkArea>();
  bool write_failed = false;
  const ExplodeStatus status = Explode(
      [](std::span<std::uint8_t> buffer) {
        return std::fread(buffer.data(), 1, buffer.size(), stdin);
      },
      [&](std::span<const std::uint8_t> block) {
        // The callback has no way to stop the decoder, so after the first failed write it drops
        // the remaining blocks and leaves the report for later.
        if (!write_failed && !WriteAll(block)) write_failed = true;
      },
      *work);
  if (std::fflush(stdout) != 0) write_failed = true;
  if (write_failed) return Fail("explode: cannot write standard output");
  // To the decoder a read error looks like the end of the input. This check comes before the
  // status so that the message names the real cause and not a truncated stream.
  if (std::ferror(stdin)) return Fail("explode: cannot read standard input");
  switch (status) {
    case ExplodeStatus::Done:
      return 0;
    case ExplodeStatus::TruncatedInput:
      return Fail("explode: the stream ends before its end code");
    case ExplodeStatus::BadHeader:
      return Fail("explode: the header names no known literal coding or dictionary size");
    case ExplodeStatus::BadStream:
      return Fail("explode: the stream is damaged (a match reaches before the start of the data)");
  }
  // Reached only by a status that has no case above.
  return Fail("explode: unknown decoder status");
}

int Run(const CommandLine& line) {
  if (line.Operands.empty()) throw UsageError("no command given (implode or explode)");
  if (line.Operands.size() > 1)
    throw UsageError("one command only, not '" + line.Operands[1] + "'");
  const std::string& command = line.Operands[0];
  if (command == "explode") {
    if (!line.Options.empty()) throw UsageError("explode takes no options");
    return RunExplode();
  }
  if (command != "implode") throw UsageError("unknown command '" + command + "'");
  const ImplodeLiterals literals =
      line.Has("--ascii") ? ImplodeLiterals::Ascii : ImplodeLiterals::Binary;
  unsigned dictionary_bytes = 4096;
  if (const auto value = line.Value("--dict")) {
    // The text itself is compared, so \"01024\" is refused although its value would fit. \"4096\"
    // matches no branch and leaves the default as it is.
    if (*value == "1024") {
      dictionary_bytes = 1024;
    } else if (*value == "2048") {
      dictionary_bytes = 2048;
    } else if (*value != "4096") {
      throw UsageError("--dict takes 1024, 2048 or 4096, not '" + *value + "'");
    }
  }
  return RunImplode(literals, dictionary_bytes);
}

}  // namespace
}  // namespace zemrak

int main(int argc, char** argv) {
  return zemrak::RunTool(zemrak::kTool, argc, argv, zemrak::kOptions, zemrak::Run);
}
