// The pace of the loops on a fast machine, in one place.
//
// The views advance some things once per pass of their loop (a pointer resting below an article
// scrolls it a line per pass, below a section panel an entry per pass). On the machines the issue
// was made for a pass that redraws took about 40 ms; today it takes microseconds. Passes that
// redrew are therefore spaced at least this far apart, which keeps those behaviours at about 25
// steps a second. A key ends the pause at once and is handled at the next pass.
#pragma once

#include <cstdint>

namespace zemrak {

inline constexpr std::uint32_t kRedrawPassMs = 40;

}  // namespace zemrak
