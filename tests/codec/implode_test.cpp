#include "codec/implode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "codec/explode.h"
#include "oracle/storm_oracle.h"
#include "step_bits.h"

namespace zemrak {
namespace {

using Bytes = std::vector<std::uint8_t>;

using Mode = oracle::ImplodeMode;
constexpr const auto& kModes = oracle::kImplodeModes;

using oracle::Describe;

Bytes AllByteValues() {
  Bytes bytes(256 * 3);
  std::iota(bytes.begin(), bytes.begin() + 256, 0);
  std::iota(bytes.begin() + 256, bytes.begin() + 512, 0);  // one 256-byte match back 256
  std::iota(bytes.rbegin(), bytes.rbegin() + 256, 0);
  return bytes;
}

// A pattern repeating every period bytes: matches overlap their own output.
Bytes Periodic(std::size_t bytes, std::size_t period) {
  Bytes out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>('a' + i % period);
  return out;
}

// Matches whose only copies lie exactly at, or just beyond, the largest distance.
Bytes FarRepeat(std::size_t distance) {
  Bytes block = oracle::SampleRandomBytes(distance, 9);
  Bytes out = block;
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Random bytes whose last three bytes, and only those, repeat three bytes from early on.
Bytes EndsOnThreeSeenBefore() {
  Bytes out = oracle::SampleRandomBytes(300, 13);
  out.insert(out.end(), out.begin() + 40, out.begin() + 43);
  return out;
}

// A picture mostly of one colour: bands of small shapes on a blank ground, so that most of it is
// runs of the longest match.
Bytes MostlyBlank(unsigned width, unsigned height) {
  Bytes out(std::size_t{width} * height, 0);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      if ((y / 16) % 3 == 1 && x % 97 < 13) {
        out[std::size_t{y} * width + x] = static_cast<std::uint8_t>(1 + (x + y) % 5);
      }
    }
  }
  return out;
}

// Rows of a picture made of stretches that repeat one byte or a pattern of two or four (as
// dithering does), of every length from a few bytes to longer than the longest match, half the
// rows a copy of the row above: stretches of one pattern meet in the hash chains everywhere.
Bytes DitheredRows(std::size_t width, std::size_t rows) {
  std::mt19937 random(7);
  Bytes out;
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0 && random() % 2 == 0) {
      out.insert(out.end(), out.end() - static_cast<std::ptrdiff_t>(width), out.end());
      continue;
    }
    for (std::size_t x = 0; x < width;) {
      const std::size_t period = std::size_t{1} << (random() % 3);
      const std::size_t length = std::min<std::size_t>(3 + random() % 700, width - x);
      std::uint8_t pattern[4];
      for (std::uint8_t& value : pattern) value = static_cast<std::uint8_t>(random() % 6);
      for (std::size_t i = 0; i < length; ++i) out.push_back(pattern[i % period]);
      x += length;
    }
  }
  return out;
}

struct Sample {
  const char* name;
  Bytes bytes;
};

std::vector<Sample> Samples() {
  return {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x0D, 0x0A}},
      {"every byte value", AllByteValues()},
      {"odd length text", oracle::SampleCp866Text(1001)},
      {"4095 bytes", oracle::SampleCp866Text(4095, 2)},
      {"4096 bytes", oracle::SampleCp866Text(4096, 3)},
      {"4097 bytes", oracle::SampleCp866Text(4097, 4)},
      {"CP866 text", oracle::SampleCp866Text(60'000, 5)},
      {"indexed picture", oracle::SampleIndexedPicture(200, 150)},
      {"random bytes", oracle::SampleRandomBytes(20'000)},
      {"one byte repeated", Bytes(5000, 0xDB)},
      {"period 3", Periodic(3000, 3)},
      {"period 7", Periodic(3000, 7)},
      {"period 2", Periodic(3000, 2)},
      {"period 4", Periodic(3001, 4)},
      {"dithered rows", DitheredRows(640, 40)},
      {"repeat 1024 back", FarRepeat(1024)},
      {"repeat 2048 back", FarRepeat(2048)},
      {"repeat 4096 back", FarRepeat(4096)},
      {"repeat 4097 back", FarRepeat(4097)},
      {"ends on three bytes seen before", EndsOnThreeSeenBefore()},
  };
}

// Our streams, fast and exact, decode to the input with our decoder and with the oracle's, and are
// never larger than the oracle's own stream of the same input.
TEST(ImplodeTest, RoundTripsThroughBothDecoders) {
  for (const Sample& sample : Samples()) {
    for (const Mode& mode : kModes) {
      for (ImplodeEffort effort : {ImplodeEffort::Fast, ImplodeEffort::Exact}) {
        SCOPED_TRACE(std::string(sample.name) + ", " + Describe(mode) +
                     (effort == ImplodeEffort::Exact ? ", exact" : ", fast"));
        const Bytes stream = Implode(sample.bytes, mode.literals, mode.dictionary_bytes, effort);
        ExplodeStatus status;
        EXPECT_EQ(ExplodeBuffer(stream, &status), sample.bytes);
        EXPECT_EQ(status, ExplodeStatus::Done);
        if (stream.size() > oracle::kOracleMinStreamBytes) {
          const oracle::OracleExplodeResult peer = oracle::OracleExplode(stream);
          EXPECT_EQ(peer.error, 0u);
          EXPECT_EQ(peer.bytes, sample.bytes);
        }
        EXPECT_LE(stream.size(),
                  oracle::OracleImplode(sample.bytes, mode.literals, mode.dictionary_bytes).size());
      }
    }
  }
}

// An input of many segments (prose, pictures and random bytes, several megabytes in all) is
// parsed a segment at a time: its stream decodes back through both decoders and stays smaller
// than the oracle's.
TEST(ImplodeTest, LargeInputsRoundTrip) {
  Bytes data;
  for (std::uint32_t part = 0; data.size() < (std::size_t{3} << 20); ++part) {
    const Bytes piece = part % 3 == 0   ? oracle::SampleCp866Text(300'000, part)
                        : part % 3 == 1 ? oracle::SampleIndexedPicture(640, 400, part)
                                        : oracle::SampleRandomBytes(70'000, part);
    data.insert(data.end(), piece.begin(), piece.end());
  }
  for (const Mode& mode : {kModes[2], kModes[3]}) {
    SCOPED_TRACE(Describe(mode));
    const Bytes stream = Implode(data, mode.literals, mode.dictionary_bytes);
    EXPECT_EQ(ExplodeBuffer(stream), data);
    EXPECT_EQ(oracle::OracleExplode(stream).bytes, data);
    EXPECT_LT(stream.size(),
              oracle::OracleImplode(data, mode.literals, mode.dictionary_bytes).size());
    std::size_t covered = 0;
    for (const ImplodeStep& step : ImplodeParse(data, mode.literals, mode.dictionary_bytes)) {
      covered += step.length;
    }
    EXPECT_EQ(covered, data.size());
  }
}

using test_support::FewestBits;
using test_support::StepBits;

// Small inputs of the kinds the issue holds, and some that are hard for a match search.
std::vector<Sample> SmallSamples() {
  std::mt19937 random(7);
  Bytes few_letters(300);
  for (std::uint8_t& byte : few_letters) byte = static_cast<std::uint8_t>('a' + random() % 3);
  Bytes runs;
  for (unsigned run = 0; runs.size() < 300; ++run)
    runs.insert(runs.end(), 1 + run * 7 % 23, run % 4);
  const Bytes picture = oracle::SampleIndexedPicture(40, 30, 3);
  const Bytes all_values = AllByteValues();
  Bytes long_run(530, 0x20);
  long_run[0] = 1;
  long_run.push_back(2);
  return {
      {"CP866 text", oracle::SampleCp866Text(300, 11)},
      {"three letters", few_letters},
      {"runs", runs},
      {"picture rows", Bytes(picture.end() - 320, picture.end())},
      {"period 5", Periodic(250, 5)},
      {"every byte value", Bytes(all_values.begin(), all_values.begin() + 300)},
      {"a run longer than the longest match", long_run},
  };
}

// The exact parse is a cheapest parse: no parse of the input takes fewer bits, whatever its
// matches. Its steps rebuild the input, and the stream holds exactly its bits.
TEST(ImplodeTest, ExactParseTakesTheFewestBits) {
  for (const Sample& sample : SmallSamples()) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(sample.name) + ", " + Describe(mode));
      const Bytes& data = sample.bytes;
      const auto parse =
          ImplodeParse(data, mode.literals, mode.dictionary_bytes, ImplodeEffort::Exact);
      std::uint64_t bits = 0;
      Bytes rebuilt;
      for (const ImplodeStep& step : parse) {
        ASSERT_GE(step.length, 1);
        if (step.length == 1) {
          ASSERT_LT(rebuilt.size(), data.size());
          rebuilt.push_back(data[rebuilt.size()]);
        } else {
          ASSERT_GE(step.distance, 1);
          ASSERT_LE(step.distance, rebuilt.size());
          ASSERT_LE(step.distance, mode.dictionary_bytes);
          for (unsigned i = 0; i < step.length; ++i) {
            rebuilt.push_back(rebuilt[rebuilt.size() - step.distance]);
          }
        }
        bits += StepBits(step, data[rebuilt.size() - step.length], mode);
      }
      EXPECT_EQ(rebuilt, data);
      const std::uint64_t fewest = FewestBits(data, mode);
      EXPECT_EQ(bits, fewest);
      constexpr unsigned kHeaderBits = 16;
      constexpr unsigned kEndCodeBits = 16;  // flag, 7-bit length code, 8 extra bits
      EXPECT_EQ(Implode(data, mode.literals, mode.dictionary_bytes, ImplodeEffort::Exact).size(),
                (kHeaderBits + fewest + kEndCodeBits + 7) / 8);
      const Bytes fast = Implode(data, mode.literals, mode.dictionary_bytes, ImplodeEffort::Fast);
      EXPECT_GE(fast.size(), (kHeaderBits + fewest + kEndCodeBits + 7) / 8);
      EXPECT_EQ(ExplodeBuffer(fast), data);
    }
  }
}

// The fast parse stays near the exact one where matches are long and where they are many: a parse
// that loses the thread of a long run pays for it in literals many times over. (On the sample
// issue it stays within 1 %, which the benchmark prints; the bound here is looser, as small inputs
// vary more.)
TEST(ImplodeTest, FastParseStaysNearTheExactOne) {
  const Sample inputs[] = {
      {"one byte repeated", Bytes(20'000, 0)},
      {"mostly blank picture", MostlyBlank(640, 60)},
      {"indexed picture", oracle::SampleIndexedPicture(200, 150)},
      {"CP866 text", oracle::SampleCp866Text(30'000, 5)},
      {"repeat 2048 back", FarRepeat(2048)},
  };
  for (const Sample& input : inputs) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(input.name) + ", " + Describe(mode));
      const std::size_t fast = Implode(input.bytes, mode.literals, mode.dictionary_bytes).size();
      const std::size_t exact =
          Implode(input.bytes, mode.literals, mode.dictionary_bytes, ImplodeEffort::Exact).size();
      EXPECT_LE(fast * 100, exact * 102);
    }
  }
}

// A match may reach back the whole dictionary size, no further: random bytes repeated from
// exactly that far back shrink to about half, from one byte further they do not shrink at all.
TEST(ImplodeTest, MatchesReachTheWholeDictionary) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(Describe(mode));
    const Bytes within = FarRepeat(mode.dictionary_bytes);
    const Bytes beyond = FarRepeat(mode.dictionary_bytes + 1);
    const std::size_t within_bytes = Implode(within, mode.literals, mode.dictionary_bytes).size();
    const std::size_t beyond_bytes = Implode(beyond, mode.literals, mode.dictionary_bytes).size();
    EXPECT_LT(within_bytes * 10, beyond_bytes * 6);
  }
}

// Calls on several threads at once, each working in buffers no other call is using at the time,
// give the streams of calls one at a time, whatever the order of the inputs of each thread.
TEST(ImplodeTest, CallsOnThreadsAtOnceEncodeAsOneAtATime) {
  const std::vector<Bytes> inputs = {
      oracle::SampleCp866Text(800, 41),     oracle::SampleIndexedPicture(100, 74, 42),
      oracle::SampleRandomBytes(9000, 43), oracle::SampleCp866Text(100'000, 44),
      oracle::SampleCp866Text(3000, 45),
  };
  std::vector<Bytes> expected;
  for (const Bytes& input : inputs) {
    expected.push_back(Implode(input, ImplodeLiterals::Ascii, 4096));
  }
  constexpr unsigned kThreads = 4;
  constexpr unsigned kRounds = 3;
  std::vector<std::vector<Bytes>> got(kThreads);
  std::vector<std::thread> threads;
  for (unsigned thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (unsigned call = 0; call < kRounds * inputs.size(); ++call) {
        const Bytes& input = inputs[(call + thread) % inputs.size()];
        got[thread].push_back(Implode(input, ImplodeLiterals::Ascii, 4096));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (unsigned thread = 0; thread < kThreads; ++thread) {
    for (unsigned call = 0; call < got[thread].size(); ++call) {
      EXPECT_EQ(got[thread][call], expected[(call + thread) % inputs.size()])
          << "thread " << thread << ", call " << call;
    }
  }
}

TEST(ImplodeTest, RejectsOtherDictionarySizes) {
  const Bytes data = {1, 2, 3};
  for (unsigned dictionary_bytes : {0u, 512u, 1000u, 3072u, 8192u}) {
    SCOPED_TRACE(dictionary_bytes);
    EXPECT_THROW(Implode(data, ImplodeLiterals::Binary, dictionary_bytes), std::invalid_argument);
  }
}

}  // namespace
}  // namespace zemrak
