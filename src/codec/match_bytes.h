// What the match finders measure: how far two places of the input agree, forwards and backwards,
// and the hash slots of their first bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zemrak::implode_encoder {

// The widest of the finders' hash tables.
inline constexpr unsigned kMaxHashBits = 16;

// The top `bits` bits of key scattered by a multiplication: a table slot of key.
constexpr std::uint32_t HashSlot(std::uint32_t key, unsigned bits) {
  return (key * 2654435761u) >> (32 - bits);
}

// The slot of the first three bytes at bytes.
inline std::uint32_t Hash3(const std::uint8_t* bytes, unsigned hash_bits) {
  return HashSlot(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16), hash_bits);
}

// Number of equal bytes just before a and just before b, at most max_bytes. Both this and the next
// are always inlined: the compiler judged them too large to be, and the calls cost more than the
// measuring of most matches.
[[gnu::always_inline]] inline unsigned CommonBytesBefore(const std::uint8_t* a,
                                                         const std::uint8_t* b,
                                                         unsigned max_bytes) {
  unsigned count = 0;
#if defined(__SSE2__)
  // Sixteen at a time where the processor has the instructions: the matches of pictures run long.
  while (count + 16 <= max_bytes) {
    const __m128i bytes_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a - count - 16));
    const __m128i bytes_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b - count - 16));
    const unsigned differ =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes_a, bytes_b))) & 0xFFFFu;
    if (differ != 0) return count + static_cast<unsigned>(__builtin_clz(differ)) - 16;
    count += 16;
  }
#endif
  while (count + 8 <= max_bytes) {
    std::uint64_t word_a;
    std::uint64_t word_b;
    std::memcpy(&word_a, a - count - 8, 8);
    std::memcpy(&word_b, b - count - 8, 8);
    const std::uint64_t differ = word_a ^ word_b;
    if (differ != 0) return count + static_cast<unsigned>(__builtin_clzll(differ) >> 3);
    count += 8;
  }
  while (count < max_bytes && a[-1 - static_cast<int>(count)] == b[-1 - static_cast<int>(count)]) {
    ++count;
  }
  return count;
}

// Number of equal leading bytes of a and b, at most max_bytes.
[[gnu::always_inline]] inline unsigned CommonBytes(const std::uint8_t* a, const std::uint8_t* b,
                                                   unsigned max_bytes) {
  unsigned count = 0;
#if defined(__SSE2__)
  while (count + 16 <= max_bytes) {
    const __m128i bytes_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + count));
    const __m128i bytes_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + count));
    const unsigned differ =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes_a, bytes_b))) & 0xFFFFu;
    if (differ != 0) return count + static_cast<unsigned>(__builtin_ctz(differ));
    count += 16;
  }
#endif
  while (count + 8 <= max_bytes) {
    std::uint64_t word_a;
    std::uint64_t word_b;
    std::memcpy(&word_a, a + count, 8);
    std::memcpy(&word_b, b + count, 8);
    const std::uint64_t differ = word_a ^ word_b;
    if (differ != 0) return count + static_cast<unsigned>(__builtin_ctzll(differ) >> 3);
    count += 8;
  }
  while (count < max_bytes && a[count] == b[count]) ++count;
  return count;
}

// The bits of the hash of an input's table of first positions: small inputs get a small table,
// which costs the search some depth, never a match, where clearing a whole one would cost more.
inline unsigned TableBits(std::size_t input_bytes) {
  return std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(input_bytes)), 8, kMaxHashBits);
}

// The bits of a window's number of places.
inline unsigned WindowBits(std::size_t dictionary_bytes) {
  return static_cast<unsigned>(std::bit_width(dictionary_bytes)) - 1;
}

}  // namespace zemrak::implode_encoder
