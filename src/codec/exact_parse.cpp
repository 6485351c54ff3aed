#include "codec/exact_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "codec/implode_costs.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

namespace {

// Range minima of the costs of the positions from the current one on, over spans of up to 256
// positions: level k holds, for each position, the cheapest of the 2^k positions from it on,
// packed as cost above position so that the minimum also names where it lies.
class CostMinima {
 public:
  static constexpr unsigned kLevels = 8;
  static constexpr std::size_t kRing = 1024;  // more than the longest match plus the widest span

  explicit CostMinima(std::size_t end) : end_(end) {}

  // Sets the cost of pos; every later position has been set already.
  void Set(std::size_t pos, std::uint32_t cost) {
    std::uint64_t value = (std::uint64_t{cost} << 32) | pos;
    std::array<std::uint64_t, kLevels>& here = slots_[pos & (kRing - 1)];
    here[0] = value;
    for (unsigned level = 1; level < kLevels; ++level) {
      const std::size_t half = std::size_t{1} << (level - 1);
      if (pos + half <= end_)
        value = std::min(value, slots_[(pos + half) & (kRing - 1)][level - 1]);
      here[level] = value;
    }
  }

  // The cheapest position from first to last (inclusive, at most 256 apart), packed.
  std::uint64_t Min(std::size_t first, std::size_t last) const {
    const unsigned level = static_cast<unsigned>(std::bit_width(last - first + 1)) - 1;
    return std::min(slots_[first & (kRing - 1)][level],
                    slots_[(last + 1 - (std::size_t{1} << level)) & (kRing - 1)][level]);
  }

 private:
  std::size_t end_;
  // By position, then level: a position's levels share a cache line.
  std::array<std::array<std::uint64_t, kLevels>, kRing> slots_{};
};

}  // namespace

// The cheapest parse of data among the candidates, every length of every match weighed: for each
// position, the first step of the cheapest way from there to the end. All lengths that share a
// length code cost the same, so each code's lengths are weighed at once by the range minima of
// the costs.
void ExactParse(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits,
                const Candidates& found, ParseArray<std::uint32_t>& cost,
                ParseArray<ImplodeStep>& steps) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  MatchesBackwards matches_of(found);
  const ParseArray<std::uint16_t>& pair_distance = found.pair_distance;
  const std::array<std::uint8_t, 256>& literal_costs = LiteralCosts(ascii);

  // Backwards: the cheapest way from each position to the end.
  steps.resize(size + 1);
  cost.resize(size + 1);
  cost[size] = 0;
  auto minima = std::make_unique<CostMinima>(size);
  minima->Set(size, 0);
  for (std::size_t pos = size; pos-- > 0;) {
    std::uint32_t best = literal_costs[bytes[pos]] + cost[pos + 1];
    ImplodeStep step{1, 0};
    if (pair_distance[pos] != 0) {
      const std::uint32_t total = kLengthCosts[2] +
                                  DistanceCost(pair_distance[pos], fmt::kShortMatchLowBits) +
                                  cost[pos + 2];
      if (total < best) {
        best = total;
        step = {2, pair_distance[pos]};
      }
    }
    unsigned shorter = 2;  // the longest length weighed so far
    for (const Match match : matches_of.Of(pos)) {
      const std::uint32_t base = DistanceCost(match.distance, dictionary_bits);
      for (unsigned length = shorter + 1; length <= match.length;) {
        const unsigned last = std::min<unsigned>(kLengthCodeEnd[length], match.length);
        const std::uint64_t cheapest =
            last == length ? (std::uint64_t{cost[pos + length]} << 32) | (pos + length)
                           : minima->Min(pos + length, pos + last);
        const std::uint32_t total =
            static_cast<std::uint32_t>(cheapest >> 32) + base + kLengthCosts[length];
        if (total < best) {
          best = total;
          step = {static_cast<std::uint16_t>((cheapest & 0xFFFFFFFFu) - pos), match.distance};
        }
        length = last + 1;
      }
      shorter = std::max<unsigned>(shorter, match.length);
    }
    cost[pos] = best;
    steps[pos] = step;
    minima->Set(pos, best);
  }
}

}  // namespace zemrak::implode_encoder
