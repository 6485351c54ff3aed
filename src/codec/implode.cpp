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
// within about nine tenths of a per cent of the smallest. It goes through the input a segment at a
// time (see WalkPath), so that its memory stays the same whatever the input's size, and the
// stream is written as the steps are taken.
#include "codec/implode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "codec/chain_match_finder.h"
#include "codec/exact_parse.h"
#include "codec/fast_parse.h"
#include "codec/implode_candidates.h"
#include "codec/implode_costs.h"
#include "codec/implode_format.h"
#include "codec/tree_match_finder.h"

namespace zemrak {
namespace {

using namespace implode_encoder;
namespace fmt = implode_format;
using Step = ImplodeStep;

// Writes bits, bit 0 first, into room made for all of them beforehand (and 4 bytes more), four
// bytes at a time. The bits not yet written out are handed on from one writer to the next.
class BitWriter {
 public:
  struct Pending {
    std::uint64_t bits = 0;  // fewer than 32 between calls
    unsigned count = 0;
  };
  BitWriter(std::uint8_t* out, Pending pending) : out_(out), pending_(pending) {}

  // Appends the low `bits` bits of value (at most 32).
  void Put(std::uint32_t value, unsigned bits) {
    pending_.bits |= std::uint64_t{value} << pending_.count;
    pending_.count += bits;
    if (pending_.count >= 32) {
      for (unsigned k = 0; k < 4; ++k)
        out_[k] = static_cast<std::uint8_t>(pending_.bits >> (8 * k));
      out_ += 4;
      pending_.bits >>= 32;
      pending_.count -= 32;
    }
  }

  // Writes the bits still pending, the last byte padded with zero bits; returns the end.
  std::uint8_t* Finish() {
    for (; pending_.count > 0; pending_.count -= std::min(pending_.count, 8u)) {
      *out_++ = static_cast<std::uint8_t>(pending_.bits);
      pending_.bits >>= 8;
    }
    return out_;
  }

  std::uint8_t* Out() const { return out_; }
  Pending Left() const { return pending_; }

 private:
  std::uint8_t* out_;
  Pending pending_;
};

// The stream of an input, written a run of steps at a time as the parse finds them.
class StreamWriter {
 public:
  StreamWriter(std::span<const std::uint8_t> data, ImplodeLiterals literals,
               unsigned dictionary_bytes)
      : data_(data),
        ascii_(literals == ImplodeLiterals::Ascii),
        dictionary_bits_(DictionaryBits(dictionary_bytes)) {
    // Room for a stream half the input's size, the most prose takes, and for the batch of steps
    // that ends it: only what is written is touched, and a larger stream grows it by a quarter at
    // a time, which leaves less unused at the end than doubling. A small input (whose prose takes
    // more) gets room for the longest stream it can have, each byte a literal (the cheapest parse
    // takes no more), so that its stream is never copied.
    const unsigned literal_bits = 1 + (ascii_ ? fmt::kMaxLiteralCodeBits : 8);
    const std::size_t most_bytes =
        data.size() <= kWholeRoomBytes ? (data.size() * literal_bits + 7) / 8 : data.size() / 2;
    stream_.reserve(kHeaderBytes + most_bytes + 16 + kBatchBytes);
    stream_.resize(kHeaderBytes);
    stream_[0] = static_cast<std::uint8_t>(ascii_ ? fmt::kAsciiLiterals : fmt::kBinaryLiterals);
    stream_[1] = static_cast<std::uint8_t>(dictionary_bits_);
    written_ = kHeaderBytes;
  }

  // Writes the steps of the path through steps (by position from begin), from begin up to commit
  // and the one that crosses it; returns where they end. Room is made for a few steps at a time,
  // each counted at the most a step takes, which spares a pass of its own that counts their bits.
  std::size_t Write(std::size_t begin, std::size_t commit, const Step* steps) {
    std::size_t at = begin;
    while (at < commit) {
      MakeRoom(pending_.count + kBatchSteps * kMostStepBits);
      BitWriter writer(stream_.data() + written_, pending_);
      for (unsigned batch = 0; batch < kBatchSteps && at < commit; ++batch) {
        // Each step's place depends on the one before, and the parse wrote them last to first:
        // what lies a few pages ahead is fetched early.
        __builtin_prefetch(steps + (std::min(at + 2048, commit) - begin));
        const Step step = steps[at - begin];
        Put(writer, at, step);
        at += step.length;
      }
      written_ = static_cast<std::size_t>(writer.Out() - stream_.data());
      pending_ = writer.Left();
    }
    return at;
  }

  // The end code, and the stream.
  std::vector<std::uint8_t> Finish() {
    // The end code: its flag, length code and extra bits.
    constexpr unsigned kEndBits = 1 + fmt::kLengthCodeBits.back() + fmt::kLengthExtraBits.back();
    MakeRoom(pending_.count + kEndBits);
    BitWriter writer(stream_.data() + written_, pending_);
    writer.Put(kLengthWords[fmt::kEndLength], kEndBits);
    stream_.resize(static_cast<std::size_t>(writer.Finish() - stream_.data()));
    return std::move(stream_);
  }

 private:
  static constexpr std::size_t kHeaderBytes = 2;
  // Inputs up to this size get room for the longest stream they can have.
  static constexpr std::size_t kWholeRoomBytes = std::size_t{16} << 10;
  // The steps Write makes room for at once, and the most bits a step takes (a match's flag, length
  // code, extra bits, distance code and raw low bits; a literal takes fewer).
  static constexpr unsigned kBatchSteps = 16;
  static constexpr unsigned kMostStepBits = 1 + fmt::kMaxLengthCodeBits +
                                            fmt::kLengthExtraBits.back() +
                                            fmt::kMaxDistanceCodeBits + fmt::kMaxDictionaryBits;
  static_assert(kMostStepBits >= 1 + fmt::kMaxLiteralCodeBits);
  // Room for one batch: a stream of no more than the size reserved for it is not grown.
  static constexpr std::size_t kBatchBytes = (kBatchSteps * kMostStepBits + 31) / 8 + 4;

  // Writes one step of the data at at.
  void Put(BitWriter& writer, std::size_t at, const Step& step) const {
    if (step.length == 1) {
      const std::uint8_t value = data_[at];
      if (ascii_) {
        writer.Put(kLiteralCodes[value] << 1, 1 + fmt::kLiteralCodeBits[value]);
      } else {
        writer.Put(static_cast<std::uint32_t>(value) << 1, 9);
      }
    } else {
      // A match is at most 30 bits: one word.
      const unsigned low_bits = LowBits(step);
      const unsigned offset = step.distance - 1u;
      const unsigned high = offset >> low_bits;
      const std::uint32_t distance_word =
          kDistanceCodes[high] |
          ((offset & ((1u << low_bits) - 1)) << fmt::kDistanceCodeBits[high]);
      writer.Put(kLengthWords[step.length] | (distance_word << kLengthCosts[step.length]),
                 kLengthCosts[step.length] + fmt::kDistanceCodeBits[high] + low_bits);
    }
  }

  unsigned LowBits(const Step& step) const {
    return step.length == fmt::kMinMatchBytes ? fmt::kShortMatchLowBits : dictionary_bits_;
  }

  // Room after what is written for the bits (the pending ones included), and the 4 bytes more that
  // BitWriter needs. The stream is made longer a few kilobytes at a time (and cut to its end at
  // the end).
  void MakeRoom(std::size_t bits) {
    const std::size_t needed = written_ + (bits + 7) / 8 + 4;
    if (needed <= stream_.size()) return;
    if (needed > stream_.capacity()) {
      stream_.reserve(std::max(needed, stream_.capacity() + stream_.capacity() / 4));
    }
    constexpr std::size_t kGrowBytes = 4096;
    stream_.resize(std::min(stream_.capacity(), std::max(needed, stream_.size() + kGrowBytes)));
  }

  std::span<const std::uint8_t> data_;
  bool ascii_;
  unsigned dictionary_bits_;
  std::vector<std::uint8_t> stream_;
  std::size_t written_ = 0;  // the bytes of stream_ written out
  BitWriter::Pending pending_;
};

// The arrays of one parse, up to some 15 bytes for each byte of the segment parsed (the whole input
// for the exact parse). They are kept from one call to the next (see HeldBuffers): fresh ones cost
// about a third of a picture's encoding time in page faults. Those of an input larger than
// kKeptInputBytes (only the exact parse makes them that large) are let go after the call.
struct ParseBuffers {
  Candidates found;
  ParseArray<std::uint32_t> cost;
  ParseArray<Step> steps;
  ChainTables chains;
};
constexpr std::size_t kKeptInputBytes = std::size_t{1} << 20;

// The buffers a call works in: the process's one kept set when no other call holds it (made by
// the first call, given back at the end of each), else the calling thread's own. A thread's
// object with a destructor has it registered at the thread's first use of it, and the first such
// registration of a process costs its call the C library's set-up of it (a few microseconds, much
// of a small input's first call): the process's set needs none, and lives until the process ends.
// Only a thread that calls while another call holds that set makes a set of its own.
constinit std::atomic<ParseBuffers*> spare_buffers{nullptr};
constinit std::atomic<bool> spare_buffers_made{false};
constinit thread_local ParseBuffers thread_buffers;

class HeldBuffers {
 public:
  HeldBuffers() : held_(spare_buffers.exchange(nullptr, std::memory_order_acquire)) {
    if (held_ == nullptr) [[unlikely]] held_ = Make(spare_);
  }
  ~HeldBuffers() {
    if (spare_) spare_buffers.store(held_, std::memory_order_release);
  }
  HeldBuffers(const HeldBuffers&) = delete;
  HeldBuffers& operator=(const HeldBuffers&) = delete;

  ParseBuffers& operator*() const { return *held_; }

 private:
  // The process's set when it is not made yet, else the thread's own (spare tells which).
  [[gnu::noinline, gnu::cold]] static ParseBuffers* Make(bool& spare) {
    spare = !spare_buffers_made.exchange(true, std::memory_order_relaxed);
    return spare ? new ParseBuffers : &thread_buffers;
  }

  ParseBuffers* held_;
  bool spare_ = true;  // held_ is the process's set (which goes back to spare_buffers)
};

// The fast parse goes through a large input a segment at a time, which keeps its arrays the size
// of a segment whatever the input's (about a megabyte, which stays in the nearer caches and costs
// few page faults in a fresh process): each segment is parsed on for kLookaheadBytes more, and its
// steps are taken up to its end (the last one may run on past it); the next segment starts where
// they end. The lookahead is many times the longest match, so that the costs it guesses at its end
// (none at all) hardly ever change a step taken.
constexpr std::size_t kSegmentBytes = std::size_t{64} << 10;
constexpr std::size_t kLookaheadBytes = std::size_t{8} << 10;
// A rest of the input up to this much longer than a segment is parsed as one, rather than as a
// segment and a short one.
constexpr std::size_t kLastSegmentSlackBytes = std::size_t{16} << 10;

// Goes along the cheapest path found, from the first byte to the last, a stretch at a time:
// take(begin, commit, steps) takes the steps of the path from begin up to commit and the one that
// crosses it (steps holds the first step from each position, by position from begin), and returns
// where they end.
template <typename Take>
void WalkPath(std::span<const std::uint8_t> data, ImplodeLiterals literals,
              unsigned dictionary_bytes, ImplodeEffort effort, Take&& take) {
  const unsigned dictionary_bits = DictionaryBits(dictionary_bytes);
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("implode input is larger than 2 GB");  // positions are 32-bit
  }
  const bool ascii = literals == ImplodeLiterals::Ascii;
  const std::size_t size = data.size();
  const HeldBuffers held;
  ParseBuffers& buffers = *held;
  if (effort == ImplodeEffort::Exact) {
    buffers.found = TreeCandidates(data, dictionary_bytes, kExactLimits);
    ExactParse(data, ascii, dictionary_bits, buffers.found, buffers.cost, buffers.steps);
    take(0, size, buffers.steps.data());
    if (size > kKeptInputBytes) buffers = ParseBuffers{};
    return;
  }
  buffers.found.Start(size);
  const bool one_segment = size <= kSegmentBytes + kLastSegmentSlackBytes;
  // Room for the parse's costs after the chains' links (see below).
  if (one_segment) buffers.chains.prev.reserve(size + 1 + fmt::kMaxMatchBytes);
  ChainSearch search(data, dictionary_bytes, buffers.found, buffers.chains, one_segment);
  std::size_t begin = 0;
  while (begin < size) {
    const bool last = size - begin <= kSegmentBytes + kLastSegmentSlackBytes;
    const std::size_t end = last ? size : begin + kSegmentBytes + kLookaheadBytes;
    search.Gather(end);
    // An input parsed as one segment needs its chains no more once its candidates are gathered:
    // the parse's costs go into the memory of their links, which the search has just brought in,
    // and a small input touches a third fewer pages.
    ParseArray<std::uint32_t>& cost = one_segment ? buffers.chains.prev : buffers.cost;
    FastParse(data, ascii, dictionary_bits, buffers.found, begin, end, cost, buffers.steps);
    begin = take(begin, last ? size : begin + kSegmentBytes, buffers.steps.data());
    if (!last) buffers.found.DropBefore(begin);
  }
}

}  // namespace

std::vector<ImplodeStep> ImplodeParse(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                      unsigned dictionary_bytes, ImplodeEffort effort) {
  std::vector<Step> path;
  WalkPath(data, literals, dictionary_bytes, effort,
           [&](std::size_t begin, std::size_t commit, const Step* steps) {
             std::size_t pos = begin;
             for (; pos < commit; pos += steps[pos - begin].length) {
               path.push_back(steps[pos - begin]);
             }
             return pos;
           });
  return path;
}

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                  unsigned dictionary_bytes, ImplodeEffort effort) {
  StreamWriter writer(data, literals, dictionary_bytes);
  WalkPath(data, literals, dictionary_bytes, effort,
           [&](std::size_t begin, std::size_t commit, const Step* steps) {
             return writer.Write(begin, commit, steps);
           });
  return writer.Finish();
}

}  // namespace zemrak
