#include "codec/implode_candidates.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

#include "codec/implode_costs.h"
#include "codec/match_bytes.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

namespace {

// The inputs up to this size find their pairs by the chains.
constexpr std::size_t kSmallInputBytes = std::size_t{32} << 10;
constexpr unsigned kPairHashBits = 12;
static_assert(kPairReach == std::tuple_size_v<decltype(Candidates::pair_links)>);

// PairDistances by the chains: the nearest place of the same pair is the first of the chain of its
// hash that holds the pair; a chain is walked only as far as a pair reaches.
void SmallPairDistances(std::span<const std::uint8_t> data, std::size_t first, std::size_t end,
                        Candidates& found, std::uint16_t* distances) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  std::uint32_t* const heads = found.pair_heads.data();
  std::uint32_t* const links = found.pair_links.data();
  const std::size_t last = std::min(end, size > 0 ? size - 1 : 0);
  for (std::size_t pos = first; pos < last; ++pos) {
    const unsigned pair = bytes[pos] | (bytes[pos + 1] << 8);
    std::uint32_t& head = heads[HashSlot(pair, kPairHashBits)];
    std::uint16_t distance = 0;
    for (std::uint32_t place = head; place != 0; place = links[(place - 1) % kPairReach]) {
      const std::size_t at = place - 1;
      if (pos - at > kPairReach) break;
      if (bytes[at] == bytes[pos] && bytes[at + 1] == bytes[pos + 1]) {
        distance = static_cast<std::uint16_t>(pos - at);
        break;
      }
    }
    links[pos % kPairReach] = head;
    head = static_cast<std::uint32_t>(pos + 1);
    distances[pos - first] = distance;
  }
  if (end == size && size > first) distances[size - 1 - first] = 0;
}

}  // namespace

void Candidates::Start(std::size_t size) {
  matches.clear();
  matches_at.clear();
  pair_distance.clear();
  base = 0;
  followed.clear();
  inside.clear();
  small_input = size <= kSmallInputBytes;
  if (small_input) {
    pair_heads.assign(std::size_t{1} << kPairHashBits, 0);
    return;
  }
  constexpr std::uint32_t kFarApart = kPairReach + 1;
  if (pair_seen.size() != std::size_t{1} << 16 ||
      pair_clock > std::numeric_limits<std::uint32_t>::max() - kFarApart - size) {
    pair_seen.assign(std::size_t{1} << 16, 0);
    pair_clock = kFarApart;
  }
  pair_start = pair_clock;
  pair_clock = static_cast<std::uint32_t>(pair_start + size + kFarApart);
}

void Candidates::DropBefore(std::size_t pos) {
  pair_distance.erase(pair_distance.begin(),
                      pair_distance.begin() + static_cast<std::ptrdiff_t>(pos - base));
  base = pos;
  const auto kept = std::lower_bound(
      matches_at.begin(), matches_at.end(), pos,
      [](const MatchesAt& at, std::size_t where) { return at.pos < where; });
  if (kept != matches_at.end()) {
    const std::uint32_t dropped = kept->first;
    matches.erase(matches.begin(), matches.begin() + dropped);
    matches_at.erase(matches_at.begin(), kept);
    for (MatchesAt& at : matches_at) at.first -= dropped;
  }
  followed.erase(followed.begin(),
                 std::find_if(followed.begin(), followed.end(),
                              [pos](const FollowedMatch& match) { return match.searched >= pos; }));
  inside.erase(inside.begin(),
               std::find_if(inside.begin(), inside.end(),
                            [pos](const std::array<std::uint32_t, 2>& stretch) {
                              return stretch[1] > pos;
                            }));
  if (!inside.empty()) {
    inside.front()[0] = std::max(inside.front()[0], static_cast<std::uint32_t>(pos));
  }
}

// A pass of its own: beside the search, its table's loads and stores slowed both.
void PairDistances(std::span<const std::uint8_t> data, std::size_t first, std::size_t end,
                   Candidates& found) {
  const std::size_t size = data.size();
  ParseArray<std::uint16_t>& out = found.pair_distance;
  out.resize(end - found.base);
  std::uint16_t* const distances = out.data() - found.base + first;
  if (found.small_input) {
    SmallPairDistances(data, first, end, found, distances);
    return;
  }
  const std::uint32_t start = found.pair_start;
  std::uint32_t* const seen_at = found.pair_seen.data();
  const std::uint8_t* const bytes = data.data();
  const std::size_t last = std::min(end, size > 0 ? size - 1 : 0);
  for (std::size_t pos = first; pos < last; ++pos) {
    std::uint16_t pair;  // the two bytes as one number, in whatever order: it only names a slot
    std::memcpy(&pair, bytes + pos, 2);
    const std::uint32_t now = start + static_cast<std::uint32_t>(pos);
    const std::uint32_t distance = now - seen_at[pair];
    seen_at[pair] = now;
    // Without a branch: whether a pair lies within reach is a coin toss in prose.
    distances[pos - first] = static_cast<std::uint16_t>(distance & (0u - (distance <= kPairReach)));
  }
  if (end == size && size > first) distances[size - 1 - first] = 0;
}

}  // namespace zemrak::implode_encoder
