// The exact match search of the implode encoder: binary trees of the window's suffixes, one tree
// per hash of their first three bytes, each ordered by the suffixes' bytes and, from the root
// down, newest first (as a treap). Searching the tree for the current position meets, for every
// match length, the nearest position that matches at least that far, so the search yields the
// matches of increasing length that are each the nearest of their length; the nearest is the
// cheapest, because distance codes never get shorter as the distance grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "codec/implode_candidates.h"
#include "codec/implode_format.h"
#include "codec/match_bytes.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

// How far the search for matches goes.
struct SearchLimits {
  // Tree nodes visited at most from one position.
  unsigned max_depth;
  // A match of this length or longer ends the search at once (it is then extended as far as it
  // goes), and the positions it covers are not searched, only added to the trees.
  unsigned take_bytes;
};

inline constexpr SearchLimits kExactLimits{std::numeric_limits<unsigned>::max(),
                                           fmt::kMaxMatchBytes + 1};

inline constexpr std::size_t kTreeSlots = 2 * fmt::kMaxDictionaryBytes;  // a power of two
// Tree links hold positions plus this bias, so that 0, the empty link, lies beyond every window.
inline constexpr std::uint32_t kLinkBias = kTreeSlots;

// The suffix trees of the window. Positions are added in order, each by Search or Insert.
class TreeMatchFinder {
 public:
  TreeMatchFinder(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                  const SearchLimits& limits)
      : data_(data.data()),
        size_(data.size()),
        dictionary_bytes_(dictionary_bytes),
        limits_(limits),
        hash_bits_(TableBits(data.size())),
        head_(std::size_t{1} << hash_bits_, 0),
        tree_(2 * kTreeSlots, 0) {}

  // Appends to out the matches at pos of 3 bytes or more, longer and farther each, every one the
  // nearest of its length; then adds pos to its tree.
  void Search(std::size_t pos, std::vector<Match>& out) { Walk<true>(pos, &out); }
  // Only adds pos to its tree.
  void Insert(std::size_t pos) { Walk<false>(pos, nullptr); }

 private:
  // One walk down the tree of pos's hash, which makes pos the new root: the nodes passed are
  // split into those whose suffix sorts before pos's (they go to its left) and after (right).
  template <bool kRecord>
  void Walk(std::size_t pos, std::vector<Match>* out) {
    const std::size_t left_bytes = size_ - pos;
    if (left_bytes < 3) return;
    const std::uint8_t* const current = data_ + pos;
    const unsigned max_length =
        static_cast<unsigned>(std::min<std::size_t>(fmt::kMaxMatchBytes, left_bytes));
    // The walk compares at most this far; a match that gets there ends it.
    const unsigned limit = std::min(max_length, limits_.take_bytes);
    const std::uint32_t hash = Hash3(current, hash_bits_);
    const std::uint32_t link_here = static_cast<std::uint32_t>(pos) + kLinkBias;
    std::uint32_t candidate = head_[hash];
    head_[hash] = link_here;

    std::uint32_t* const node = &tree_[2 * (pos & (kTreeSlots - 1))];
    std::uint32_t* smaller = node;     // where the next node sorting before pos goes
    std::uint32_t* larger = node + 1;  // ... and after
    unsigned smaller_common = 0;       // bytes every node on that side shares with pos
    unsigned larger_common = 0;
    unsigned best = 2;
    unsigned depth = limits_.max_depth;
    for (;;) {
      const std::size_t distance = link_here - candidate;
      if (depth-- == 0 || distance > dictionary_bytes_) {
        *smaller = 0;
        *larger = 0;
        return;
      }
      const std::size_t at = candidate - kLinkBias;
      std::uint32_t* const pair = &tree_[2 * (at & (kTreeSlots - 1))];
      const std::uint8_t* const match = data_ + at;
      unsigned length = std::min(smaller_common, larger_common);
      if (match[length] == current[length]) {
        length += 1 + CommonBytes(match + length + 1, current + length + 1, limit - length - 1);
        if (length > best) {
          best = length;
          if (length == limit) {
            // pos takes over the node's place and both its subtrees.
            *smaller = pair[0];
            *larger = pair[1];
            if (kRecord) {
              if (limit < max_length) {
                length += CommonBytes(match + length, current + length, max_length - length);
              }
              out->push_back(
                  {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
            }
            return;
          }
          if (kRecord) {
            out->push_back(
                {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
          }
        }
      }
      if (match[length] < current[length]) {
        *smaller = candidate;
        smaller = pair + 1;
        candidate = *smaller;
        smaller_common = length;
      } else {
        *larger = candidate;
        larger = pair;
        candidate = *larger;
        larger_common = length;
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t dictionary_bytes_;
  SearchLimits limits_;
  unsigned hash_bits_;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> tree_;  // two links per position slot: smaller, larger
};

// The candidates of the tree search under the limits: at every position searched, the matches of
// three bytes or more, longer and farther each, every one the nearest of its length.
Candidates TreeCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                          const SearchLimits& limits);

}  // namespace zemrak::implode_encoder
