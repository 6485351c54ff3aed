// Runs one of the project's programs as a separate process, for tests of what a user sees: its
// standard output and error and its exit code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zemrak::test_support {

// Where the build put the program `name` (a tool, the starter or a host program).
std::string ToolPath(const std::string& name);

struct ProcessResult {
  int exit_code = -1;  // the code the program ended with; -1 when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `folder`, with `input` on its standard input and the
// environment variables `environment` ("NAME=value") added to the test's own; a
// `memory_limit_bytes` other than 0 bounds its address space.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const std::string& input = "",
                         const std::vector<std::string>& environment = {},
                         std::uint64_t memory_limit_bytes = 0);

// The same, in two steps, for a test that acts on the program while it runs (closes its window,
// sends it a signal): the process starts with no input, and Finish collects what it wrote until
// it ends.
class StartedProcess {
 public:
  StartedProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder,
                 const std::vector<std::string>& environment = {});
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the end; a process still running after `timeout_ms` is killed (exit code -1).
  ProcessResult Finish(int timeout_ms = 30000);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool finished_ = false;
};

}  // namespace zemrak::test_support
