// The matches an implode parse weighs at each position, as a match finder gathered them: the
// hand-over between the finders and the parses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zemrak::implode_encoder {

// Inputs up to this size number their positions in 16 bits, with room above for the tables' biases
// (the chain search's included), so their tables take half the memory.
inline constexpr std::size_t kNarrowInputBytes = std::size_t{56} << 10;

// Inputs up to this size take their pair distances from chains of pairs sized to them.
inline constexpr std::size_t kNearPairInputBytes = std::size_t{16} << 10;

// A match found at one position.
struct Match {
  std::uint16_t length;
  std::uint16_t distance;
};

// The allocator of the parse's arrays, which leaves the elements a resize adds uninitialised:
// every element is written before it is read, and clearing them first, each time a larger input
// than the last came, cost a few per cent.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using ParseArray = std::vector<T, UninitialisedAllocator<T>>;

// A match found at a searched position, followed back over the positions before it that were not
// searched: from each position from first up to the searched one, it copies from distance bytes
// back up to end.
struct FollowedMatch {
  std::uint32_t first;
  std::uint32_t searched;
  std::uint32_t end;
  std::uint16_t distance;
};

// Where the matches of a position start in Candidates::matches.
struct MatchesAt {
  std::uint32_t pos;
  std::uint32_t first;
};

// The matches weighed at each position, longer and farther each; and the distance of the nearest
// pair (2-byte match) at each, 0 for none.
struct Candidates {
  std::vector<Match> matches;
  // The positions with matches, in order: the matches of each run up to the first of the next,
  // and a last entry (the end of the positions gathered, matches.size()) ends the last one's.
  std::vector<MatchesAt> matches_at;
  // The pair distance of each position from base on.
  ParseArray<std::uint16_t> pair_distance;
  std::size_t base = 0;
  // In the order of their searched positions. Those of one searched position never reach back
  // past the searched position before it.
  std::vector<FollowedMatch> followed;
  // Stretches of positions inside the matches found, neither searched nor reached by a match
  // followed back: first and end, in order. Their only step weighed is a literal.
  std::vector<std::array<std::uint32_t, 2>> inside;
  // The workspace of PairDistances, kept from one input to the next.
  // For a large input: by pair of bytes, where it was seen last, counted on pair_clock.
  std::vector<std::uint32_t> pair_seen;
  // Where the input at hand starts on that count, and where the next one will: far enough after
  // the end of the last one that what the table holds of earlier inputs lies out of reach, so the
  // table needs no clearing.
  std::uint32_t pair_start = 0;
  std::uint32_t pair_clock = 0;
  // For a small input (up to kNearPairInputBytes), which a quarter of a megabyte of table would
  // cost more to bring in than to search: by hash of a pair, its newest position + kPairBias (0 for
  // none); and by position, the one before it of the same hash (unless PairDistances is given
  // memory for them). Sized to the input. (On larger inputs the table is the faster, once in the
  // caches.)
  std::vector<std::uint16_t> pair_head;
  ParseArray<std::uint16_t> pair_link;
  bool near_pairs = false;       // the input at hand uses these
  unsigned near_pair_bits = 0;  // the bits of the hash of pair_head

  // Empties them for a new input of size bytes.
  void Start(std::size_t size);
  // Lets go of what belongs to the positions before pos, which are parsed no more: the matches of
  // those positions, their pair distances, the matches followed back from them and the stretches
  // that end before pos. (A match followed back from pos or later may still start before it.)
  void DropBefore(std::size_t pos);
};

// The matches of each position, as the parses go through the positions from the last to the first.
class MatchesBackwards {
 public:
  explicit MatchesBackwards(const Candidates& found)
      : matches_(found.matches.data()),
        at_(found.matches_at.data()),
        next_(found.matches_at.size() - 1) {}

  // Those of pos, which lies before the position asked last.
  std::span<const Match> Of(std::size_t pos) {
    if (next_ == 0 || at_[next_ - 1].pos != pos) return {};
    const Match* const end = matches_ + at_[next_].first;
    --next_;
    return {matches_ + at_[next_].first, end};
  }

 private:
  const Match* matches_;
  const MatchesAt* at_;
  std::size_t next_;  // the entry after those of the positions yet to come
};

// Appends the distance of the nearest pair (2-byte match) within reach of each position from first
// up to end, 0 for none, to found.pair_distance (which holds those from found.base up to first).
// A small input whose positions all go at once (first 0, end its size) may be given memory for
// the links of its chains of pairs, a slot for each position, which is free again on return;
// else they go into found.pair_link.
void PairDistances(std::span<const std::uint8_t> data, std::size_t first, std::size_t end,
                   Candidates& found, std::uint32_t* links = nullptr);

}  // namespace zemrak::implode_encoder
