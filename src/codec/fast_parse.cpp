#include "codec/fast_parse.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/chain_match_finder.h"
#include "codec/implode_costs.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

namespace {

// A step and its cost packed as one number, the cost above the step, so that the cheapest of
// several steps is their minimum; of steps that cost the same the longer is the smaller.
constexpr std::uint64_t StepKey(std::uint32_t cost, unsigned length, unsigned distance) {
  return (std::uint64_t{cost} << 32) | ((fmt::kEndLength - length) << 13) | distance;
}
constexpr ImplodeStep KeyStep(std::uint64_t key) {
  return {static_cast<std::uint16_t>(fmt::kEndLength - ((key >> 13) & 0x3FFu)),
          static_cast<std::uint16_t>(key & 0x1FFFu)};
}
static_assert(fmt::kEndLength < 0x400 && fmt::kMaxDictionaryBytes < 0x2000);

// A match length's part of a step's key, its code's cost included: the key of a step of that
// length from a position whose cost is cost, over a match whose distance costs base, is
// (cost << 32) + kLengthKeys[length] + ((base << 32) | distance). The fields do not overlap, so
// the sum carries nothing from one into the next.
constexpr std::array<std::uint64_t, fmt::kMaxMatchBytes + 1> BuildLengthKeys() {
  std::array<std::uint64_t, fmt::kMaxMatchBytes + 1> keys{};
  for (unsigned length = fmt::kMinMatchBytes; length <= fmt::kMaxMatchBytes; ++length) {
    keys[length] = StepKey(kLengthCosts[length], length, 0);
  }
  return keys;
}
constexpr auto kLengthKeys = BuildLengthKeys();

// Far above the cost of any path, yet far from overflowing when added to.
constexpr std::uint32_t kNever = 1u << 30;

// A pair's cost by its distance; distance 0, no pair, costs kNever.
constexpr std::array<std::uint32_t, kPairReach + 1> BuildPairCosts() {
  std::array<std::uint32_t, kPairReach + 1> costs{};
  costs[0] = kNever;
  for (std::size_t distance = 1; distance <= kPairReach; ++distance) {
    costs[distance] = kLengthCosts[2] + DistanceCost(distance, fmt::kShortMatchLowBits);
  }
  return costs;
}
constexpr auto kPairCosts = BuildPairCosts();

// The bits of a longer match's distance by its high bits (distance - 1 shifted right by the
// dictionary bits), for each dictionary.
using DistanceCosts = std::array<std::uint8_t, 64>;
constexpr DistanceCosts BuildDistanceCosts(unsigned dictionary_bits) {
  DistanceCosts costs{};
  for (unsigned high = 0; high < costs.size(); ++high) {
    costs[high] = static_cast<std::uint8_t>(fmt::kDistanceCodeBits[high] + dictionary_bits);
  }
  return costs;
}
constexpr std::array<DistanceCosts, fmt::kMaxDictionaryBits - fmt::kMinDictionaryBits + 1>
    kDistanceCosts = {BuildDistanceCosts(4), BuildDistanceCosts(5), BuildDistanceCosts(6)};
static_assert(fmt::kMinDictionaryBits == 4 && fmt::kMaxDictionaryBits == 6);

}  // namespace

// The cheapest parse among the candidates of the chain search. Of the lengths of a match that
// share a length code only the shortest and the longest are weighed, which saves keeping the range
// minima and loses a few tenths of a per cent at most, and the few lengths just short of the
// whole; of a match followed back, only its whole length (its shorter ones were measured to save
// less than a hundredth of a per cent). Inside the matches found, where nothing was searched, only
// literals are weighed: a path that leaves a long match there for literals is hardly ever the
// cheapest, and no length of a match lands far inside the stretch it covers. The steps are
// weighed without branches (their outcome is a coin toss on pictures), and the costs of the next
// two positions, which every position's cost depends on, are kept out of memory.
void FastParse(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits,
               const Candidates& found, std::size_t begin, std::size_t end,
               ParseArray<std::uint32_t>& cost, ParseArray<ImplodeStep>& steps) {
  const std::uint8_t* const bytes = data.data();
  MatchesBackwards matches_of(found);
  const std::uint16_t* const pair_distance = found.pair_distance.data();
  const std::size_t pair_base = found.base;
  const std::vector<FollowedMatch>& followed = found.followed;
  const std::array<std::uint8_t, 256>& literal_costs = LiteralCosts(ascii);
  const std::array<std::uint32_t, kPairReach + 1>& pair_costs = kPairCosts;
  const DistanceCosts& distance_costs = kDistanceCosts[dictionary_bits - fmt::kMinDictionaryBits];
  auto match_cost = [&](unsigned distance) {
    return distance_costs[(distance - 1u) >> dictionary_bits];
  };

  // By position from begin. A match may run on past end (when end is not the input's): the
  // positions after end cost nothing.
  steps.resize(end - begin + 1);
  cost.resize(end - begin + 1 + fmt::kMaxMatchBytes);
  std::fill(cost.begin() + static_cast<std::ptrdiff_t>(end - begin), cost.end(), 0u);
  std::uint32_t* const costs = cost.data();
  // The cheapest of a match's lengths above shorter, from the position whose costs start at from.
  auto weigh = [](const std::uint32_t* from, const Match match, unsigned shorter,
                  std::uint32_t base) {
    std::uint64_t cheapest = ~std::uint64_t{0};
    const std::uint64_t match_key = (std::uint64_t{base} << 32) | match.distance;
    auto key = [&](unsigned length) {
      return (std::uint64_t{from[length]} << 32) + kLengthKeys[length] + match_key;
    };
    // The lengths up to kSingleLengths have a length code each.
    const unsigned singles = std::min<unsigned>(match.length, kSingleLengths);
    // A length that ends further back than matches are followed back from the match's end (and a
    // few more) lands inside the stretch the match covers, where only literals are weighed: a
    // longer length, landing where the stretch ends, costs less than the literals up to there.
    constexpr unsigned kLandsInside = kFollowBack + 8;
    unsigned length =
        std::max(shorter + 1, match.length > kLandsInside ? match.length - kLandsInside : 0u);
    for (; length <= singles; ++length) {
      cheapest = std::min(cheapest, key(length));
    }
    while (length <= match.length) {
      const unsigned last = std::min<unsigned>(kLengthCodeEnd[length], match.length);
      cheapest = std::min(cheapest, key(length));
      cheapest = std::min(cheapest, key(last));
      length = last + 1;
    }
    // And the lengths just short of the whole: the positions just before a match's end are the
    // ones searched, where a match may start that a step to the very end misses.
    for (unsigned k = 1; k <= kEndsBeforeWhole; ++k) {
      const unsigned near = match.length - k;
      if (near <= shorter || near < fmt::kMinMatchBytes) break;
      cheapest = std::min(cheapest, key(near));
    }
    return cheapest;
  };
  // The matches followed back from the nearest searched position after pos (only they can reach
  // pos), each weighed at its whole length; those of the searched positions before it are
  // followed[0, group).
  struct Reaching {
    std::uint32_t first;
    std::uint32_t end;
    std::uint64_t whole_from_end;
  };
  std::vector<Reaching> reaching;
  // Room for the few matches a searched position has: growing it a step at a time would copy it.
  reaching.reserve(16);
  std::uint32_t reaching_from = 0;  // the first position any of them reaches
  std::size_t group = followed.size();
  // The searched position of followed[group - 1] (none: 0, before every pos).
  std::uint32_t next_group = group > 0 ? followed[group - 1].searched : 0;
  std::uint32_t next = 0;             // the cost of pos + 1
  std::uint32_t after_next = kNever;  // ... and of pos + 2
  std::size_t next_inside = found.inside.size();
  // Where the next stretch inside the matches found, going back, ends (none: 0, before every pos).
  auto stretch_end = [&] { return next_inside > 0 ? found.inside[next_inside - 1][1] : 0u; };
  std::size_t inside_end = stretch_end();
  for (std::size_t pos = end; pos-- > begin;) {
    if (pos + 1 == inside_end) {
      --next_inside;
      const std::size_t first = std::max<std::size_t>(found.inside[next_inside][0], begin);
      inside_end = stretch_end();
      for (std::size_t at = pos + 1; at-- > first;) {
        after_next = next;
        next += literal_costs[bytes[at]];
        costs[at - begin] = next;
        steps[at - begin] = {1, 0};
      }
      pos = first;
      continue;
    }
    const std::uint32_t* const from = costs + (pos - begin);
    const unsigned pair = pair_distance[pos - pair_base];
    std::uint64_t options = StepKey(pair_costs[pair] + after_next, 2, pair);
    unsigned shorter = 2;  // the longest length weighed so far
    for (const Match match : matches_of.Of(pos)) {
      options = std::min(options, weigh(from, match, shorter, match_cost(match.distance)));
      shorter = std::max<unsigned>(shorter, match.length);
    }
    if (next_group > pos) {
      const std::uint32_t searched = next_group;
      reaching.clear();
      reaching_from = searched;
      for (; group > 0 && followed[group - 1].searched == searched; --group) {
        const FollowedMatch& match = followed[group - 1];
        // The step from pos is StepKey(costs[end] + distance cost + kLengthCosts[end - pos],
        // end - pos, distance): all of it but the length's cost and pos is the same from every
        // position, and sums of the packed fields stay exact (modulo 2^64) as long as the sum
        // itself is a key.
        const std::uint64_t whole_from_end =
            StepKey(costs[match.end - begin] + match_cost(match.distance), 0, match.distance) -
            (std::uint64_t{match.end} << 13);
        reaching.push_back({match.first, match.end, whole_from_end});
        reaching_from = std::min(reaching_from, match.first);
      }
      next_group = group > 0 ? followed[group - 1].searched : 0;
    } else if (pos < reaching_from) {
      reaching.clear();  // they start after pos
      reaching_from = 0;
    }
    for (const Reaching& match : reaching) {
      // Before the match's first position the length may run past the longest; its key is not
      // taken then.
      const unsigned length =
          std::min<unsigned>(match.end - static_cast<unsigned>(pos), fmt::kMaxMatchBytes);
      const std::uint64_t key = match.whole_from_end + (std::uint64_t{pos} << 13) +
                                (std::uint64_t{kLengthCosts[length]} << 32);
      options = std::min(options, match.first <= pos ? key : ~std::uint64_t{0});
    }
    const std::uint64_t best = std::min(StepKey(literal_costs[bytes[pos]] + next, 1, 0), options);
    after_next = next;
    next = static_cast<std::uint32_t>(best >> 32);
    costs[pos - begin] = next;
    steps[pos - begin] = KeyStep(best);
  }
}

}  // namespace zemrak::implode_encoder
