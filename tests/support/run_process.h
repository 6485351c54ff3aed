// Runs one of the project's programs as a separate process, for tests of what a user sees: its
// standard output and error and its exit code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zemrak::test_support {

struct ProcessResult {
  int exit_code = -1;  // the code the program ended with; -1 when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `folder`, with `input` on its standard input and the
// environment variables `environment` ("NAME=value") added to the test's own.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const std::string& input = "",
                         const std::vector<std::string>& environment = {});

}  // namespace zemrak::test_support
