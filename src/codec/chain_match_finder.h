// The fast match search of the implode encoder: hash chains, searched only where the matches found
// so far are about to end or have just been outreached, each match found followed back over the
// positions it skipped.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <variant>
#include <vector>

#include "codec/implode_candidates.h"
#include "codec/implode_format.h"
#include "codec/match_bytes.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

// Hash chains of the window's positions, one per hash of their first four bytes, newest first,
// beside the last position of each hash of their first three: a match of three bytes is worth
// only its nearest place, so the walk visits only the places that match at least four.
// Adding a position costs three stores, so the positions inside long matches, which are never
// searched, cost next to nothing. A run of one byte, or of a pattern of two or four (the dithering
// of pictures), would fill its chain with positions that all match alike; the walk passes such a
// stretch in one step, looking only at the one or two places in it that can match furthest.
// A stretch met by the chain walk, kept for the next walks that meet it (searches in runs meet the
// same stretches again and again): its bytes stay as they are, and the window's start only moves
// on, so what lies before the place is cut at today's start of the window.
struct ChainStretch {
  std::uint32_t at;      // its newest place + the tag base of its input (0 for none)
  std::uint16_t before;  // RepeatsBefore that place, back to the window's start then
  std::uint16_t after;   // RepeatsAfter that place
};
static_assert(fmt::kMaxDictionaryBytes <= 0xFFFF && fmt::kMaxMatchBytes <= 0xFFFF);

// Frees what std::calloc allocated.
struct CallocFree {
  void operator()(void* memory) const { std::free(memory); }
};

// The heads of the hash chains, each a position + ChainTables::kBias: 32 bits, or 16 for a small
// input (up to kNarrowInputBytes), whose tables then take half the memory and half the caches.
template <typename Link>
struct ChainHeads {
  // The newest position + kBias of each hash of four bytes, 0 for none; and of three bytes.
  std::vector<Link> head;
  std::vector<Link> last;
};

// A small input's nearest place of each hash of three bytes, as ChainHeads::last holds it, yet in
// tables sized to the input rather than to the hash: that one is many times the size of the
// input (to keep the places of different bytes from overwriting one another), and clearing it
// and bringing its pages in cost a small input more than the rest of its search. Here the places
// go into chains by the hash's first few bits, newest first, and the newest of the whole hash is
// the first of its chain whose hash is the same: the same place the large table would hold.
// The link from each place to the one before it in its chain goes into the upper half of its
// slot of ChainTables::prev, whose 32 bits a small input's 16-bit links leave half empty.
struct NarrowLastChains {
  // The newest position + kBias of each chain, 0 for none.
  std::vector<std::uint16_t> head;
};

// The tables of the hash chains, kept from one input to the next (their memory, not what they
// hold: they are cleared for each input, which streams through them and leaves them in the nearer
// caches for the search's scattered accesses; tables kept as they were, their pages long out of
// the caches after other work, cost a small input more than the clearing).
struct ChainTables {
  ChainHeads<std::uint32_t> wide;
  ChainHeads<std::uint16_t> narrow;
  NarrowLastChains narrow_last;
  template <typename Link>
  ChainHeads<Link>& Heads() {
    if constexpr (sizeof(Link) == 2) {
      return narrow;
    } else {
      return wide;
    }
  }
  // By position slot, one per position of two of the largest windows (or of the input, when it
  // is smaller): the position before it + kBias of its hash. A slot is written when its position
  // is added, before any walk reads it, so the slots start uninitialised: a small input touches
  // only the few pages of its own positions. (32 bits whatever the input: the chain walk goes
  // from one to the next, and it is no faster on 16. A small input's links take the lower half,
  // those of NarrowLastChains the upper.)
  ParseArray<std::uint32_t> prev;
  // Enough that the stretches of a whole window seldom push one another out. What a stretch holds
  // depends on the input's bytes alone, so a slot is told apart from those of earlier inputs by
  // its tag (its place plus the tag base of its input) rather than cleared for each input: an
  // input touches only the slots of the stretches it meets. Made by the first input, zeroed by
  // calloc: memory fresh from the system is zero already, and its pages are brought in only where
  // a stretch is kept.
  static constexpr std::size_t kStretchSlots = 1024;
  std::unique_ptr<ChainStretch[], CallocFree> stretches;
  // The tag base of the next input: after every tag of the inputs before.
  std::uint32_t next_stretch_base = 1;
  // The tables hold positions plus this, so that 0, the empty slot, lies beyond every window and
  // the walk needs no test of its own for the end of a chain.
  static constexpr std::size_t kBias = 2 * fmt::kMaxDictionaryBytes;
};
static_assert(kNarrowInputBytes + ChainTables::kBias <= 0x10000);

// Link is the type of the tables' entries: std::uint32_t, or std::uint16_t for an input of at most
// kNarrowInputBytes. kChainedLast (16-bit tables only) keeps the nearest places of three bytes in
// NarrowLastChains rather than in the large table.
template <typename Link, bool kChainedLast = sizeof(Link) == 2>
class ChainMatchFinder {
  static_assert(!kChainedLast || sizeof(Link) == 2);

 public:
  ChainMatchFinder(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                   unsigned max_depth, ChainTables& tables)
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
        chain_mask_(2 * dictionary_bytes - 1),
        four_bytes_end_(data.size() >= 4 ? data.size() - 3 : 0) {
    ChainHeads<Link>& heads = tables.Heads<Link>();
    heads.head.assign(std::size_t{1} << hash_bits_, 0);
    // The slots positions use: those of two of the largest windows, or of the input's positions.
    const std::size_t prev_slots = std::min<std::size_t>(size_, 2 * fmt::kMaxDictionaryBytes);
    if (tables.prev.size() < prev_slots) tables.prev.resize(prev_slots);
    if constexpr (kChainedLast) {
      NarrowLastChains& chains = tables.narrow_last;
      last_shift_ = std::min(last_bits_, kLastShift);
      chains.head.assign(std::size_t{1} << (last_bits_ - last_shift_), 0);
      last_chains_ = chains.head.data();
    } else {
      heads.last.assign(std::size_t{1} << last_bits_, 0);
      last_ = heads.last.data();
    }
    head_ = heads.head.data();
    prev_ = tables.prev.data();
    if (tables.stretches == nullptr) {
      tables.stretches.reset(
          static_cast<ChainStretch*>(std::calloc(kStretchSlots, sizeof(ChainStretch))));
      if (tables.stretches == nullptr) throw std::bad_alloc();
      tables.next_stretch_base = 1;
    }
    if (tables.next_stretch_base > std::numeric_limits<std::uint32_t>::max() - size_ - 1) {
      std::fill_n(tables.stretches.get(), kStretchSlots, ChainStretch{});
      tables.next_stretch_base = 1;
    }
    stretch_base_ = tables.next_stretch_base;
    tables.next_stretch_base = static_cast<std::uint32_t>(stretch_base_ + size_ + 1);
    stretches_ = tables.stretches.get();
  }

  // Only adds pos to its chain.
  void Insert(std::size_t pos) {
    const std::size_t left_bytes = size_ - pos;
    if (left_bytes < 3) return;
    const std::uint32_t key = Key(pos, left_bytes);
    const std::uint32_t last_link = AddLast(pos, LastSlot(key));
    if (left_bytes < 4) {
      if constexpr (kChainedLast) prev_[pos & chain_mask_] = last_link;
      return;
    }
    Link& head = head_[Hash(key)];
    prev_[pos & chain_mask_] = head | last_link;
    head = static_cast<Link>(pos + kBias);
  }

  // Only adds the positions from first up to end to their chains, as Insert does one by one, in a
  // loop of its own: most positions of pictures lie inside long matches and are only added. The
  // finder's fields are copied first, since as far as the compiler knows each store to a table
  // might change them, and it would load them again at every position.
  void InsertRange(std::size_t first, std::size_t end) {
    const std::size_t four_bytes_end = std::min(end, four_bytes_end_);
    Link* const last = last_;
    std::uint16_t* const last_chains = last_chains_;
    Link* const head = head_;
    std::uint32_t* const prev = prev_;
    constexpr std::size_t bias = kBias;
    const unsigned hash_bits = hash_bits_;
    const unsigned last_bits = last_bits_;
    const unsigned last_shift = last_shift_;
    const std::size_t chain_mask = chain_mask_;
    std::size_t pos = first;
    for (; pos < four_bytes_end; ++pos) {
      std::uint32_t key;
      std::memcpy(&key, data_ + pos, 4);
      std::uint32_t last_link = 0;
      if constexpr (kChainedLast) {
        std::uint16_t& newest = last_chains[LastSlot(key, last_bits) >> last_shift];
        last_link = std::uint32_t{newest} << 16;
        newest = static_cast<std::uint16_t>(pos + bias);
      } else {
        last[LastSlot(key, last_bits)] = static_cast<Link>(pos + bias);
      }
      Link& slot = head[HashSlot(key, hash_bits)];
      prev[pos & chain_mask] = slot | last_link;
      slot = static_cast<Link>(pos + bias);
    }
    for (; pos < end; ++pos) Insert(pos);
  }

  // Appends to out the matches at pos of 3 bytes or more, longer and farther each, every one the
  // nearest of its length among the positions walked; then adds pos to its chain. Returns the
  // longest length found (2 when none). Always inlined into the one loop that calls it.
  [[gnu::always_inline]] unsigned Search(std::size_t pos, std::vector<Match>& out) {
    const std::size_t left_bytes = size_ - pos;
    if (left_bytes < 3) return 2;
    const std::uint8_t* const current = data_ + pos;
    const unsigned max_length =
        static_cast<unsigned>(std::min<std::size_t>(fmt::kMaxMatchBytes, left_bytes));
    const std::uint32_t key = Key(pos, left_bytes);

    // The nearest place of the same three bytes; one that matches further is the first the chain
    // walk finds.
    unsigned found = 2;
    const std::uint32_t last_slot = LastSlot(key);
    const std::uint32_t last = NewestOfLast(pos, last_slot);
    const std::uint32_t last_link = AddLast(pos, last_slot);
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
    if (left_bytes < 4) {
      if constexpr (kChainedLast) prev_[pos & chain_mask_] = last_link;
      return found;
    }

    Link& head = head_[Hash(key)];
    std::uint32_t link = head;
    prev_[pos & chain_mask_] = link | last_link;
    head = static_cast<Link>(pos + kBias);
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
      link = Before(at);
      const std::size_t period = at + kBias - link;
      if (period != 1 && period != 2 && period != 4) continue;
      ChainStretch& stretch = stretches_[at & (kStretchSlots - 1)];
      if (stretch.at != at + stretch_base_) {
        stretch.at = static_cast<std::uint32_t>(at + stretch_base_);
        stretch.after = static_cast<std::uint16_t>(RepeatsAfter(at, period, fmt::kMaxMatchBytes));
        stretch.before = static_cast<std::uint16_t>(RepeatsBefore(at, period, window_start));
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
      link = Before(at - back);
    }
    return std::max(best > 3 ? best : 0, found);
  }

 private:
  static constexpr std::size_t kStretchSlots = ChainTables::kStretchSlots;
  static constexpr std::size_t kBias = ChainTables::kBias;
  // A slot of last_ shifted right by this is its chain in NarrowLastChains: chains of eight slots
  // each, an eighth of the memory of the large table, at the cost of a short walk along the chain
  // where the newest place of a chain is of another slot.
  static constexpr unsigned kLastShift = 3;

  // The newest position + kBias before pos whose three bytes have this slot of last_ (0, or one
  // outside the window, when none lies in it).
  std::uint32_t NewestOfLast(std::size_t pos, std::uint32_t slot) const {
    if constexpr (!kChainedLast) {
      return last_[slot];
    } else {
      std::uint32_t place = last_chains_[slot >> last_shift_];
      // The places before pos have four bytes each.
      while (pos + kBias - place <= dictionary_bytes_) {
        std::uint32_t key;
        std::memcpy(&key, data_ + place - kBias, 4);
        if (LastSlot(key) == slot) break;
        place = prev_[(place - kBias) & chain_mask_] >> 16;
      }
      return place;
    }
  }

  // Makes pos the newest place of its slot of last_. Returns the link of pos in its chain of
  // NarrowLastChains, in the upper half of a word, to go into pos's slot of prev_ (0 when the
  // chains are not used).
  std::uint32_t AddLast(std::size_t pos, std::uint32_t slot) {
    if constexpr (!kChainedLast) {
      last_[slot] = static_cast<Link>(pos + kBias);
      return 0;
    } else {
      std::uint16_t& newest = last_chains_[slot >> last_shift_];
      const std::uint32_t link = std::uint32_t{newest} << 16;
      newest = static_cast<std::uint16_t>(pos + kBias);
      return link;
    }
  }

  // The position + kBias before at in its hash chain.
  std::uint32_t Before(std::size_t at) const {
    const std::uint32_t slot = prev_[at & chain_mask_];
    if constexpr (kChainedLast) return slot & 0xFFFFu;
    return slot;
  }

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
  std::size_t chain_mask_;      // of a position's slot of prev_
  std::size_t four_bytes_end_;  // the positions before it have four bytes
  // The tables (see ChainTables), for this input's sizes.
  Link* head_ = nullptr;
  Link* last_ = nullptr;                  // unless kChainedLast
  std::uint16_t* last_chains_ = nullptr;  // the heads of NarrowLastChains (kChainedLast)
  unsigned last_shift_ = 0;               // a slot of last_ shifted right by this is its chain
  std::uint32_t* prev_ = nullptr;
  ChainStretch* stretches_ = nullptr;
  std::uint32_t stretch_base_ = 0;  // the tag base of this input's stretches
};

// The bounds of the chain search, measured on the sample issue's articles and pictures and on
// synthetic prose and pictures against the exact parse: within about nine tenths of a per cent of
// it in every mode.
// Chain positions walked at most from one position.
inline constexpr unsigned kChainDepth = 1024;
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
inline constexpr unsigned kLongMatchBytes = 8;
constexpr SearchSpacing kAfterLongMatch{1, 1};
inline SearchSpacing SpacingAfterShortMatch(std::size_t dictionary_bytes) {
  return dictionary_bytes == fmt::kMaxDictionaryBytes ? SearchSpacing{2, 2} : SearchSpacing{1, 1};
}
// A match found is followed back at most this far over the positions that were not searched;
// in the smallest window, whose matches are shorter, half as far.
inline constexpr unsigned kFollowBack = 128;
inline unsigned FollowBack(std::size_t dictionary_bytes) {
  return dictionary_bytes == (64u << fmt::kMinDictionaryBits) ? kFollowBack / 2 : kFollowBack;
}
// Besides its whole length, a match weighs this many lengths just short of it.
inline constexpr unsigned kEndsBeforeWhole = 1;

// The chain search through one input, in pieces: each Gather goes on where the last one ended,
// and gathers the same candidates as one Gather over the whole would.
class ChainSearch {
 public:
  // found is made ready for the input (Candidates::Start) by the caller; the chains go into
  // tables. When one Gather goes through the whole input, a small input's chains of pairs may go
  // into the slots of tables.prev (which then hold one for each position), as its pair distances
  // are all found before the search adds a position to the chains: at_once says so.
  ChainSearch(std::span<const std::uint8_t> data, std::size_t dictionary_bytes, Candidates& found,
              ChainTables& tables, bool at_once = false);
  // Appends to found the candidates of the positions from the end of the last Gather up to end,
  // with their pair distances; found.matches_at then ends with an entry for end.
  void Gather(std::size_t end);

 private:
  template <typename Finder>
  void GatherWith(std::size_t end, Finder finder);

  std::span<const std::uint8_t> data_;
  Candidates& found_;
  std::uint32_t* pair_links_;  // for PairDistances, when the whole input is gathered at once
  std::variant<ChainMatchFinder<std::uint32_t>, ChainMatchFinder<std::uint16_t>,
               ChainMatchFinder<std::uint16_t, false>>
      finder_;
  SearchSpacing after_short_;
  unsigned follow_back_;
  std::size_t next_ = 0;           // the first position not gathered yet
  bool ended_ = false;             // found.matches_at ends with the entry of the last Gather
  std::size_t reach_ = 0;          // the furthest end of the matches found so far
  std::size_t search_until_ = 0;   // positions before this are searched whatever the reach
  std::size_t last_searched_ = 0;  // matches are followed back no further than after it
  unsigned before_;                // of the match that set the reach
  // The end of the match that last moved the reach on by more than `before`: the parse lands there
  // and just short of it, so those positions are searched even when later searches have moved the
  // reach on a little.
  std::size_t landing_ = 0;
};

// The candidates of the chain search through the whole input, into found (its tables kept from
// the last input), with tables of its own.
void ChainCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                     Candidates& found);

}  // namespace zemrak::implode_encoder
