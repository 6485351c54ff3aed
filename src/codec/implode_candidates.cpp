#include "codec/implode_candidates.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "codec/implode_costs.h"
#include "codec/match_bytes.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

namespace {

// The most bits of the hash of a small input's chains of pairs (an input of fewer positions gets a
// slot for every one or two), and the bias of the positions in them: an empty slot, 0, lies out
// of reach of every position.
constexpr unsigned kNearPairBits = 11;
constexpr std::uint32_t kPairBias = kPairReach + 1;
static_assert(kNearPairInputBytes + kPairBias <= 0x10000);

}  // namespace

void Candidates::Start(std::size_t size) {
  matches.clear();
  matches_at.clear();
  pair_distance.clear();
  base = 0;
  followed.clear();
  inside.clear();
  near_pairs = size <= kNearPairInputBytes;
  if (near_pairs) {
    near_pair_bits = std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(size)) - 1, 8,
                                          kNearPairBits);
    pair_head.assign(std::size_t{1} << near_pair_bits, 0);
    // Room for as many as a small input can take (a match and an entry for each position, a
    // match followed back or a stretch for each few): growing them a step at a time, a first call
    // copied them again and again into fresh memory. What is not used is not touched.
    matches.reserve(size);
    matches_at.reserve(size + 1);
    followed.reserve(size / 4);
    inside.reserve(size / 4);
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

namespace {

// The two bytes at pos as one number, in whatever order: only equal pairs give equal numbers.
std::uint16_t PairAt(const std::uint8_t* bytes, std::size_t pos) {
  std::uint16_t pair;
  std::memcpy(&pair, bytes + pos, 2);
  return pair;
}

// The pair distances of a small input, from its chains of pairs by hash. Within reach of a
// position lie at most kPairReach others, few enough for the table that the newest of a hash
// within reach is nearly always of the same pair: the walk on along the chain is seldom taken.
template <typename Link>
void NearPairDistances(const std::uint8_t* bytes, std::size_t first, std::size_t last,
                       std::uint16_t* distances, Candidates& found, Link* const link) {
  std::uint16_t* const head = found.pair_head.data();
  const unsigned bits = found.near_pair_bits;
  constexpr std::uint32_t kReach = kPairReach;
  for (std::size_t pos = first; pos < last; ++pos) {
    const std::uint16_t pair = PairAt(bytes, pos);
    std::uint16_t& newest = head[HashSlot(pair, bits)];
    const std::uint32_t here = static_cast<std::uint32_t>(pos) + kPairBias;
    std::uint32_t distance = here - newest;
    link[pos] = newest;
    newest = static_cast<std::uint16_t>(here);
    // Where the newest of the hash lies, pos itself when it is out of reach.
    std::size_t at = pos - (distance <= kReach ? distance : 0);
    while (distance <= kReach && PairAt(bytes, at) != pair) {
      distance = here - link[at];
      at = pos - (distance <= kReach ? distance : 0);
    }
    distances[pos - first] = static_cast<std::uint16_t>(distance <= kReach ? distance : 0);
  }
}

}  // namespace

// A pass of its own: beside the search, its table's loads and stores slowed both.
void PairDistances(std::span<const std::uint8_t> data, std::size_t first, std::size_t end,
                   Candidates& found, std::uint32_t* links) {
  const std::size_t size = data.size();
  ParseArray<std::uint16_t>& out = found.pair_distance;
  out.resize(end - found.base);
  std::uint16_t* const distances = out.data() - found.base + first;
  if (found.near_pairs) {
    const std::size_t last = std::min(end, size > 0 ? size - 1 : 0);
    if (links != nullptr) {
      NearPairDistances(data.data(), first, last, distances, found, links);
    } else {
      if (found.pair_link.size() < size) found.pair_link.resize(size);
      NearPairDistances(data.data(), first, last, distances, found, found.pair_link.data());
    }
    if (end == size && size > first) distances[size - 1 - first] = 0;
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
