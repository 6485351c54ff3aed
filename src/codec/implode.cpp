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
#include <cstdint>
#include <limits>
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
    ExactParse(data, ascii, dictionary_bits, buffers.found, buffers.cost, buffers.steps);
  } else {
    ChainCandidates(data, dictionary_bytes, buffers.found);
    FastParse(data, ascii, dictionary_bits, buffers.found, buffers.cost, buffers.steps);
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

