// Validation of a whole data file against the limits the reader relies on: every table, section
// block, compressed resource and animation. Any bytes at all may be checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

enum class ProblemLevel {
  // The reader would read the wrong thing, fail, end with an error, or draw garbage or outside
  // the screen.
  Damage,
  // The reader handles it by its rules, but a writer probably did not mean it: an entry of a kind
  // that opens nothing, a line wider than the page, a resource nothing opens.
  Warning,
};

struct IssueProblem {
  std::int64_t Offset = 0;  // in the data file
  ProblemLevel Level = ProblemLevel::Damage;
  std::string Message;
};

// Every problem found, in the order of the file's structures. The list stays bounded: after 1000
// of one level a last problem of that level says how many more there were (damage stops the
// check there).
std::vector<IssueProblem> CheckIssueFile(std::span<const std::uint8_t> file);

std::size_t CountProblems(const std::vector<IssueProblem>& problems, ProblemLevel level);

}  // namespace zemrak
