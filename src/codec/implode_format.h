// The fixed codes of the implode format, the compression of the data file's pictures, articles
// and lists: the header's values, the match lengths and distances, and the code lengths of the
// literals, lengths and distances. The decoder and the encoder both build their code tables from
// these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zemrak {

// Every code is a prefix code given by its code lengths alone: codes are handed out in order of
// length, then symbol, counting upwards, and go into the stream bit-inverted, first bit first.
namespace implode_format {

inline constexpr unsigned kBinaryLiterals = 0;     // header byte 0: literals are 8 raw bits
inline constexpr unsigned kAsciiLiterals = 1;      // header byte 0: literals use kLiteralCodeBits
inline constexpr unsigned kMinDictionaryBits = 4;  // header byte 1: 4, 5, 6 are 1 K, 2 K, 4 K
inline constexpr unsigned kMaxDictionaryBits = 6;
inline constexpr std::size_t kMaxDictionaryBytes = 64u << kMaxDictionaryBits;

inline constexpr unsigned kMinMatchBytes = 2;
inline constexpr unsigned kMaxMatchBytes = 518;
// The length value that ends the stream; no distance follows it.
inline constexpr unsigned kEndLength = 519;
// A match of kMinMatchBytes keeps 2 low distance bits raw, so it reaches at most 256 bytes back.
inline constexpr unsigned kShortMatchLowBits = 2;
inline constexpr std::size_t kShortMatchReach = std::size_t{64} << kShortMatchLowBits;

// Length symbols 0..15: code length, raw extra bits that follow the code, and the smallest length
// the symbol stands for.
inline constexpr std::array<std::uint8_t, 16> kLengthCodeBits = {3, 2, 3, 3, 4, 4, 4, 5,
                                                                 5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<std::uint8_t, 16> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                  1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::array<std::uint16_t, 16> kLengthBase = {2,  3,  4,  5,  6,  7,  8,   9,
                                                              10, 12, 16, 24, 40, 72, 136, 264};

// Distance symbols 0..63 code the distance's high bits (distance - 1 shifted right by the raw low
// bit count: 2 for the shortest matches, else the dictionary bits).
inline constexpr std::array<std::uint8_t, 64> kDistanceCodeBits = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Literal code lengths for the ASCII literal coding, by byte value.
inline constexpr std::array<std::uint8_t, 256> kLiteralCodeBits = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 0x10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 0x20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 0x30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 0x40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 0x50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 0x60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 0x70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xA0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xB0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xC0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xD0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // 0xE0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xF0
};
inline constexpr unsigned kMaxLiteralCodeBits = 13;
inline constexpr unsigned kMaxLengthCodeBits = 7;
inline constexpr unsigned kMaxDistanceCodeBits = 8;

// The bit patterns of a code given its lengths, as they go into the stream: bit 0 first.
template <std::size_t kSymbols>
constexpr std::array<std::uint16_t, kSymbols> StreamCodes(
    const std::array<std::uint8_t, kSymbols>& code_bits) {
  std::array<std::uint16_t, kSymbols> codes{};
  unsigned next_code = 0;
  unsigned previous_bits = 0;
  for (unsigned bits = 1; bits <= 16; ++bits) {
    for (std::size_t symbol = 0; symbol < kSymbols; ++symbol) {
      if (code_bits[symbol] != bits) continue;
      next_code <<= bits - previous_bits;
      previous_bits = bits;
      const unsigned inverted = ~next_code & ((1u << bits) - 1);
      unsigned reversed = 0;
      for (unsigned bit = 0; bit < bits; ++bit) {
        reversed |= ((inverted >> bit) & 1u) << (bits - 1 - bit);
      }
      codes[symbol] = static_cast<std::uint16_t>(reversed);
      ++next_code;
    }
  }
  return codes;
}

}  // namespace implode_format

}  // namespace zemrak
