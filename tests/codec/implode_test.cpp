#include "codec/implode.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>

#include "codec/explode.h"
#include "oracle/storm_oracle.h"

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
      {"repeat 1024 back", FarRepeat(1024)},
      {"repeat 2048 back", FarRepeat(2048)},
      {"repeat 4096 back", FarRepeat(4096)},
      {"repeat 4097 back", FarRepeat(4097)},
  };
}

// Our streams decode to the input with our decoder and with the oracle's, and are never larger
// than the oracle's own stream of the same input.
TEST(ImplodeTest, RoundTripsThroughBothDecoders) {
  for (const Sample& sample : Samples()) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(sample.name) + ", " + Describe(mode));
      const Bytes stream = Implode(sample.bytes, mode.literals, mode.dictionary_bytes);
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

TEST(ImplodeTest, RejectsOtherDictionarySizes) {
  const Bytes data = {1, 2, 3};
  for (unsigned dictionary_bytes : {0u, 512u, 1000u, 3072u, 8192u}) {
    SCOPED_TRACE(dictionary_bytes);
    EXPECT_THROW(Implode(data, ImplodeLiterals::Binary, dictionary_bytes), std::invalid_argument);
  }
}

}  // namespace
}  // namespace zemrak
