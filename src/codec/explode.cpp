// Decoder of the implode format.
//
// The stream is read through a 64-bit bit buffer, least significant bit first, refilled eight
// bytes at a time while the input buffer holds that many. Every code is looked up in one step in a
// table indexed by the next bits of the stream; the tables are built at compile time from the
// code lengths. Output goes into a linear window: the dictionary, then the block being filled;
// when the block is full it is handed out and the window slides down by one block.
#include "codec/explode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace zemrak {
namespace {

namespace fmt = implode_format;

static_assert(std::endian::native == std::endian::little,
              "the bit buffer refill loads the stream as little-endian words");

// One slot of a lookup table: the symbol whose code the indexing bits start with, and the length
// of that code.
struct CodeSlot {
  std::uint8_t symbol;
  std::uint8_t code_bits;
};

// One slot of the length table: the code length, how many raw bits follow, and the base length.
struct LengthSlot {
  std::uint8_t code_bits;
  std::uint8_t extra_bits;
  std::uint16_t base;
};

template <unsigned kIndexBits, std::size_t kSymbols>
constexpr std::array<CodeSlot, (1u << kIndexBits)> BuildCodeTable(
    const std::array<std::uint8_t, kSymbols>& code_bits) {
  const std::array<std::uint16_t, kSymbols> codes = fmt::StreamCodes(code_bits);
  std::array<CodeSlot, (1u << kIndexBits)> table{};
  for (std::size_t symbol = 0; symbol < kSymbols; ++symbol) {
    // Every index whose low bits are the code decodes to the symbol.
    for (unsigned index = codes[symbol]; index < table.size(); index += 1u << code_bits[symbol]) {
      table[index] = {static_cast<std::uint8_t>(symbol), code_bits[symbol]};
    }
  }
  return table;
}

constexpr std::array<LengthSlot, (1u << fmt::kMaxLengthCodeBits)> BuildLengthTable() {
  const auto codes = BuildCodeTable<fmt::kMaxLengthCodeBits>(fmt::kLengthCodeBits);
  std::array<LengthSlot, (1u << fmt::kMaxLengthCodeBits)> table{};
  for (std::size_t index = 0; index < table.size(); ++index) {
    const unsigned symbol = codes[index].symbol;
    table[index] = {codes[index].code_bits, fmt::kLengthExtraBits[symbol],
                    fmt::kLengthBase[symbol]};
  }
  return table;
}

constexpr auto kLiteralTable = BuildCodeTable<fmt::kMaxLiteralCodeBits>(fmt::kLiteralCodeBits);
constexpr auto kDistanceTable = BuildCodeTable<fmt::kMaxDistanceCodeBits>(fmt::kDistanceCodeBits);
constexpr auto kLengthTable = BuildLengthTable();

constexpr std::size_t kHistoryBytes = ExplodeWorkArea::kHistoryBytes;
constexpr std::size_t kBlockEnd = kHistoryBytes + kExplodeBlockBytes;
// Every token takes at most this many bits: flag, length code and extra bits, distance code and
// low bits.
constexpr unsigned kMaxTokenBits =
    1 + fmt::kMaxLengthCodeBits + 8 + fmt::kMaxDistanceCodeBits + fmt::kMaxDictionaryBits;
static_assert(kMaxTokenBits <= 32);

}  // namespace

ExplodeStatus Explode(const ExplodeInput& input, const ExplodeOutput& output,
                      ExplodeWorkArea& work) {
  std::uint8_t* const window = work.window.data();
  std::uint8_t* const in = work.input.data();
  std::size_t in_pos = 0;
  std::size_t in_end = 0;
  bool input_ended = false;
  // Bits not yet consumed, the next one in bit 0. Bits above bit_count are either zero or the
  // stream's next bits, so loading a word over them again changes nothing.
  std::uint64_t bit_buffer = 0;
  unsigned bit_count = 0;

  // Brings the bit buffer to at least 57 bits, or as many as the input has left.
  auto refill = [&]() {
    if (in_end - in_pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, in + in_pos, sizeof word);
      bit_buffer |= word << bit_count;
      const unsigned bytes = (63 - bit_count) >> 3;
      in_pos += bytes;
      bit_count += bytes * 8;
      return;
    }
    while (bit_count <= 56) {
      if (in_pos == in_end) {
        if (input_ended) return;
        const std::size_t delivered = input(std::span<std::uint8_t>(in, work.input.size()));
        if (delivered == 0) {
          input_ended = true;
          return;
        }
        in_pos = 0;
        in_end = std::min(delivered, work.input.size());
      }
      bit_buffer |= std::uint64_t{in[in_pos++]} << bit_count;
      bit_count += 8;
    }
  };
  auto consume = [&](unsigned bits) {
    bit_buffer >>= bits;
    bit_count -= bits;
  };

  std::size_t pos = kHistoryBytes;
  // Where the decoded bytes begin in the window; a distance may not reach before it.
  std::size_t output_begin = kHistoryBytes;
  auto finish = [&](ExplodeStatus status) {
    if (pos > kHistoryBytes) {
      output(std::span<const std::uint8_t>(window + kHistoryBytes, pos - kHistoryBytes));
    }
    return status;
  };

  refill();
  if (bit_count < 16) return ExplodeStatus::TruncatedInput;
  const unsigned literal_coding = bit_buffer & 0xFF;
  const unsigned dictionary_bits = (bit_buffer >> 8) & 0xFF;
  consume(16);
  if (literal_coding > fmt::kAsciiLiterals || dictionary_bits < fmt::kMinDictionaryBits ||
      dictionary_bits > fmt::kMaxDictionaryBits) {
    return ExplodeStatus::BadHeader;
  }
  const bool ascii = literal_coding == fmt::kAsciiLiterals;

  for (;;) {
    if (bit_count < kMaxTokenBits) {
      refill();
      if (bit_count == 0) return finish(ExplodeStatus::TruncatedInput);
    }
    if ((bit_buffer & 1) == 0) {
      if (!ascii) {
        if (bit_count < 9) return finish(ExplodeStatus::TruncatedInput);
        window[pos++] = static_cast<std::uint8_t>(bit_buffer >> 1);
        consume(9);
      } else {
        const CodeSlot slot =
            kLiteralTable[(bit_buffer >> 1) & ((1u << fmt::kMaxLiteralCodeBits) - 1)];
        const unsigned used = 1 + slot.code_bits;
        if (bit_count < used) return finish(ExplodeStatus::TruncatedInput);
        window[pos++] = slot.symbol;
        consume(used);
      }
    } else {
      const LengthSlot slot =
          kLengthTable[(bit_buffer >> 1) & ((1u << fmt::kMaxLengthCodeBits) - 1)];
      const unsigned length_bits = 1 + slot.code_bits + slot.extra_bits;
      if (bit_count < length_bits) return finish(ExplodeStatus::TruncatedInput);
      const unsigned length =
          slot.base + ((bit_buffer >> (1 + slot.code_bits)) & ((1u << slot.extra_bits) - 1));
      consume(length_bits);
      if (length == fmt::kEndLength) return finish(ExplodeStatus::Done);

      const CodeSlot high = kDistanceTable[bit_buffer & ((1u << fmt::kMaxDistanceCodeBits) - 1)];
      const unsigned low_bits =
          length == fmt::kMinMatchBytes ? fmt::kShortMatchLowBits : dictionary_bits;
      const unsigned distance_bits = high.code_bits + low_bits;
      if (bit_count < distance_bits) return finish(ExplodeStatus::TruncatedInput);
      const std::size_t distance = ((std::size_t{high.symbol} << low_bits) |
                                    ((bit_buffer >> high.code_bits) & ((1u << low_bits) - 1))) +
                                   1;
      consume(distance_bits);
      if (distance > pos - output_begin) return finish(ExplodeStatus::BadStream);

      std::uint8_t* dst = window + pos;
      const std::uint8_t* src = dst - distance;
      if (distance >= 8) {
        // Whole words; each reads only bytes before the one it writes. The tail of the window
        // takes the overrun of the last word.
        for (unsigned done = 0; done < length; done += 8) std::memcpy(dst + done, src + done, 8);
      } else {
        // A short distance repeats a pattern of `distance` bytes: a word of it is stored again
        // and again, each time a whole number of patterns further on (runs of one byte and
        // dithered areas of pictures come this way).
        std::uint8_t pattern[8];
        for (unsigned i = 0; i < 8; ++i) pattern[i] = src[i % distance];
        const unsigned step = 8 - 8 % static_cast<unsigned>(distance);
        for (unsigned done = 0; done < length; done += step) std::memcpy(dst + done, pattern, 8);
      }
      pos += length;
    }
    if (pos >= kBlockEnd) {
      output(std::span<const std::uint8_t>(window + kHistoryBytes, kExplodeBlockBytes));
      std::memmove(window, window + kExplodeBlockBytes, pos - kExplodeBlockBytes);
      pos -= kExplodeBlockBytes;
      output_begin = 0;
    }
  }
}

std::vector<std::uint8_t> ExplodeBuffer(std::span<const std::uint8_t> stream,
                                        ExplodeStatus* status) {
  auto work = std::make_unique_for_overwrite<ExplodeWorkArea>();
  std::vector<std::uint8_t> decoded;
  std::size_t read_pos = 0;
  const ExplodeStatus result = Explode(
      [&](std::span<std::uint8_t> buffer) {
        const std::size_t bytes = std::min(buffer.size(), stream.size() - read_pos);
        if (bytes > 0) std::memcpy(buffer.data(), stream.data() + read_pos, bytes);
        read_pos += bytes;
        return bytes;
      },
      [&](std::span<const std::uint8_t> block) {
        decoded.insert(decoded.end(), block.begin(), block.end());
      },
      *work);
  if (status != nullptr) *status = result;
  return decoded;
}

}  // namespace zemrak
