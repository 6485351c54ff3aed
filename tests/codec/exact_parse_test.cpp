#include "codec/exact_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_finder_samples.h"
#include "parse_checks.h"
#include "step_bits.h"

namespace zemrak::implode_encoder {
namespace {

using test_support::Mode;

// Every match of every position, as candidates: each length's nearest match and the nearest pair.
Candidates EveryMatch(const std::vector<std::uint8_t>& data, std::size_t dictionary_bytes) {
  Candidates found;
  const auto all = test_support::AllMatches(data, dictionary_bytes);
  found.pair_distance.resize(data.size());
  for (std::size_t pos = 0; pos < data.size(); ++pos) {
    found.pair_distance[pos] = static_cast<std::uint16_t>(all[pos].pair);
    if (all[pos].nearest.empty()) continue;
    found.matches_at.push_back(
        {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(found.matches.size())});
    for (const test_support::FoundMatch& match : all[pos].nearest) {
      found.matches.push_back(
          {static_cast<std::uint16_t>(match.length), static_cast<std::uint16_t>(match.distance)});
    }
  }
  found.matches_at.push_back({static_cast<std::uint32_t>(data.size()),
                              static_cast<std::uint32_t>(found.matches.size())});
  return found;
}

// Given every match, the exact parse takes the fewest bits any parse of the input takes, and its
// steps are real and cost what it says.
TEST(ExactParseTest, TakesTheFewestBitsOfAnyParse) {
  for (const test_support::FinderSample& sample : test_support::FinderSamples()) {
    for (const Mode& mode : oracle::kImplodeModes) {
      SCOPED_TRACE(std::string(sample.name) + ", " + oracle::Describe(mode));
      const std::vector<std::uint8_t>& data = sample.bytes;
      ParseArray<std::uint32_t> cost;
      ParseArray<ImplodeStep> steps;
      ExactParse(data, mode.literals == ImplodeLiterals::Ascii, test_support::DictionaryBits(mode),
                 EveryMatch(data, mode.dictionary_bytes), cost, steps);
      test_support::ExpectCostsOfRealSteps(data, mode, cost, steps);
      EXPECT_EQ(cost[0], test_support::FewestBits(data, mode));
    }
  }
}

}  // namespace
}  // namespace zemrak::implode_encoder
