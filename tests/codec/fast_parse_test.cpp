#include "codec/fast_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/chain_match_finder.h"
#include "match_finder_samples.h"
#include "parse_checks.h"
#include "step_bits.h"

namespace zemrak::implode_encoder {
namespace {

using test_support::Mode;

// On the chain search's candidates, the fast parse takes only real steps, costs what it says, and
// stays within 2 % of the fewest bits any parse takes, though it weighs only a few lengths of each
// match and only literals inside the matches found.
TEST(FastParseTest, StaysNearTheFewestBits) {
  for (const test_support::FinderSample& sample : test_support::FinderSamples()) {
    for (const Mode& mode : oracle::kImplodeModes) {
      SCOPED_TRACE(std::string(sample.name) + ", " + oracle::Describe(mode));
      const std::vector<std::uint8_t>& data = sample.bytes;
      Candidates found;
      ChainCandidates(data, mode.dictionary_bytes, found);
      ParseArray<std::uint32_t> cost;
      ParseArray<ImplodeStep> steps;
      FastParse(data, mode.literals == ImplodeLiterals::Ascii, test_support::DictionaryBits(mode),
                found, 0, data.size(), cost, steps);
      test_support::ExpectCostsOfRealSteps(data, mode, cost, steps);
      const std::uint64_t fewest = test_support::FewestBits(data, mode);
      EXPECT_GE(cost[0], fewest);
      EXPECT_LE(cost[0] * 100, fewest * 102);
    }
  }
}

}  // namespace
}  // namespace zemrak::implode_encoder
