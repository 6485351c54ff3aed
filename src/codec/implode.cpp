// Encoder of the implode format.
//
// Every code of the format is fixed, so the exact bit cost of each literal and each match is
// known before encoding, and the encoder picks the cheapest parse by dynamic programming.
//
// The exact parse takes its matches from binary trees of the window's suffixes, one tree per hash
// of their first three bytes, each ordered by the suffixes' bytes and, from the root down, newest
// first (as a treap).
// Searching the tree for the current position meets, for every match length, the nearest
// position that matches at least that far, so the search yields the matches of increasing length
// that are each the nearest of their length; the nearest is the cheapest, because distance codes
// never get shorter as the distance grows. Pairs come from a last-seen table.
//
// The cheapest path is then found backwards from the end: the cost of a position is that of its
// cheapest first step plus the cost of where the step lands. All lengths that share a length
// code cost the same, so a match weighs a whole range of lengths at once with a range-minimum
// query over the costs already known (a sparse table kept for the last few hundred positions).
//
// With an unbounded tree search that is the smallest stream the format allows, but a tree costs a
// search to add each position to, and pictures are mostly long matches whose inside positions
// need only be added. The fast parse therefore takes its matches from hash chains (adding a
// position is a few stores), searches only where the matches found so far are about to end or have
// just been outreached, and follows each match found back over the positions it skipped. Its own
// dynamic programme weighs a few lengths of each match rather than all, and only literals inside
// the matches found; on the sample issue, and on synthetic prose and pictures, its streams stay
// within about nine tenths of a per cent of the smallest.
#include "codec/implode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/explode.h"

namespace zemrak {
namespace {

namespace fmt = implode_format;

constexpr auto kLiteralCodes = fmt::StreamCodes(fmt::kLiteralCodeBits);
constexpr auto kLengthCodes = fmt::StreamCodes(fmt::kLengthCodeBits);
constexpr auto kDistanceCodes = fmt::StreamCodes(fmt::kDistanceCodeBits);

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
constexpr auto kLengthSymbols = BuildLengthSymbols();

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
constexpr auto kLengthCosts = BuildLengthCosts();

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
constexpr auto kLengthWords = BuildLengthWords();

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
constexpr auto kLengthCodeEnd = BuildLengthCodeEnds();

// The longest length below which every length has a length code of its own.
constexpr unsigned BuildSingleLengths() {
  unsigned length = fmt::kMinMatchBytes;
  while (kLengthCodeEnd[length + 1] == length + 1) ++length;
  return length;
}
constexpr unsigned kSingleLengths = BuildSingleLengths();

// How far the search for matches goes.
struct SearchLimits {
  // Tree nodes visited at most from one position.
  unsigned max_depth;
  // A match of this length or longer ends the search at once (it is then extended as far as it
  // goes), and the positions it covers are not searched, only added to the trees.
  unsigned take_bytes;
};

constexpr SearchLimits kExactLimits{std::numeric_limits<unsigned>::max(), fmt::kMaxMatchBytes + 1};

constexpr unsigned kMaxHashBits = 16;
constexpr std::size_t kTreeSlots = 2 * fmt::kMaxDictionaryBytes;  // a power of two
// Tree links hold positions plus this bias, so that 0, the empty link, lies beyond every window.
constexpr std::uint32_t kLinkBias = kTreeSlots;

// Writes bits, bit 0 first, into room made for all of them beforehand (and 4 bytes more), four
// bytes at a time.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}

  // Appends the low `bits` bits of value (at most 32).
  void Put(std::uint32_t value, unsigned bits) {
    pending_ |= std::uint64_t{value} << pending_bits_;
    pending_bits_ += bits;
    if (pending_bits_ >= 32) {
      for (unsigned k = 0; k < 4; ++k) out_[k] = static_cast<std::uint8_t>(pending_ >> (8 * k));
      out_ += 4;
      pending_ >>= 32;
      pending_bits_ -= 32;
    }
  }

  // Writes the bits still pending, the last byte padded with zero bits; returns the end.
  std::uint8_t* Finish() {
    for (; pending_bits_ > 0; pending_bits_ -= std::min(pending_bits_, 8u)) {
      *out_++ = static_cast<std::uint8_t>(pending_);
      pending_ >>= 8;
    }
    return out_;
  }

 private:
  std::uint8_t* out_;
  std::uint64_t pending_ = 0;  // fewer than 32 bits between calls
  unsigned pending_bits_ = 0;
};

using Step = ImplodeStep;

unsigned DictionaryBits(unsigned dictionary_bytes) {
  for (unsigned bits = fmt::kMinDictionaryBits; bits <= fmt::kMaxDictionaryBits; ++bits) {
    if (dictionary_bytes == 64u << bits) return bits;
  }
  throw std::invalid_argument("implode dictionary size must be 1024, 2048 or 4096 bytes");
}

// The top `bits` bits of key scattered by a multiplication: a table slot of key.
constexpr std::uint32_t HashSlot(std::uint32_t key, unsigned bits) {
  return (key * 2654435761u) >> (32 - bits);
}

std::uint32_t Hash3(const std::uint8_t* bytes, unsigned hash_bits) {
  return HashSlot(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16), hash_bits);
}

// How far back a pair (2-byte match) can reach: its distance has fewer low bits.
constexpr std::size_t kPairReach = fmt::kShortMatchReach;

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
unsigned TableBits(std::size_t input_bytes) {
  return std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(input_bytes)), 8, kMaxHashBits);
}

// The bits of a window's number of places.
unsigned WindowBits(std::size_t dictionary_bytes) {
  return static_cast<unsigned>(std::bit_width(dictionary_bytes)) - 1;
}

// A match found at one position.
struct Match {
  std::uint16_t length;
  std::uint16_t distance;
};

// The suffix trees of the window. Positions are added in order, each by Search or Insert.
class MatchFinder {
 public:
  MatchFinder(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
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

// Hash chains of the window's positions, one per hash of their first four bytes, newest first,
// beside the last position of each hash of their first three: a match of three bytes is worth
// only its nearest place, so the walk visits only the places that match at least four.
// Adding a position costs three stores, so the positions inside long matches, which are never
// searched, cost next to nothing. A run of one byte, or of a pattern of two or four (the dithering
// of pictures), would fill its chain with positions that all match alike; the walk passes such a
// stretch in one step, looking only at the one or two places in it that can match furthest.
class ChainFinder {
 public:
  ChainFinder(std::span<const std::uint8_t> data, std::size_t dictionary_bytes, unsigned max_depth)
      : data_(data.data()),
        size_(data.size()),
        dictionary_bytes_(dictionary_bytes),
        max_depth_(max_depth),
        // The tables need only tell apart the places of one window, and a few times as many slots
        // as it has places keeps them in the nearer caches (an input without matches is searched
        // at every position, each search a load from each table).
        hash_bits_(std::min(TableBits(data.size()), WindowBits(dictionary_bytes) + 2)),
        // Three bytes tell fewer places apart than four: a wider table keeps the nearest place of
        // most of them from being overwritten by that of others of the same hash.
        last_bits_(
            std::min({TableBits(data.size()) + 3, kMaxHashBits, WindowBits(dictionary_bytes) + 5})),
        head_(std::size_t{1} << hash_bits_, 0),
        last_(std::size_t{1} << last_bits_, 0),
        prev_(2 * dictionary_bytes),
        chain_mask_(2 * dictionary_bytes - 1),
        four_bytes_end_(data.size() >= 4 ? data.size() - 3 : 0) {}

  // Only adds pos to its chain.
  void Insert(std::size_t pos) {
    const std::size_t left_bytes = size_ - pos;
    if (left_bytes < 3) return;
    const std::uint32_t key = Key(pos, left_bytes);
    last_[LastSlot(key)] = static_cast<std::uint32_t>(pos + kBias);
    if (left_bytes < 4) return;
    std::uint32_t& head = head_[Hash(key)];
    prev_[pos & chain_mask_] = head;
    head = static_cast<std::uint32_t>(pos + kBias);
  }

  // Only adds the positions from first up to end to their chains, as Insert does one by one, in a
  // loop of its own: most positions of pictures lie inside long matches and are only added. The
  // finder's fields are copied first, since as far as the compiler knows each store to a table
  // might change them, and it would load them again at every position.
  void InsertRange(std::size_t first, std::size_t end) {
    const std::size_t four_bytes_end = std::min(end, four_bytes_end_);
    std::uint32_t* const last = last_.data();
    std::uint32_t* const head = head_.data();
    std::uint32_t* const prev = prev_.data();
    const unsigned hash_bits = hash_bits_;
    const unsigned last_bits = last_bits_;
    const std::size_t chain_mask = chain_mask_;
    std::size_t pos = first;
    for (; pos < four_bytes_end; ++pos) {
      std::uint32_t key;
      std::memcpy(&key, data_ + pos, 4);
      last[LastSlot(key, last_bits)] = static_cast<std::uint32_t>(pos + kBias);
      std::uint32_t& slot = head[HashSlot(key, hash_bits)];
      prev[pos & chain_mask] = slot;
      slot = static_cast<std::uint32_t>(pos + kBias);
    }
    for (; pos < end; ++pos) Insert(pos);
  }

  // Appends to out the matches at pos of 3 bytes or more, longer and farther each, every one the
  // nearest of its length among the positions walked; then adds pos to its chain. Returns the
  // longest length found (2 when none).
  unsigned Search(std::size_t pos, std::vector<Match>& out) {
    const std::size_t left_bytes = size_ - pos;
    if (left_bytes < 3) return 2;
    const std::uint8_t* const current = data_ + pos;
    const unsigned max_length =
        static_cast<unsigned>(std::min<std::size_t>(fmt::kMaxMatchBytes, left_bytes));
    const std::uint32_t key = Key(pos, left_bytes);

    // The nearest place of the same three bytes; one that matches further is the first the chain
    // walk finds.
    unsigned found = 2;
    std::uint32_t& last = last_[LastSlot(key)];
    // Every position passes through last_, so when the newest one of these three bytes' slot lies
    // outside the window, no place in the window starts with them.
    const bool in_window = pos + kBias - last <= dictionary_bytes_;
    if (in_window) {
      std::uint32_t there;
      // The place lies 3 bytes or more before the end.
      std::memcpy(&there, data_ + last - kBias, 4);
      const std::uint32_t differ = there ^ key;
      if ((differ & 0xFFFFFFu) == 0 && (differ != 0 || left_bytes == 3)) {
        found = 3;
        out.push_back({3, static_cast<std::uint16_t>(pos + kBias - last)});
      }
    }
    last = static_cast<std::uint32_t>(pos + kBias);
    if (left_bytes < 4) return found;

    std::uint32_t& head = head_[Hash(key)];
    std::uint32_t link = head;
    prev_[pos & chain_mask_] = link;
    head = static_cast<std::uint32_t>(pos + kBias);
    if (!in_window) return 2;

    // Below four bytes, a place of the chain is not worth recording.
    unsigned best = 3;
    auto weigh = [&](std::size_t at) {
      const std::uint8_t* const match = data_ + at;
      // A longer match agrees on the last bytes of the longest one so far as well, which tells
      // most places apart at once in pictures of few colours.
      std::uint32_t tail_match;
      std::uint32_t tail_current;
      std::memcpy(&tail_match, match + best - 3, 4);
      std::memcpy(&tail_current, current + best - 3, 4);
      if (tail_match != tail_current) return false;
      const unsigned length = CommonBytes(match, current, max_length);
      if (length <= best) return false;
      best = length;
      out.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(pos - at)});
      return length == max_length;
    };
    // How far current's bytes repeat with each period, found when first needed.
    std::array<int, 5> current_repeats{-1, -1, -1, -1, -1};
    const std::size_t window_start = pos > dictionary_bytes_ ? pos - dictionary_bytes_ : 0;
    for (unsigned depth = max_depth_; depth > 0; --depth) {
      const std::size_t at = std::size_t{link} - kBias;
      if (pos - at > dictionary_bytes_) break;
      if (weigh(at)) break;
      link = prev_[at & chain_mask_];
      const std::size_t period = at + kBias - link;
      if (period != 1 && period != 2 && period != 4) continue;
      Stretch& stretch = stretches_[at & (kStretchSlots - 1)];
      if (stretch.at != at + 1) {
        stretch.at = static_cast<std::uint32_t>(at + 1);
        stretch.after = static_cast<std::uint16_t>(RepeatsAfter(at, period, fmt::kMaxMatchBytes));
        stretch.before = static_cast<std::uint32_t>(RepeatsBefore(at, period, window_start));
      }
      const unsigned here = std::min<unsigned>(stretch.after, max_length);
      if (here < 3) continue;
      // at lies in a stretch that repeats with this period, and so does the chain: it goes on
      // through every period of the stretch. There the match from a place ends where the
      // stretch from it or the one from current ends, whichever is nearer; only the place whose
      // stretch is as long as current's can match beyond that, else the farthest back matches
      // furthest. The walk looks at those places alone, then goes on before the stretch.
      const std::size_t back = std::min<std::size_t>(stretch.before, at - window_start) &
                               ~(period - 1);  // to its first place
      if (current_repeats[period] < 0) {
        current_repeats[period] =
            static_cast<int>(left_bytes > period ? RepeatsAfter(pos, period, max_length) : 0);
      }
      const unsigned wanted = static_cast<unsigned>(current_repeats[period]);
      if (wanted > here && std::memcmp(data_ + at, current, 4) == 0) {
        const std::size_t below = std::min<std::size_t>((wanted - here) & ~(period - 1), back);
        if (below > 0 && weigh(at - below)) break;
        if (below + period <= back && weigh(at - below - period)) break;
      }
      if (back == 0) continue;
      link = prev_[(at - back) & chain_mask_];
    }
    return std::max(best > 3 ? best : 0, found);
  }

 private:
  // The tables hold positions plus this, so that 0, the empty slot, lies beyond every window and
  // the walk needs no test of its own for the end of a chain.
  static constexpr std::size_t kBias = 2 * fmt::kMaxDictionaryBytes;

  // A stretch met by the walk, kept for the next walks that meet it (searches in runs meet the
  // same stretches again and again): its bytes stay as they are, and the window's start only
  // moves on, so what lies before the place is cut at today's start of the window.
  struct Stretch {
    std::uint32_t at;      // its newest place + 1, 0 for none
    std::uint32_t before;  // RepeatsBefore that place, back to the window's start then
    std::uint16_t after;   // RepeatsAfter that place
  };
  // Enough that the stretches of a whole window seldom push one another out.
  static constexpr std::size_t kStretchSlots = 1024;

  // The first four bytes at pos, the first in the low byte; the first three when only three are
  // left.
  std::uint32_t Key(std::size_t pos, std::size_t left_bytes) const {
    if (left_bytes < 4) return data_[pos] | (data_[pos + 1] << 8) | (data_[pos + 2] << 16);
    std::uint32_t key;
    std::memcpy(&key, data_ + pos, 4);
    return key;
  }

  // The chain of a key's four bytes.
  std::uint32_t Hash(std::uint32_t key) const { return HashSlot(key, hash_bits_); }
  // The slot of last_ of a key's first three bytes (shifted up, the fourth drops out).
  static std::uint32_t LastSlot(std::uint32_t key, unsigned bits) {
    return HashSlot(key << 8, bits);
  }
  std::uint32_t LastSlot(std::uint32_t key) const { return LastSlot(key, last_bits_); }

  // How many bytes from at on equal the byte period bytes after each, at most max_bytes.
  unsigned RepeatsAfter(std::size_t at, std::size_t period, unsigned max_bytes) const {
    const std::size_t room = size_ - at - period;
    return CommonBytes(data_ + at, data_ + at + period,
                       static_cast<unsigned>(std::min<std::size_t>(max_bytes, room)));
  }

  // How many bytes just before at equal the byte period bytes after each, back to floor at most.
  std::size_t RepeatsBefore(std::size_t at, std::size_t period, std::size_t floor) const {
    return CommonBytesBefore(data_ + at, data_ + at + period, static_cast<unsigned>(at - floor));
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t dictionary_bytes_;
  unsigned max_depth_;
  unsigned hash_bits_;
  unsigned last_bits_;
  // The newest position + kBias of each hash of four bytes, 0 for none; and of three bytes.
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> last_;
  // By position slot, one per position of two windows: the position before it + kBias of its
  // hash, 0 for none. A slot is written again only when its position has left the window.
  std::vector<std::uint32_t> prev_;
  std::size_t chain_mask_;      // of a position's slot of prev_
  std::size_t four_bytes_end_;  // the positions before it have four bytes
  std::array<Stretch, kStretchSlots> stretches_{};
};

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
  // and a last entry (the input's size, matches.size()) ends the last one's.
  std::vector<MatchesAt> matches_at;
  ParseArray<std::uint16_t> pair_distance;
  // In the order of their searched positions. Those of one searched position never reach back
  // past the searched position before it.
  std::vector<FollowedMatch> followed;
  // Stretches of positions inside the matches found, neither searched nor reached by a match
  // followed back: first and end, in order. Their only step weighed is a literal.
  std::vector<std::array<std::uint32_t, 2>> inside;
  // By pair of bytes, where it was seen last, counted on pair_clock: the workspace of
  // PairDistances, kept from one input to the next.
  std::vector<std::uint32_t> pair_seen;
  // Where the next input starts on that count: far enough after the end of the last one that what
  // the table holds of earlier inputs lies out of reach, so the table needs no clearing.
  std::uint32_t pair_clock = 0;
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

// Sets the distance of the nearest pair (2-byte match) within reach at each position, 0 for none.
// A pass of its own: beside the search, its table's loads and stores slowed both.
void PairDistances(std::span<const std::uint8_t> data, Candidates& found) {
  const std::size_t size = data.size();
  ParseArray<std::uint16_t>& out = found.pair_distance;
  out.resize(size);
  if (size == 0) return;
  constexpr std::uint32_t kFarApart = kPairReach + 1;
  if (found.pair_seen.size() != std::size_t{1} << 16 ||
      found.pair_clock > std::numeric_limits<std::uint32_t>::max() - kFarApart - size) {
    found.pair_seen.assign(std::size_t{1} << 16, 0);
    found.pair_clock = kFarApart;
  }
  const std::uint32_t start = found.pair_clock;
  found.pair_clock = static_cast<std::uint32_t>(start + size + kFarApart);
  std::uint32_t* const seen_at = found.pair_seen.data();
  const std::uint8_t* const bytes = data.data();
  for (std::size_t pos = 0; pos + 1 < size; ++pos) {
    std::uint16_t pair;  // the two bytes as one number, in whatever order: it only names a slot
    std::memcpy(&pair, bytes + pos, 2);
    const std::uint32_t now = start + static_cast<std::uint32_t>(pos);
    const std::uint32_t distance = now - seen_at[pair];
    seen_at[pair] = now;
    // Without a branch: whether a pair lies within reach is a coin toss in prose.
    out[pos] = static_cast<std::uint16_t>(distance & (0u - (distance <= kPairReach)));
  }
  out[size - 1] = 0;
}

// The candidates of the tree search under the limits.
Candidates TreeCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                          const SearchLimits& limits) {
  const std::size_t size = data.size();
  Candidates found;
  found.matches.reserve(size);
  PairDistances(data, found);
  MatchFinder finder(data, dictionary_bytes, limits);
  std::size_t covered_until = 0;  // positions before this lie inside a match taken outright
  Match carried{0, 0};            // that match, as it goes on from the position at hand
  for (std::size_t pos = 0; pos < size; ++pos) {
    const std::size_t first = found.matches.size();
    if (pos < covered_until) {
      finder.Insert(pos);
      --carried.length;
      if (carried.length >= 3) found.matches.push_back(carried);
    } else {
      finder.Search(pos, found.matches);
      if (found.matches.size() > first && found.matches.back().length >= limits.take_bytes) {
        carried = found.matches.back();
        covered_until = pos + carried.length;
      }
    }
    if (found.matches.size() > first) {
      found.matches_at.push_back(
          {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(first)});
    }
  }
  found.matches_at.push_back(
      {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(found.matches.size())});
  return found;
}

// The bounds of the chain search, measured on the sample issue's articles and pictures and on
// synthetic prose and pictures against the exact parse: within about nine tenths of a per cent of
// it in every mode.
// Chain positions walked at most from one position.
constexpr unsigned kChainDepth = 1024;
// Which positions are searched near the furthest end of the matches found (the reach): the last
// `before` positions before it, and, after a search that reaches further than that, the `after`
// positions after the search (a literal or a short match first and then a longer match is often
// the cheaper way).
struct SearchSpacing {
  unsigned before;
  unsigned after;
};
// Past a long match one search is enough; prose, whose matches are short, takes more searches
// around each of them in the largest window, where it has most to choose from.
constexpr unsigned kLongMatchBytes = 8;
constexpr SearchSpacing kAfterLongMatch{1, 1};
SearchSpacing SpacingAfterShortMatch(std::size_t dictionary_bytes) {
  return dictionary_bytes == fmt::kMaxDictionaryBytes ? SearchSpacing{2, 2} : SearchSpacing{1, 1};
}
// A match found is followed back at most this far over the positions that were not searched;
// in the smallest window, whose matches are shorter, half as far.
constexpr unsigned kFollowBack = 128;
unsigned FollowBack(std::size_t dictionary_bytes) {
  return dictionary_bytes == (64u << fmt::kMinDictionaryBits) ? kFollowBack / 2 : kFollowBack;
}
// Besides its whole length, a match weighs this many lengths just short of it.
constexpr unsigned kEndsBeforeWhole = 1;

// The candidates of the chain search. Positions that the matches found already cover beyond the
// next few bytes are not searched, only added to the chains: a match that starts there and goes
// further is still found, a little shorter, near the end of the cover, and is then followed back
// to where it starts, so that the parse may switch to it anywhere on the way.
void ChainCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                     Candidates& found) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  found.matches.clear();
  found.matches_at.clear();
  found.followed.clear();
  found.inside.clear();
  PairDistances(data, found);
  ChainFinder finder(data, dictionary_bytes, kChainDepth);
  std::size_t reach = 0;          // the furthest end of the matches found so far
  std::size_t search_until = 0;   // positions before this are searched whatever the reach
  std::size_t last_searched = 0;  // matches are followed back no further than after it
  const SearchSpacing after_short = SpacingAfterShortMatch(dictionary_bytes);
  const unsigned follow_back = FollowBack(dictionary_bytes);
  unsigned before = after_short.before;  // of the match that set the reach
  // The end of the match that last moved the reach on by more than `before`: the parse lands there
  // and just short of it, so those positions are searched even when later searches have moved the
  // reach on a little.
  std::size_t landing = 0;
  for (std::size_t pos = 0; pos < size; ++pos) {
    if (pos + before < reach && pos >= search_until &&
        (pos + kEndsBeforeWhole < landing || pos > landing)) {
      // Up to the next position searched, positions are only added to the chains.
      std::size_t stop = reach - before;
      if (pos < landing) stop = std::min(stop, landing - kEndsBeforeWhole);
      finder.InsertRange(pos, stop);
      pos = stop - 1;
      continue;
    }
    const std::size_t first = found.matches.size();
    const std::size_t end = pos + finder.Search(pos, found.matches);
    if (found.matches.size() > first) {
      found.matches_at.push_back(
          {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(first)});
    }
    // Back to just after the position searched before, and no further than follow_back.
    const std::size_t room =
        pos > last_searched ? std::min<std::size_t>(pos - last_searched - 1, follow_back) : 0;
    std::size_t reached = pos;  // the first position a match followed back reaches
    for (std::size_t i = room > 0 ? first : found.matches.size(); i < found.matches.size(); ++i) {
      const Match match = found.matches[i];
      // Most matches of prose go back no further than they were found.
      if (pos <= match.distance || bytes[pos - 1] != bytes[pos - 1 - match.distance]) continue;
      const unsigned back =
          CommonBytesBefore(bytes + pos, bytes + pos - match.distance,
                            static_cast<unsigned>(std::min<std::size_t>(
                                {room, pos - match.distance, fmt::kMaxMatchBytes - match.length})));
      if (back == 0) continue;
      reached = std::min<std::size_t>(reached, pos - back);
      found.followed.push_back({static_cast<std::uint32_t>(pos - back),
                                static_cast<std::uint32_t>(pos),
                                static_cast<std::uint32_t>(pos + match.length), match.distance});
    }
    if (pos > 0 && last_searched + 1 < reached) {
      found.inside.push_back(
          {static_cast<std::uint32_t>(last_searched + 1), static_cast<std::uint32_t>(reached)});
    }
    last_searched = pos;
    // Without branches: whether a search reaches further is a coin toss in prose.
    const SearchSpacing spacing = end - pos >= kLongMatchBytes ? kAfterLongMatch : after_short;
    const bool much_further = end > reach + before;
    search_until = much_further ? pos + 1 + spacing.after : search_until;
    landing = much_further ? end : landing;
    before = end > reach ? spacing.before : before;
    reach = std::max(reach, end);
  }
  found.matches_at.push_back(
      {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(found.matches.size())});
}

// The bit cost of a literal of each byte value.
std::array<std::uint8_t, 256> LiteralCosts(bool ascii) {
  std::array<std::uint8_t, 256> costs;
  for (unsigned value = 0; value < 256; ++value) {
    costs[value] = static_cast<std::uint8_t>(1 + (ascii ? fmt::kLiteralCodeBits[value] : 8));
  }
  return costs;
}

unsigned DistanceCost(std::size_t distance, unsigned low_bits) {
  return fmt::kDistanceCodeBits[(distance - 1) >> low_bits] + low_bits;
}

// The cheapest parse of data among the candidates, every length of every match weighed: for each
// position, the first step of the cheapest way from there to the end. All lengths that share a
// length code cost the same, so each code's lengths are weighed at once by the range minima of
// the costs.
void CheapestExact(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits,
                   const Candidates& found, ParseArray<std::uint32_t>& cost,
                   ParseArray<Step>& steps) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  MatchesBackwards matches_of(found);
  const ParseArray<std::uint16_t>& pair_distance = found.pair_distance;
  const std::array<std::uint8_t, 256> literal_costs = LiteralCosts(ascii);

  // Backwards: the cheapest way from each position to the end.
  steps.resize(size + 1);
  cost.resize(size + 1);
  cost[size] = 0;
  auto minima = std::make_unique<CostMinima>(size);
  minima->Set(size, 0);
  for (std::size_t pos = size; pos-- > 0;) {
    std::uint32_t best = literal_costs[bytes[pos]] + cost[pos + 1];
    Step step{1, 0};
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

// A step and its cost packed as one number, the cost above the step, so that the cheapest of
// several steps is their minimum; of steps that cost the same the longer is the smaller.
constexpr std::uint64_t StepKey(std::uint32_t cost, unsigned length, unsigned distance) {
  return (std::uint64_t{cost} << 32) | ((fmt::kEndLength - length) << 13) | distance;
}
constexpr Step KeyStep(std::uint64_t key) {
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

// The cheapest parse among the candidates of the chain search. Of the lengths of a match that
// share a length code only the shortest and the longest are weighed, which saves keeping the range
// minima and loses a few tenths of a per cent at most, and the few lengths just short of the
// whole; of a match followed back, only its whole length (its shorter ones were measured to save
// less than a hundredth of a per cent). Inside the matches found, where nothing was searched, only
// literals are weighed: a path that leaves a long match there for literals is hardly ever the
// cheapest, and no length of a match lands far inside the stretch it covers. The steps are
// weighed without branches (their outcome is a coin toss on pictures), and the costs of the next
// two positions, which every position's cost depends on, are kept out of memory.
void CheapestFast(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits,
                  const Candidates& found, ParseArray<std::uint32_t>& cost,
                  ParseArray<Step>& steps) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  MatchesBackwards matches_of(found);
  const std::uint16_t* const pair_distance = found.pair_distance.data();
  const std::vector<FollowedMatch>& followed = found.followed;
  const std::array<std::uint8_t, 256> literal_costs = LiteralCosts(ascii);
  // Far above the cost of any path, yet far from overflowing when added to.
  constexpr std::uint32_t kNever = 1u << 30;
  // A pair's cost by its distance; distance 0, no pair, costs kNever.
  std::array<std::uint32_t, kPairReach + 1> pair_costs;
  pair_costs[0] = kNever;
  for (std::size_t distance = 1; distance <= kPairReach; ++distance) {
    pair_costs[distance] = kLengthCosts[2] + DistanceCost(distance, fmt::kShortMatchLowBits);
  }
  std::array<std::uint8_t, 64> distance_costs;
  for (unsigned high = 0; high < distance_costs.size(); ++high) {
    distance_costs[high] =
        static_cast<std::uint8_t>(fmt::kDistanceCodeBits[high] + dictionary_bits);
  }
  auto match_cost = [&](unsigned distance) {
    return distance_costs[(distance - 1u) >> dictionary_bits];
  };

  steps.resize(size + 1);
  cost.resize(size + 1);
  cost[size] = 0;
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
  for (std::size_t pos = size; pos-- > 0;) {
    if (pos + 1 == inside_end) {
      --next_inside;
      const std::size_t first = found.inside[next_inside][0];
      inside_end = stretch_end();
      for (std::size_t at = pos + 1; at-- > first;) {
        after_next = next;
        next += literal_costs[bytes[at]];
        costs[at] = next;
        steps[at] = {1, 0};
      }
      pos = first;
      continue;
    }
    const std::uint32_t* const from = costs + pos;
    const unsigned pair = pair_distance[pos];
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
            StepKey(costs[match.end] + match_cost(match.distance), 0, match.distance) -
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
    costs[pos] = next;
    steps[pos] = KeyStep(best);
  }
}

// The arrays of one parse, some 15 bytes for each input byte. Each thread keeps them from one call
// to the next: fresh ones cost about a third of a picture's encoding time in page faults. Those
// of an input larger than kKeptInputBytes are let go after the call.
struct ParseBuffers {
  Candidates found;
  ParseArray<std::uint32_t> cost;
  ParseArray<Step> steps;
};
constexpr std::size_t kKeptInputBytes = std::size_t{1} << 20;

// The cheapest path found, from the first byte to the last.
std::vector<Step> Path(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                       unsigned dictionary_bytes, ImplodeEffort effort) {
  const unsigned dictionary_bits = DictionaryBits(dictionary_bytes);
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("implode input is larger than 2 GB");  // positions are 32-bit
  }
  const bool ascii = literals == ImplodeLiterals::Ascii;
  thread_local ParseBuffers buffers;
  if (effort == ImplodeEffort::Exact) {
    buffers.found = TreeCandidates(data, dictionary_bytes, kExactLimits);
    CheapestExact(data, ascii, dictionary_bits, buffers.found, buffers.cost, buffers.steps);
  } else {
    ChainCandidates(data, dictionary_bytes, buffers.found);
    CheapestFast(data, ascii, dictionary_bits, buffers.found, buffers.cost, buffers.steps);
  }
  std::vector<Step> path;
  const Step* const steps = buffers.steps.data();
  const std::size_t size = data.size();
  for (std::size_t pos = 0; pos < size; pos += steps[pos].length) {
    // Each step's place depends on the one before, and the parse wrote them last to first: what
    // lies a few pages ahead is fetched early.
    __builtin_prefetch(steps + std::min(pos + 2048, size));
    path.push_back(steps[pos]);
  }
  if (data.size() > kKeptInputBytes) buffers = ParseBuffers{};
  return path;
}

// The stream of a path through data.
std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                 unsigned dictionary_bytes, std::span<const Step> path) {
  const unsigned dictionary_bits = DictionaryBits(dictionary_bytes);
  const bool ascii = literals == ImplodeLiterals::Ascii;
  const std::array<std::uint8_t, 256> literal_costs = LiteralCosts(ascii);
  // The end code: its flag, length code and extra bits.
  constexpr unsigned kEndBits = 1 + fmt::kLengthCodeBits.back() + fmt::kLengthExtraBits.back();
  std::size_t bits = kEndBits;
  std::size_t pos = 0;
  for (const Step& step : path) {
    bits += step.length == 1 ? literal_costs[data[pos]]
                             : kLengthCosts[step.length] +
                                   DistanceCost(step.distance, step.length == fmt::kMinMatchBytes
                                                                   ? fmt::kShortMatchLowBits
                                                                   : dictionary_bits);
    pos += step.length;
  }
  constexpr std::size_t kHeaderBytes = 2;
  const std::size_t stream_bytes = kHeaderBytes + (bits + 7) / 8;
  std::vector<std::uint8_t> stream(stream_bytes + 4);
  stream[0] = static_cast<std::uint8_t>(ascii ? fmt::kAsciiLiterals : fmt::kBinaryLiterals);
  stream[1] = static_cast<std::uint8_t>(dictionary_bits);
  BitWriter writer(stream.data() + kHeaderBytes);
  pos = 0;
  for (const Step& step : path) {
    if (step.length == 1) {
      const std::uint8_t value = data[pos];
      if (ascii) {
        writer.Put(kLiteralCodes[value] << 1, 1 + fmt::kLiteralCodeBits[value]);
      } else {
        writer.Put(static_cast<std::uint32_t>(value) << 1, 9);
      }
    } else {
      // A match is at most 30 bits: one word.
      const unsigned low_bits =
          step.length == fmt::kMinMatchBytes ? fmt::kShortMatchLowBits : dictionary_bits;
      const unsigned offset = step.distance - 1u;
      const unsigned high = offset >> low_bits;
      const std::uint32_t distance_word = kDistanceCodes[high] | ((offset & ((1u << low_bits) - 1))
                                                                  << fmt::kDistanceCodeBits[high]);
      writer.Put(kLengthWords[step.length] | (distance_word << kLengthCosts[step.length]),
                 kLengthCosts[step.length] + fmt::kDistanceCodeBits[high] + low_bits);
    }
    pos += step.length;
  }
  writer.Put(kLengthWords[fmt::kEndLength], kEndBits);
  stream.resize(static_cast<std::size_t>(writer.Finish() - stream.data()));
  return stream;
}

}  // namespace

std::vector<ImplodeStep> ImplodeParse(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                      unsigned dictionary_bytes, ImplodeEffort effort) {
  return Path(data, literals, dictionary_bytes, effort);
}

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                  unsigned dictionary_bytes, ImplodeEffort effort) {
  const std::vector<Step> path = Path(data, literals, dictionary_bytes, effort);
  return Encode(data, literals, dictionary_bytes, path);
}

}  // namespace zemrak
