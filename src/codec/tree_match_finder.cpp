#include "codec/tree_match_finder.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

// The candidates of the tree search under the limits.
Candidates TreeCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                          const SearchLimits& limits) {
  const std::size_t size = data.size();
  Candidates found;
  found.Start(size);
  found.matches.reserve(size);
  PairDistances(data, 0, size, found);
  TreeMatchFinder finder(data, dictionary_bytes, limits);
  std::size_t covered_until = 0;  // positions before this lie inside a match taken outright
  Match carried{0, 0};            // that match, as it goes on from the position at hand
  for (std::size_t pos = 0; pos < size; ++pos) {
    const std::size_t first = found.matches.size();
    if (pos < covered_until) {
      finder.Insert(pos);
      --carried.length;
      if (carried.length >= 3) found.matches.push_back(carried);
    } else {
      finder.Search(pos, found.matches);
      if (found.matches.size() > first && found.matches.back().length >= limits.take_bytes) {
        carried = found.matches.back();
        covered_until = pos + carried.length;
      }
    }
    if (found.matches.size() > first) {
      found.matches_at.push_back(
          {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(first)});
    }
  }
  found.matches_at.push_back(
      {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(found.matches.size())});
  return found;
}

}  // namespace zemrak::implode_encoder
