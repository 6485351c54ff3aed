// The bits each step of an implode stream takes under the format's fixed codes, and the codes
// themselves as they go into the stream: what the encoder's parses weigh and what it writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "codec/implode.h"
#include "codec/implode_format.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

inline constexpr auto kLiteralCodes = fmt::StreamCodes(fmt::kLiteralCodeBits);
inline constexpr auto kLengthCodes = fmt::StreamCodes(fmt::kLengthCodeBits);
inline constexpr auto kDistanceCodes = fmt::StreamCodes(fmt::kDistanceCodeBits);

// The length symbol of each length from 0 to the end length (entries below the shortest match
// are unused).
constexpr std::array<std::uint8_t, fmt::kEndLength + 1> BuildLengthSymbols() {
  std::array<std::uint8_t, fmt::kEndLength + 1> symbols{};
  for (unsigned symbol = 0; symbol < fmt::kLengthBase.size(); ++symbol) {
    const unsigned first = fmt::kLengthBase[symbol];
    const unsigned last = first + (1u << fmt::kLengthExtraBits[symbol]) - 1;
    for (unsigned length = first; length <= last; ++length) {
      symbols[length] = static_cast<std::uint8_t>(symbol);
    }
  }
  return symbols;
}
inline constexpr auto kLengthSymbols = BuildLengthSymbols();

// Bits of the flag, length code and extra bits of each match length.
constexpr std::array<std::uint8_t, fmt::kMaxMatchBytes + 1> BuildLengthCosts() {
  std::array<std::uint8_t, fmt::kMaxMatchBytes + 1> costs{};
  for (unsigned length = fmt::kMinMatchBytes; length <= fmt::kMaxMatchBytes; ++length) {
    const unsigned symbol = kLengthSymbols[length];
    costs[length] =
        static_cast<std::uint8_t>(1 + fmt::kLengthCodeBits[symbol] + fmt::kLengthExtraBits[symbol]);
  }
  return costs;
}
inline constexpr auto kLengthCosts = BuildLengthCosts();

// The flag, length code and extra bits of each match length and of the end code, as one word
// that BitWriter writes, bit 0 first; kLengthCosts has the number of its bits.
constexpr std::array<std::uint32_t, fmt::kEndLength + 1> BuildLengthWords() {
  std::array<std::uint32_t, fmt::kEndLength + 1> words{};
  for (unsigned length = fmt::kMinMatchBytes; length <= fmt::kEndLength; ++length) {
    const unsigned symbol = kLengthSymbols[length];
    words[length] = 1u | (std::uint32_t{kLengthCodes[symbol]} << 1) |
                    ((length - fmt::kLengthBase[symbol]) << (1 + fmt::kLengthCodeBits[symbol]));
  }
  return words;
}
inline constexpr auto kLengthWords = BuildLengthWords();

// The longest length that has the same length code as each length.
constexpr std::array<std::uint16_t, fmt::kMaxMatchBytes + 1> BuildLengthCodeEnds() {
  std::array<std::uint16_t, fmt::kMaxMatchBytes + 1> ends{};
  for (unsigned length = fmt::kMinMatchBytes; length <= fmt::kMaxMatchBytes; ++length) {
    const unsigned symbol = kLengthSymbols[length];
    ends[length] = static_cast<std::uint16_t>(std::min<unsigned>(
        fmt::kLengthBase[symbol] + (1u << fmt::kLengthExtraBits[symbol]) - 1, fmt::kMaxMatchBytes));
  }
  return ends;
}
inline constexpr auto kLengthCodeEnd = BuildLengthCodeEnds();

// The longest length below which every length has a length code of its own.
constexpr unsigned BuildSingleLengths() {
  unsigned length = fmt::kMinMatchBytes;
  while (kLengthCodeEnd[length + 1] == length + 1) ++length;
  return length;
}
inline constexpr unsigned kSingleLengths = BuildSingleLengths();

using Step = ImplodeStep;

inline unsigned DictionaryBits(unsigned dictionary_bytes) {
  for (unsigned bits = fmt::kMinDictionaryBits; bits <= fmt::kMaxDictionaryBits; ++bits) {
    if (dictionary_bytes == 64u << bits) return bits;
  }
  throw std::invalid_argument("implode dictionary size must be 1024, 2048 or 4096 bytes");
}

// How far back a pair (2-byte match) can reach: its distance has fewer low bits.
inline constexpr std::size_t kPairReach = fmt::kShortMatchReach;

// The bit cost of a literal of each byte value, in either literal coding: tables built when the
// program is compiled, so that a call on a small input does not build its own.
constexpr std::array<std::uint8_t, 256> BuildLiteralCosts(bool ascii) {
  std::array<std::uint8_t, 256> costs{};
  for (unsigned value = 0; value < 256; ++value) {
    costs[value] = static_cast<std::uint8_t>(1 + (ascii ? fmt::kLiteralCodeBits[value] : 8));
  }
  return costs;
}
inline constexpr auto kAsciiLiteralCosts = BuildLiteralCosts(true);
inline constexpr auto kBinaryLiteralCosts = BuildLiteralCosts(false);
inline const std::array<std::uint8_t, 256>& LiteralCosts(bool ascii) {
  return ascii ? kAsciiLiteralCosts : kBinaryLiteralCosts;
}

// The bits of a distance whose low_bits low bits go raw.
constexpr unsigned DistanceCost(std::size_t distance, unsigned low_bits) {
  return fmt::kDistanceCodeBits[(distance - 1) >> low_bits] + low_bits;
}

}  // namespace zemrak::implode_encoder
