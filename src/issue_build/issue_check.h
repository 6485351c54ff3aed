// Validation of a whole data file against the limits the reader relies on: every table, section
// block, compressed resource and animation. Any bytes at all may be checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

struct IssueProblem {
  std::int64_t Offset = 0;  // in the data file
  std::string Message;
};

std::vector<IssueProblem> CheckIssueFile(std::span<const std::uint8_t> file);

}  // namespace zemrak
