// Encoder of the implode format.
//
// Since every code of the format is fixed, the exact bit cost of each literal and each match is
// known before encoding. The encoder therefore finds, for every input position, the nearest match
// of each length (hash chains for lengths of 3 and more, a last-seen table for pairs), and then
// picks the cheapest path from the start of the input to its end with a forward dynamic program
// over positions. For each length the nearest match is the cheapest one, because distance codes
// never get shorter as the distance grows, so the path is the cheapest among all parses that use
// the matches found.
#include "codec/implode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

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

// Match search effort: how many chain links to follow at most, and the match length from which
// the encoder takes a match without weighing the positions it covers. Only matches of the longest
// length are taken outright: in long runs that saves weighing hundreds of lengths at each of
// hundreds of positions, while taking shorter ones outright already costs 0.5 to 2 per cent on
// pictures.
constexpr unsigned kMaxChainLinks = 192;
constexpr unsigned kTakeMatchBytes = fmt::kMaxMatchBytes;

constexpr unsigned kHashBits = 16;
constexpr std::size_t kChainSlots = 2 * fmt::kMaxDictionaryBytes;  // a power of two
constexpr std::int32_t kNoPosition = -1;

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Appends the low `bits` bits of value (at most 32), bit 0 first.
  void Put(std::uint32_t value, unsigned bits) {
    pending_ |= std::uint64_t{value} << pending_bits_;
    pending_bits_ += bits;
    while (pending_bits_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ >>= 8;
      pending_bits_ -= 8;
    }
  }

  // Pads the last byte with zero bits.
  void Finish() {
    if (pending_bits_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
    pending_ = 0;
    pending_bits_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t pending_ = 0;
  unsigned pending_bits_ = 0;
};

// How the cheapest parse found so far reaches a position: a literal (length 1) or a match.
struct Step {
  std::uint16_t length;
  std::uint16_t distance;
};

unsigned DictionaryBits(unsigned dictionary_bytes) {
  for (unsigned bits = fmt::kMinDictionaryBits; bits <= fmt::kMaxDictionaryBits; ++bits) {
    if (dictionary_bytes == 64u << bits) return bits;
  }
  throw std::invalid_argument("implode dictionary size must be 1024, 2048 or 4096 bytes");
}

std::uint32_t Hash3(const std::uint8_t* bytes) {
  const std::uint32_t key = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
  return (key * 2654435761u) >> (32 - kHashBits);
}

// Number of equal leading bytes of a and b, at most max_bytes.
unsigned CommonBytes(const std::uint8_t* a, const std::uint8_t* b, unsigned max_bytes) {
  unsigned count = 0;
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

// The cheapest parse of data: for each position, the step by which it is reached.
std::vector<Step> Parse(std::span<const std::uint8_t> data, bool ascii, unsigned dictionary_bits) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  const std::size_t dictionary_bytes = std::size_t{64} << dictionary_bits;

  std::array<std::uint8_t, 256> literal_costs;
  for (unsigned value = 0; value < 256; ++value) {
    literal_costs[value] =
        static_cast<std::uint8_t>(1 + (ascii ? fmt::kLiteralCodeBits[value] : 8));
  }
  // Distance cost by the distance's high bits symbol, for long matches and for pairs.
  auto distance_cost = [&](std::size_t distance, unsigned low_bits) {
    return fmt::kDistanceCodeBits[(distance - 1) >> low_bits] + low_bits;
  };

  constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> cost(size + 1, kUnreached);
  std::vector<Step> steps(size + 1, Step{0, 0});
  cost[0] = 0;

  std::vector<std::int32_t> head(std::size_t{1} << kHashBits, kNoPosition);
  std::vector<std::int32_t> chain(kChainSlots, kNoPosition);
  std::vector<std::int32_t> last_pair(1u << 16, kNoPosition);

  // Runs of one byte value: run_bytes[i] counts the equal bytes from i on (capped past the longest
  // match), run_begin[i] is where the run that holds i begins. A candidate inside a run longer
  // than the one at the current position matches exactly that run's remainder, as does every
  // other position of its run, so the chain walk skips to the run's start; in pictures this lets
  // it reach the matches a row or more back instead of spending its links in one flat area.
  std::vector<std::uint16_t> run_bytes(size);
  for (std::size_t i = size; i-- > 0;) {
    const bool continues = i + 1 < size && bytes[i + 1] == bytes[i];
    run_bytes[i] = static_cast<std::uint16_t>(
        continues ? std::min<unsigned>(run_bytes[i + 1] + 1u, fmt::kMaxMatchBytes + 1) : 1);
  }
  std::vector<std::int32_t> run_begin(size);
  for (std::size_t i = 0; i < size; ++i) {
    run_begin[i] =
        i > 0 && bytes[i - 1] == bytes[i] ? run_begin[i - 1] : static_cast<std::int32_t>(i);
  }

  auto relax = [&](std::size_t from, unsigned length, std::size_t distance, std::uint32_t bits) {
    const std::uint32_t total = cost[from] + bits;
    if (total < cost[from + length]) {
      cost[from + length] = total;
      steps[from + length] = {static_cast<std::uint16_t>(length),
                              static_cast<std::uint16_t>(distance)};
    }
  };

  std::size_t covered_until = 0;  // positions before this lie inside a match taken outright
  for (std::size_t pos = 0; pos < size; ++pos) {
    const unsigned max_length =
        static_cast<unsigned>(std::min<std::size_t>(fmt::kMaxMatchBytes, size - pos));
    const bool weigh = pos >= covered_until;
    if (weigh) {
      relax(pos, 1, 0, literal_costs[bytes[pos]]);
    }
    if (max_length >= 2) {
      const unsigned pair = bytes[pos] | (bytes[pos + 1] << 8);
      if (weigh) {
        const std::int32_t candidate = last_pair[pair];
        if (candidate != kNoPosition) {
          const std::size_t distance = pos - static_cast<std::size_t>(candidate);
          if (distance <= (std::size_t{64} << fmt::kShortMatchLowBits)) {
            relax(pos, 2, distance,
                  kLengthCosts[2] + distance_cost(distance, fmt::kShortMatchLowBits));
          }
        }
      }
      last_pair[pair] = static_cast<std::int32_t>(pos);
    }
    if (max_length >= 3) {
      const std::uint32_t hash = Hash3(bytes + pos);
      if (weigh) {
        unsigned best = 2;
        unsigned links = kMaxChainLinks;
        for (std::int32_t candidate = head[hash]; candidate != kNoPosition && links > 0;
             candidate = chain[static_cast<std::size_t>(candidate) & (kChainSlots - 1)], --links) {
          const std::size_t distance = pos - static_cast<std::size_t>(candidate);
          if (distance > dictionary_bytes) break;
          const unsigned run_here = run_bytes[pos];
          if (run_here >= 3 && best >= run_here && run_bytes[candidate] > run_here) {
            candidate = run_begin[candidate];  // the walk goes on from the link before the run
            if (pos - static_cast<std::size_t>(candidate) > dictionary_bytes) break;
            continue;
          }
          const std::uint8_t* match = bytes + candidate;
          if (match[best] != bytes[pos + best]) continue;
          const unsigned length = CommonBytes(match, bytes + pos, max_length);
          if (length <= best) continue;
          const std::uint32_t base = distance_cost(distance, dictionary_bits);
          for (unsigned each = best + 1; each <= length; ++each) {
            relax(pos, each, distance, base + kLengthCosts[each]);
          }
          best = length;
          if (best == max_length) break;
        }
        if (best >= kTakeMatchBytes) covered_until = pos + best;
      }
      chain[pos & (kChainSlots - 1)] = head[hash];
      head[hash] = static_cast<std::int32_t>(pos);
    }
  }
  return steps;
}

}  // namespace

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                  unsigned dictionary_bytes) {
  const unsigned dictionary_bits = DictionaryBits(dictionary_bytes);
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("implode input is larger than 2 GB");  // positions are 32-bit
  }
  const bool ascii = literals == ImplodeLiterals::Ascii;
  const std::vector<Step> steps = Parse(data, ascii, dictionary_bits);

  // Walk the cheapest path back from the end, then write it forwards.
  std::vector<Step> path;
  for (std::size_t pos = data.size(); pos > 0; pos -= steps[pos].length) path.push_back(steps[pos]);
  std::reverse(path.begin(), path.end());

  std::vector<std::uint8_t> stream;
  stream.reserve(data.size() / 2 + 16);
  stream.push_back(static_cast<std::uint8_t>(ascii ? fmt::kAsciiLiterals : fmt::kBinaryLiterals));
  stream.push_back(static_cast<std::uint8_t>(dictionary_bits));
  BitWriter writer(stream);
  auto put_length = [&](unsigned length) {
    const unsigned symbol = kLengthSymbols[length];
    writer.Put(1, 1);
    writer.Put(kLengthCodes[symbol], fmt::kLengthCodeBits[symbol]);
    writer.Put(length - fmt::kLengthBase[symbol], fmt::kLengthExtraBits[symbol]);
  };
  std::size_t pos = 0;
  for (const Step& step : path) {
    if (step.length == 1) {
      const std::uint8_t value = data[pos];
      if (ascii) {
        writer.Put(0, 1);
        writer.Put(kLiteralCodes[value], fmt::kLiteralCodeBits[value]);
      } else {
        writer.Put(static_cast<std::uint32_t>(value) << 1, 9);
      }
    } else {
      put_length(step.length);
      const unsigned low_bits =
          step.length == fmt::kMinMatchBytes ? fmt::kShortMatchLowBits : dictionary_bits;
      const unsigned offset = step.distance - 1u;
      const unsigned high = offset >> low_bits;
      writer.Put(kDistanceCodes[high], fmt::kDistanceCodeBits[high]);
      writer.Put(offset & ((1u << low_bits) - 1), low_bits);
    }
    pos += step.length;
  }
  put_length(fmt::kEndLength);
  writer.Finish();
  return stream;
}

}  // namespace zemrak
