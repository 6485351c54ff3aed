// Test helpers for the implode encoder's parts, worked out from the format's code tables and by
// brute force, independent of the encoder: the bits of each step, the fewest bits any parse takes,
// and the matches at a position.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "codec/implode.h"
#include "codec/implode_format.h"
#include "oracle/storm_oracle.h"

namespace zemrak::test_support {

using Mode = oracle::ImplodeMode;

// Bits of the parts of a step under the format's fixed codes: a literal's flag and code, a match's
// flag, length code and extra bits, and its distance.
inline std::uint64_t LiteralBits(std::uint8_t literal, const Mode& mode) {
  return 1 +
         (mode.literals == ImplodeLiterals::Ascii ? implode_format::kLiteralCodeBits[literal] : 8);
}
inline std::uint64_t LengthBits(unsigned length) {
  namespace fmt = implode_format;
  unsigned symbol = 0;
  while (symbol + 1 < fmt::kLengthBase.size() && fmt::kLengthBase[symbol + 1] <= length) ++symbol;
  return 1 + fmt::kLengthCodeBits[symbol] + fmt::kLengthExtraBits[symbol];
}
inline unsigned DictionaryBits(const Mode& mode) {
  return static_cast<unsigned>(std::countr_zero(mode.dictionary_bytes)) - 6;
}
inline std::uint64_t DistanceBits(unsigned length, std::size_t distance, const Mode& mode) {
  const unsigned low_bits = length == 2 ? 2 : DictionaryBits(mode);
  return implode_format::kDistanceCodeBits[(distance - 1) >> low_bits] + low_bits;
}
inline std::uint64_t StepBits(const ImplodeStep& step, std::uint8_t literal, const Mode& mode) {
  if (step.length == 1) return LiteralBits(literal, mode);
  return LengthBits(step.length) + DistanceBits(step.length, step.distance, mode);
}

// How many bytes from pos on equal those distance bytes before them, at most the longest match.
inline unsigned CommonLength(const std::vector<std::uint8_t>& data, std::size_t pos,
                             std::size_t distance) {
  unsigned length = 0;
  while (pos + length < data.size() && length < implode_format::kMaxMatchBytes &&
         data[pos + length] == data[pos + length - distance]) {
    ++length;
  }
  return length;
}

struct FoundMatch {
  unsigned length;
  unsigned distance;
  bool operator==(const FoundMatch&) const = default;
};

// What a position offers a parse: the matches of 3 bytes or more that are each the nearest of
// their length, nearest first, and the distance of the nearest pair (2-byte match) within a
// pair's reach, 0 for none.
struct PositionMatches {
  std::vector<FoundMatch> nearest;
  unsigned pair = 0;
};

// The matches of every position, by brute force: every distance the dictionary allows, tried from
// the nearest on, each measured from the common length one position on.
inline std::vector<PositionMatches> AllMatches(const std::vector<std::uint8_t>& data,
                                               std::size_t dictionary_bytes) {
  std::vector<PositionMatches> all(data.size());
  // common[d]: how many bytes from the current position on equal those d bytes before them.
  std::vector<unsigned> common(dictionary_bytes + 1, 0);
  for (std::size_t pos = data.size(); pos-- > 0;) {
    unsigned longest = 2;
    for (std::size_t distance = 1; distance <= dictionary_bytes; ++distance) {
      common[distance] =
          distance <= pos && data[pos] == data[pos - distance] ? common[distance] + 1 : 0;
      const unsigned length = std::min<unsigned>(common[distance], implode_format::kMaxMatchBytes);
      if (length >= 2 && all[pos].pair == 0 && distance <= implode_format::kShortMatchReach) {
        all[pos].pair = static_cast<unsigned>(distance);
      }
      if (length > longest) {
        longest = length;
        all[pos].nearest.push_back({length, static_cast<unsigned>(distance)});
      }
    }
  }
  return all;
}

// The fewest bits any parse of data takes: at every position the cheapest of the literal and of
// every match (every distance the dictionary allows, every length the data allows there). The
// common length at every distance gives, for each match length, the cheapest distance of those
// that match at least that far, so every pair of distance and length is weighed.
inline std::uint64_t FewestBits(const std::vector<std::uint8_t>& data, const Mode& mode) {
  constexpr unsigned kMaxLength = implode_format::kMaxMatchBytes;
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  const std::size_t size = data.size();
  std::vector<std::uint64_t> from(size + 1, 0);  // the fewest bits from a position to the end
  // common[d]: how many bytes from the current position on equal those d bytes before them.
  std::vector<unsigned> common(mode.dictionary_bytes + 1, 0);
  for (std::size_t pos = size; pos-- > 0;) {
    std::uint64_t pair_bits = kNone;  // the cheapest distance of a pair
    // By the longest match length a distance allows, the cheapest distance that allows it.
    std::vector<std::uint64_t> distance_bits(kMaxLength + 1, kNone);
    for (std::size_t distance = 1; distance <= mode.dictionary_bytes; ++distance) {
      common[distance] =
          distance <= pos && data[pos] == data[pos - distance] ? common[distance] + 1 : 0;
      const unsigned longest = std::min(common[distance], kMaxLength);
      if (longest >= 2 && distance <= 256) {
        pair_bits = std::min(pair_bits, DistanceBits(2, distance, mode));
      }
      if (longest >= 3) {
        distance_bits[longest] = std::min(distance_bits[longest], DistanceBits(3, distance, mode));
      }
    }
    std::uint64_t best = LiteralBits(data[pos], mode) + from[pos + 1];
    if (pair_bits != kNone) best = std::min(best, LengthBits(2) + pair_bits + from[pos + 2]);
    std::uint64_t cheapest = kNone;  // of the distances that match at least `length` bytes
    for (unsigned length = kMaxLength; length >= 3; --length) {
      cheapest = std::min(cheapest, distance_bits[length]);
      if (cheapest != kNone)
        best = std::min(best, LengthBits(length) + cheapest + from[pos + length]);
    }
    from[pos] = best;
  }
  return from[0];
}

}  // namespace zemrak::test_support
