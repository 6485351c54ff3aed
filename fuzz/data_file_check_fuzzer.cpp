// Fuzz target of the data file check (zemrak-dump --check): any bytes as a whole data file, every
// table, block, compressed resource and animation it points to checked. The check reports what is
// wrong; it never ends the program.
#include <cstddef>
#include <cstdint>
#include <span>

#include "issue_build/issue_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto problems = zemrak::CheckIssueFile(std::span<const std::uint8_t>(data, size));
  volatile std::size_t sink = problems.size();
  (void)sink;
  return 0;
}
