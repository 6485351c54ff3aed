#include "codec/tree_match_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_finder_samples.h"
#include "step_bits.h"

namespace zemrak::implode_encoder {
namespace {

using test_support::FoundMatch;

// The matches of one position the candidates hold, nearest first.
std::vector<std::vector<FoundMatch>> MatchesByPosition(const Candidates& found, std::size_t size) {
  std::vector<std::vector<FoundMatch>> by_position(size);
  for (std::size_t entry = 0; entry + 1 < found.matches_at.size(); ++entry) {
    for (std::uint32_t i = found.matches_at[entry].first; i < found.matches_at[entry + 1].first;
         ++i) {
      by_position[found.matches_at[entry].pos].push_back(
          {found.matches[i].length, found.matches[i].distance});
    }
  }
  return by_position;
}

// Unbounded, the tree search finds at every position each length's nearest match, and nothing
// else; and beside them the nearest pair.
TEST(TreeMatchFinderTest, FindsTheNearestMatchOfEveryLength) {
  for (const test_support::FinderSample& sample : test_support::FinderSamples()) {
    for (const std::size_t dictionary_bytes : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::string(sample.name) + ", dict " + std::to_string(dictionary_bytes));
      const std::vector<std::uint8_t>& data = sample.bytes;
      const Candidates found = TreeCandidates(data, dictionary_bytes, kExactLimits);
      const auto expected = test_support::AllMatches(data, dictionary_bytes);
      const auto actual = MatchesByPosition(found, data.size());
      ASSERT_EQ(found.pair_distance.size(), data.size());
      for (std::size_t pos = 0; pos < data.size(); ++pos) {
        ASSERT_EQ(actual[pos], expected[pos].nearest) << "at " << pos;
        ASSERT_EQ(found.pair_distance[pos], expected[pos].pair) << "at " << pos;
      }
    }
  }
}

}  // namespace
}  // namespace zemrak::implode_encoder
