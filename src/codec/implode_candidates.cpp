#include "codec/implode_candidates.h"

#include <cstring>
#include <limits>

#include "codec/implode_costs.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

// A pass of its own: beside the search, its table's loads and stores slowed both.
void PairDistances(std::span<const std::uint8_t> data, Candidates& found) {
  const std::size_t size = data.size();
  ParseArray<std::uint16_t>& out = found.pair_distance;
  out.resize(size);
  if (size == 0) return;
  constexpr std::uint32_t kFarApart = kPairReach + 1;
  if (found.pair_seen.size() != std::size_t{1} << 16 ||
      found.pair_clock > std::numeric_limits<std::uint32_t>::max() - kFarApart - size) {
    found.pair_seen.assign(std::size_t{1} << 16, 0);
    found.pair_clock = kFarApart;
  }
  const std::uint32_t start = found.pair_clock;
  found.pair_clock = static_cast<std::uint32_t>(start + size + kFarApart);
  std::uint32_t* const seen_at = found.pair_seen.data();
  const std::uint8_t* const bytes = data.data();
  for (std::size_t pos = 0; pos + 1 < size; ++pos) {
    std::uint16_t pair;  // the two bytes as one number, in whatever order: it only names a slot
    std::memcpy(&pair, bytes + pos, 2);
    const std::uint32_t now = start + static_cast<std::uint32_t>(pos);
    const std::uint32_t distance = now - seen_at[pair];
    seen_at[pair] = now;
    // Without a branch: whether a pair lies within reach is a coin toss in prose.
    out[pos] = static_cast<std::uint16_t>(distance & (0u - (distance <= kPairReach)));
  }
  out[size - 1] = 0;
}

}  // namespace zemrak::implode_encoder
