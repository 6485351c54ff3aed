// The smallest compressed stream of a resource: each of the six modes the reader explodes (both
// literal codings, every dictionary size) is tried, and of equal sizes the first in that order
// wins, so the same bytes always give the same stream.
#pragma once

#include <cstdint>
#include <vector>

namespace zemrak {

// Every resource's best stream, in the order given. The resources and modes are compressed on
// several threads; the choice does not depend on their order.
std::vector<std::vector<std::uint8_t>> CompressBest(
    const std::vector<const std::vector<std::uint8_t>*>& resources);
std::vector<std::uint8_t> CompressBest(const std::vector<std::uint8_t>& bytes);

}  // namespace zemrak
