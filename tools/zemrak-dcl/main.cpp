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
#include <string_view>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"

namespace zemrak {
namespace {

constexpr char kUsage[] =
    "usage: zemrak-dcl implode [--ascii] [--dict 1024|2048|4096] | zemrak-dcl explode "
    "(standard input to standard output)\n";

int UsageError() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const char* message) {
  std::fprintf(stderr, "zemrak-dcl: %s\n", message);
  return 1;
}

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
  if (std::ferror(stdin)) return Fail("implode: cannot read standard input");
  const std::vector<std::uint8_t> stream = Implode(data, literals, dictionary_bytes);
  if (!WriteAll(stream) || std::fflush(stdout) != 0) {
    return Fail("implode: cannot write standard output");
  }
  return 0;
}

int RunExplode() {
  auto work = std::make_unique_for_overwrite<ExplodeWorkArea>();
  bool write_failed = false;
  const ExplodeStatus status = Explode(
      [](std::span<std::uint8_t> buffer) {
        return std::fread(buffer.data(), 1, buffer.size(), stdin);
      },
      [&](std::span<const std::uint8_t> block) {
        if (!write_failed && !WriteAll(block)) write_failed = true;
      },
      *work);
  if (std::fflush(stdout) != 0) write_failed = true;
  if (write_failed) return Fail("explode: cannot write standard output");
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
  return Fail("explode: unknown decoder status");
}

int Main(int argc, char** argv) {
  if (argc < 2) return UsageError();
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "explode") {
    return argc == 2 ? RunExplode() : UsageError();
  }
  if (command != "implode") return UsageError();

  ImplodeLiterals literals = ImplodeLiterals::Binary;
  unsigned dictionary_bytes = 4096;
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--ascii") {
      literals = ImplodeLiterals::Ascii;
    } else if (option == "--dict" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (value == "1024") {
        dictionary_bytes = 1024;
      } else if (value == "2048") {
        dictionary_bytes = 2048;
      } else if (value == "4096") {
        dictionary_bytes = 4096;
      } else {
        return UsageError();
      }
    } else {
      return UsageError();
    }
  }
  return RunImplode(literals, dictionary_bytes);
}

}  // namespace
}  // namespace zemrak

int main(int argc, char** argv) { return zemrak::Main(argc, argv); }
