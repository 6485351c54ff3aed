// The codec benchmark's helper: one implode call in a process of its own, by our encoder or by the
// peer's (the storm library), standard input to standard output, as the data-file tools run it.
//
//   implode_once ours|peer binary|ascii 1024|2048|4096
//
// It reads all of its input, encodes it in one call, writes the stream, and reports on standard
// error the CPU seconds the call took (the first call of a process, which finds its memory fresh)
// and the process's largest resident memory in KB, both on one line.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "codec/implode.h"
#include "oracle/storm_oracle.h"

namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process's largest resident memory so far in KB, from the kernel's status of it (0 if it is
// not there). Unlike the rusage a parent gets, it does not count what the parent had before exec.
long PeakResidentKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: implode_once ours|peer binary|ascii 1024|2048|4096\n", stderr);
    return 2;
  }
  const bool ours = std::strcmp(argv[1], "ours") == 0;
  const auto literals = std::strcmp(argv[2], "ascii") == 0 ? zemrak::ImplodeLiterals::Ascii
                                                           : zemrak::ImplodeLiterals::Binary;
  const unsigned dictionary_bytes = static_cast<unsigned>(std::stoul(argv[3]));
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    data.insert(data.end(), buffer, buffer + got);
  }
  const double start = ThreadCpuSeconds();
  const std::vector<std::uint8_t> stream =
      ours ? zemrak::Implode(data, literals, dictionary_bytes)
           : zemrak::oracle::OracleImplode(data, literals, dictionary_bytes);
  const double seconds = ThreadCpuSeconds() - start;
  if (!stream.empty()) std::fwrite(stream.data(), 1, stream.size(), stdout);
  std::fflush(stdout);
  std::fprintf(stderr, "%.9f %ld\n", seconds, PeakResidentKb());
  return 0;
}
