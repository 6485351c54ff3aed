/*
 * Checks the decoder of imploded streams first in process and then through a command-line tool.
 * Streams come from an oracle encoder, from bit fields packed by hand, and from cutting or
 * damaging good streams. Apart from the first round trip, the in-process tests feed the decoder
 * through one helper, which hands over input in pieces of a chosen size and keeps both the output
 * and the size of each block, so that output made before a failure can be checked as well as the
 * status. The tool tests send bytes through a child process and look at its exit code, output and
 * error text.
 */
#include "codec/explode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codec/implode.h"
#include "oracle/storm_oracle.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using Bytes = std::vector<std::uint8_t>;
using oracle::OracleImplode;

using Mode = oracle::ImplodeMode;
// Tests below pick modes 0, 2, 3 and 5 by index, so the list needs at least six entries, and
// reordering it changes what those tests cover.
constexpr const auto& kModes = oracle::kImplodeModes;

using oracle::Describe;

struct Sample {
  const char* name;
  Bytes bytes;
};

// The sizes 4095, 4096 and 4097 stand on either side of one full output block, and the empty
// sample checks that a stream with no data still ends with Done.
std::vector<Sample> Samples() {
  return {
      {"empty", {}},
      {"one byte", {0xE0}},
      {"odd length text", oracle::SampleCp866Text(777)},
      {"4095 bytes", oracle::SampleCp866Text(4095, 2)},
      {"4096 bytes", oracle::SampleCp866Text(4096, 3)},
      {"4097 bytes", oracle::SampleCp866Text(4097, 4)},
      {"long CP866 text", oracle::SampleCp866Text(300'000, 5)},
      {"indexed picture", oracle::SampleIndexedPicture(320, 200)},
      {"random bytes", oracle::SampleRandomBytes(50'000)},
      {"one byte repeated", Bytes(20'000, 0x20)},
  };
}

// Decodes with input delivered delivery_bytes at a time, recording the output block sizes.
struct Decoded {
  ExplodeStatus status;
  Bytes bytes;
  std::vector<std::size_t> block_sizes;
};
// The reader hands over the smallest of the buffer's room, delivery_bytes and what is left, and a
// count of 0 is the only sign that the input has ended. So delivery_bytes must be at least 1: a
// 10-byte stream delivered by 7 arrives as 7, 3, then 0, given a buffer with room for 7.
Decoded Decode(const Bytes& stream, std::size_t delivery_bytes = SIZE_MAX) {
  auto work = std::make_unique<ExplodeWorkArea>();
  Decoded decoded;
  std::size_t read_pos = 0;
  decoded.status = Explode(
      [&](std::span<std::uint8_t> buffer) {
        const std::size_t count =
            std::min({buffer.size(), delivery_bytes, stream.size() - read_pos});
        std::copy_n(stream.begin() + read_pos, count, buffer.begin());
        read_pos += count;
        return count;
      },
      [&](std::span<const std::uint8_t> block) {
        decoded.block_sizes.push_back(block.size());
        decoded.bytes.insert(decoded.bytes.end(), block.begin(), block.end());
      },
      *work);
  return decoded;
}

TEST(ExplodeTest, DecodesOracleStreamsInEveryMode) {
  for (const Sample& sample : Samples()) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(sample.name) + ", " + Describe(mode));
      const Bytes stream = OracleImplode(sample.bytes, mode.literals, mode.dictionary_bytes);
      // The status needs its own check, since ExplodeBuffer also returns the bytes decoded before
      // a stream broke off.
      ExplodeStatus status;
      EXPECT_EQ(ExplodeBuffer(stream, &status), sample.bytes);
      EXPECT_EQ(status, ExplodeStatus::Done);
    }
  }
}

TEST(ExplodeTest, FullBlocksFromAnyInputDelivery) {
  const Sample samples[] = {
      {"4096 bytes", oracle::SampleCp866Text(4096)},
      {"4097 bytes", oracle::SampleRandomBytes(4097)},
      {"three blocks exactly", oracle::SampleCp866Text(3 * 4096)},
      // Long matches that cross block ends.
      {"picture", oracle::SampleIndexedPicture(160, 120)},
  };
  // Deliveries of 1, 2 and 7 bytes make the input run dry in the middle of codes and matches, so
  // the decoder has to carry its state over each refill.
  constexpr std::size_t kDeliveries[] = {1, 2, 7, 4096, SIZE_MAX};
  for (const Sample& sample : samples) {
    for (const Mode& mode : {kModes[2], kModes[3]}) {
      const Bytes stream = OracleImplode(sample.bytes, mode.literals, mode.dictionary_bytes);
      for (std::size_t delivery : kDeliveries) {
        SCOPED_TRACE(std::string(sample.name) + ", " + Describe(mode) + ", delivery " +
                     std::to_string(delivery));
        const Decoded decoded = Decode(stream, delivery);
        EXPECT_EQ(decoded.status, ExplodeStatus::Done);
        EXPECT_EQ(decoded.bytes, sample.bytes);
        // Must stop the test here when it fails, since back() below is undefined on an empty
        // vector.
        ASSERT_FALSE(decoded.block_sizes.empty());
        for (std::size_t i = 0; i + 1 < decoded.block_sizes.size(); ++i) {
          EXPECT_EQ(decoded.block_sizes[i], kExplodeBlockBytes) << "block " << i;
        }
        // Data that ends exactly at a block's end must not be followed by an empty block: three
        // blocks' worth of bytes gives three calls, not four.
        EXPECT_GE(decoded.block_sizes.back(), 1u);
        EXPECT_LE(decoded.block_sizes.back(), kExplodeBlockBytes);
      }
    }
  }
}

// A field of a hand-made stream: value and bit count. PackBits lays fields out from bit 0 of the
// first byte on.
using Field = std::pair<std::uint32_t, unsigned>;
// Each value goes out lowest bit first, and used runs on across fields, so a field may begin in
// the middle of a byte. kHeader, then LiteralField('A'), which is 0x82 in 9 bits, gives 00 06 82
// and a fourth byte with only its bit 0 taken. Bits left over in the last byte stay zero.
Bytes PackBits(std::initializer_list<Field> fields) {
  Bytes bytes;
  unsigned used = 0;
  for (const auto& [value, bits] : fields) {
    for (unsigned bit = 0; bit < bits; ++bit, ++used) {
      if (used % 8 == 0) bytes.push_back(0);
      bytes.back() |= static_cast<std::uint8_t>(((value >> bit) & 1u) << (used % 8));
    }
  }
  return bytes;
}
constexpr Field kHeader{0x0600, 16};  // binary literals, 4096-byte dictionary
// The flag 0 takes the lowest bit and the plain byte the eight above it, which fits only the
// binary literal coding that kHeader sets.
constexpr Field LiteralField(char value) { return {static_cast<std::uint32_t>(value) << 1, 9}; }
constexpr Field kLength3{0b111, 3};       // flag 1, length code 11
constexpr Field kDistanceHigh0{0b11, 2};  // distance code 11: high bits 0; six low bits follow
constexpr Field kEndCode{0xFF01, 16};     // flag 1, length code 0000000, eight one bits

TEST(ExplodeTest, HandMadeStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    ExplodeStatus status;
    Bytes decoded;
  };
  // The six low distance bits hold the distance less one, so {0, 6} is distance 1 and {1, 6} is
  // distance 2. After a single 'A', distance 1 copies the match's own output and gives four 'A's,
  // while distance 2 reaches before the start. In the last case 16 + 9 + 15 bits fill exactly five
  // bytes, so no padding bit can stand in for the missing bit of the end code.
  const Case cases[] = {
      {"no bytes", {}, ExplodeStatus::TruncatedInput, {}},
      {"half a header", {0x00}, ExplodeStatus::TruncatedInput, {}},
      {"header only", PackBits({kHeader}), ExplodeStatus::TruncatedInput, {}},
      {"literal coding 2", {0x02, 0x06, 0x00}, ExplodeStatus::BadHeader, {}},
      {"literal coding 255", {0xFF, 0x04, 0x00}, ExplodeStatus::BadHeader, {}},
      {"dictionary bits 3", {0x00, 0x03, 0x00}, ExplodeStatus::BadHeader, {}},
      {"dictionary bits 7", {0x01, 0x07, 0x00}, ExplodeStatus::BadHeader, {}},
      {"dictionary bits 0", {0x00, 0x00, 0x00}, ExplodeStatus::BadHeader, {}},
      {"end code alone", PackBits({kHeader, kEndCode}), ExplodeStatus::Done, {}},
      {"literal, match at distance 1",
       PackBits({kHeader, LiteralField('A'), kLength3, kDistanceHigh0, {0, 6}, kEndCode}),
       ExplodeStatus::Done,
       {'A', 'A', 'A', 'A'}},
      {"match before any output",
       PackBits({kHeader, kLength3, kDistanceHigh0, {0, 6}, kEndCode}),
       ExplodeStatus::BadStream,
       {}},
      {"match one byte before the output start",
       PackBits({kHeader, LiteralField('A'), kLength3, kDistanceHigh0, {1, 6}, kEndCode}),
       ExplodeStatus::BadStream,
       {'A'}},
      {"stream ends inside the end code",
       PackBits({kHeader, LiteralField('B'), {kEndCode.first, 15}}),
       ExplodeStatus::TruncatedInput,
       {'B'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = Decode(c.stream);
    EXPECT_EQ(decoded.status, c.status);
    // Compared for failing streams too: what was decoded before the error must still be delivered.
    EXPECT_EQ(decoded.bytes, c.decoded);
  }
}

// A truncated stream yields the start of the data and then stops; it never yields a wrong byte,
// since the decoder only uses bits that arrived.
TEST(ExplodeTest, TruncatedStreamsStopEarly) {
  const Bytes data = oracle::SampleCp866Text(1500);
  for (const Mode& mode : kModes) {
    const Bytes stream = OracleImplode(data, mode.literals, mode.dictionary_bytes);
    // Covers each proper prefix, the empty one included. Even the longest lacks the end of the end
    // code, so none may report Done.
    for (std::size_t size = 0; size < stream.size(); ++size) {
      SCOPED_TRACE(Describe(mode) + ", first " + std::to_string(size) + " bytes");
      const Decoded decoded = Decode(Bytes(stream.begin(), stream.begin() + size));
      EXPECT_EQ(decoded.status, ExplodeStatus::TruncatedInput);
      // Guards the comparison below, which would read past the end of data if the output were
      // longer.
      ASSERT_LE(decoded.bytes.size(), data.size());
      EXPECT_TRUE(std::equal(decoded.bytes.begin(), decoded.bytes.end(), data.begin()));
    }
  }
}

// Damage anywhere: every single bit flipped, and streams of noise behind a valid header. Any
// status and any bytes may come out, but no reading or writing outside a buffer (the sanitizers
// watch), no hang, and no more output than the bits could encode: at best 518 bytes for the 22
// bits of the cheapest longest match.
TEST(ExplodeTest, DamagedStreamsAreContained) {
  // The 22 bits are 1 flag, 7 of length code, 8 extra length bits, 2 of distance code and 4 low
  // distance bits in the smallest dictionary. Multiplying before dividing keeps the fraction: 100
  // bytes allow 100 * 8 * 518 / 22 = 18836 bytes.
  auto max_output_bytes = [](std::size_t stream_bytes) { return stream_bytes * 8 * 518 / 22; };
  const Bytes data = oracle::SampleIndexedPicture(40, 30);
  for (const Mode& mode : {kModes[0], kModes[5]}) {
    SCOPED_TRACE(Describe(mode));
    const Bytes stream = OracleImplode(data, mode.literals, mode.dictionary_bytes);
    // Counts flips that still give Done and the same data. They must stay under one bit in fifty,
    // so a stream of 1000 bytes allows fewer than 160.
    std::size_t unnoticed = 0;
    for (std::size_t bit = 0; bit < stream.size() * 8; ++bit) {
      Bytes damaged = stream;
      damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      const Decoded decoded = Decode(damaged);
      EXPECT_LE(decoded.bytes.size(), max_output_bytes(damaged.size())) << "bit " << bit;
      if (decoded.status == ExplodeStatus::Done && decoded.bytes == data) ++unnoticed;
    }
    // A flip goes unnoticed only where the stream has slack: the padding after the end code, or
    // a distance that points at equal bytes.
    EXPECT_LT(unnoticed, stream.size() * 8 / 50);
  }
  // The fixed seed gives the same noise on each run, so a failing trial number can be repeated.
  std::mt19937 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("noise trial " + std::to_string(trial));
    Bytes noise(1 + random() % 3000);
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
    // Literal coding 0 or 1 and dictionary bits 4 to 6 get the noise past the header check. As 2
    // and 3 share no factor, the six headers take turns: trial 5 gets 1 and 6. Noise of one byte
    // stays half a header.
    noise[0] = static_cast<std::uint8_t>(trial % 2);
    if (noise.size() > 1) noise[1] = static_cast<std::uint8_t>(4 + trial % 3);
    const Decoded decoded = Decode(noise, 1 + trial % 5);
    EXPECT_LE(decoded.bytes.size(), max_output_bytes(noise.size()));
  }
}

// The zemrak-dcl tool, run as a process.
class DclToolTest : public ::testing::Test {
 protected:
  struct Run {
    int exit_code;
    Bytes out;
    std::string err;
  };
  // Splits the arguments at white space, so no single argument can hold a space, and "" runs the
  // tool with none. The input string is built from iterators, which keeps zero bytes.
  Run RunTool(const std::string& arguments, const Bytes& in) {
    std::vector<std::string> words;
    std::istringstream split(arguments);
    for (std::string word; split >> word;) words.push_back(word);
    const test_support::ProcessResult r =
        test_support::RunProcess(test_support::ToolPath("zemrak-dcl"), words, dir_.Path(),
                                 std::string(in.begin(), in.end()));
    return {r.exit_code, Bytes(r.out.begin(), r.out.end()), r.err};
  }

  test_support::TempDir dir_;
};

TEST_F(DclToolTest, RoundTrips) {
  const Bytes data = oracle::SampleCp866Text(20'000);
  for (const char* options : {"", "--ascii", "--dict 1024", "--ascii --dict 2048"}) {
    SCOPED_TRACE(std::string("implode ") + options);
    const Run imploded = RunTool(std::string("implode ") + options, data);
    ASSERT_EQ(imploded.exit_code, 0) << imploded.err;
    EXPECT_LT(imploded.out.size(), data.size());
    // The oracle decodes the tool's stream before the tool does, so a mistake shared by the tool's
    // two directions cannot cancel itself out.
    EXPECT_EQ(oracle::OracleExplode(imploded.out).bytes, data);
    const Run exploded = RunTool("explode", imploded.out);
    EXPECT_EQ(exploded.exit_code, 0) << exploded.err;
    EXPECT_EQ(exploded.out, data);
    EXPECT_EQ(exploded.err, "");
  }
}

TEST_F(DclToolTest, TruncatedStreamWritesWhatItDecodedThenFails) {
  const Bytes data = oracle::SampleCp866Text(60'000);
  const Bytes stream = Implode(data, ImplodeLiterals::Binary, 4096);
  const Bytes truncated(stream.begin(), stream.begin() + stream.size() / 2);
  const Run run = RunTool("explode", truncated);
  EXPECT_EQ(run.exit_code, 1);
  // All that the decoder got out of the truncated stream, the last short block included.
  EXPECT_GT(run.out.size(), 3 * kExplodeBlockBytes);
  // The tool must write just what the library decodes from the same bytes, even though it then
  // exits with 1.
  EXPECT_EQ(run.out, ExplodeBuffer(truncated));
  // One newline in all means the failure is told in a single line, without the usage text.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("end code"), std::string::npos) << run.err;
}

// Wrong usage exits with 2, apart from the 1 of a failed decode, and writes nothing to the output.
TEST_F(DclToolTest, UsageErrors) {
  for (const char* arguments : {"", "compress", "implode --dict 3000", "implode --dict",
                                "implode --bogus", "explode --ascii"}) {
    SCOPED_TRACE(arguments);
    const Run run = RunTool(arguments, {});
    EXPECT_EQ(run.exit_code, 2);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the tool's name.
    EXPECT_EQ(run.err.rfind("zemrak-dcl: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nusage: zemrak-dcl"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace zemrak
