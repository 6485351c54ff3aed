#include "codec/chain_match_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "match_finder_samples.h"
#include "step_bits.h"

namespace zemrak::implode_encoder {
namespace {

// The chain search gives up completeness for speed, never truth: at every position it searched,
// its matches are real, within the dictionary, longer and farther each, and the longest is as long
// as any the window holds (passing a stretch of runs or dithering in one step loses none). The
// matches it follows back are real from their first position to their end, and reach back no
// over no position it searched; no position it found matches at lies inside the stretches it marks
// as unsearched.
TEST(ChainMatchFinderTest, FindsTheLongestMatchWhereItSearches) {
  for (const test_support::FinderSample& sample : test_support::FinderSamples()) {
    for (const std::size_t dictionary_bytes : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::string(sample.name) + ", dict " + std::to_string(dictionary_bytes));
      const std::vector<std::uint8_t>& data = sample.bytes;
      Candidates found;
      ChainCandidates(data, dictionary_bytes, found);
      const auto expected = test_support::AllMatches(data, dictionary_bytes);
      ASSERT_EQ(found.pair_distance.size(), data.size());
      for (std::size_t pos = 0; pos < data.size(); ++pos) {
        ASSERT_EQ(found.pair_distance[pos], expected[pos].pair) << "at " << pos;
      }
      std::vector<bool> has_matches(data.size(), false);
      for (std::size_t entry = 0; entry + 1 < found.matches_at.size(); ++entry) {
        const std::size_t pos = found.matches_at[entry].pos;
        has_matches[pos] = true;
        unsigned shorter = 2;
        unsigned nearer = 0;
        for (std::uint32_t i = found.matches_at[entry].first;
             i < found.matches_at[entry + 1].first; ++i) {
          const Match match = found.matches[i];
          ASSERT_GT(match.length, shorter) << "at " << pos;
          ASSERT_GT(match.distance, nearer) << "at " << pos;
          ASSERT_LE(match.distance, std::min(pos, dictionary_bytes)) << "at " << pos;
          ASSERT_GE(test_support::CommonLength(data, pos, match.distance), match.length)
              << "at " << pos;
          shorter = match.length;
          nearer = match.distance;
        }
        ASSERT_EQ(shorter, expected[pos].nearest.back().length) << "at " << pos;
      }
      std::size_t searched_before = 0;
      for (const FollowedMatch& match : found.followed) {
        for (std::uint32_t pos = match.first; pos < match.searched; ++pos) {
          ASSERT_FALSE(has_matches[pos]) << "at " << pos;
        }
        ASSERT_LT(match.first, match.searched);
        ASSERT_LT(match.searched, match.end);
        ASSERT_LE(match.end, data.size());
        ASSERT_LE(match.end - match.first, implode_format::kMaxMatchBytes);
        ASSERT_LE(match.distance, std::min<std::size_t>(match.first, dictionary_bytes));
        ASSERT_GE(test_support::CommonLength(data, match.first, match.distance),
                  match.end - match.first);
        ASSERT_GE(match.searched, searched_before);
        searched_before = match.searched;
      }
      std::uint32_t stretch_end = 0;
      for (const auto& [first, end] : found.inside) {
        ASSERT_LE(stretch_end, first);
        ASSERT_LT(first, end);
        for (std::uint32_t pos = first; pos < end; ++pos) ASSERT_FALSE(has_matches[pos]);
        stretch_end = end;
      }
    }
  }
}

// Gathered in pieces, wherever they end, the candidates are those of one gathering of the whole.
TEST(ChainMatchFinderTest, GathersInPiecesAsInOne) {
  for (const test_support::FinderSample& sample : test_support::FinderSamples()) {
    SCOPED_TRACE(sample.name);
    const std::vector<std::uint8_t>& data = sample.bytes;
    Candidates whole;
    ChainCandidates(data, 4096, whole);
    Candidates pieces;
    pieces.Start(data.size());
    ChainTables tables;
    ChainSearch search(data, 4096, pieces, tables);
    for (const std::size_t end : {std::size_t{1}, std::size_t{700}, std::size_t{701},
                                  data.size() / 2, data.size() - 1, data.size()}) {
      search.Gather(end);
    }
    ASSERT_EQ(pieces.matches.size(), whole.matches.size());
    for (std::size_t i = 0; i < whole.matches.size(); ++i) {
      EXPECT_EQ(pieces.matches[i].length, whole.matches[i].length) << i;
      EXPECT_EQ(pieces.matches[i].distance, whole.matches[i].distance) << i;
    }
    ASSERT_EQ(pieces.matches_at.size(), whole.matches_at.size());
    for (std::size_t i = 0; i < whole.matches_at.size(); ++i) {
      EXPECT_EQ(pieces.matches_at[i].pos, whole.matches_at[i].pos) << i;
      EXPECT_EQ(pieces.matches_at[i].first, whole.matches_at[i].first) << i;
    }
    ASSERT_EQ(pieces.followed.size(), whole.followed.size());
    for (std::size_t i = 0; i < whole.followed.size(); ++i) {
      EXPECT_EQ(pieces.followed[i].first, whole.followed[i].first) << i;
      EXPECT_EQ(pieces.followed[i].end, whole.followed[i].end) << i;
      EXPECT_EQ(pieces.followed[i].distance, whole.followed[i].distance) << i;
    }
    EXPECT_EQ(pieces.inside, whole.inside);
    EXPECT_TRUE(std::equal(pieces.pair_distance.begin(), pieces.pair_distance.end(),
                           whole.pair_distance.begin(), whole.pair_distance.end()));
  }
}

// Tables kept from input to input, of every size and dictionary, find what fresh ones find: nothing
// earlier inputs left in them passes for a place of the input at hand.
TEST(ChainMatchFinderTest, KeptTablesFindAsFreshOnes) {
  ChainTables kept;
  for (int pass = 0; pass < 2; ++pass) {
    for (const test_support::FinderSample& sample : test_support::FinderSamples()) {
      for (const std::size_t dictionary_bytes : {4096u, 1024u}) {
        SCOPED_TRACE(std::string(sample.name) + ", dict " + std::to_string(dictionary_bytes));
        Candidates fresh;
        ChainCandidates(sample.bytes, dictionary_bytes, fresh);
        Candidates again;
        again.Start(sample.bytes.size());
        ChainSearch search(sample.bytes, dictionary_bytes, again, kept);
        search.Gather(sample.bytes.size());
        ASSERT_EQ(again.matches.size(), fresh.matches.size());
        for (std::size_t i = 0; i < fresh.matches.size(); ++i) {
          ASSERT_EQ(again.matches[i].length, fresh.matches[i].length) << i;
          ASSERT_EQ(again.matches[i].distance, fresh.matches[i].distance) << i;
        }
        ASSERT_EQ(again.followed.size(), fresh.followed.size());
        EXPECT_EQ(again.inside, fresh.inside);
      }
    }
  }
}

// The 16-bit tables of a small input, with the nearest places of three bytes in chains sized to
// the input or in the large table, find what 32-bit ones find, position by position (whether
// searched or only added), in every dictionary.
TEST(ChainMatchFinderTest, NarrowTablesFindAsWideOnes) {
  std::vector<test_support::FinderSample> samples = test_support::FinderSamples();
  // Prose of the sizes of the shorter articles.
  samples.push_back({"CP866 text of 3 KB", oracle::SampleCp866Text(2875, 21)});
  samples.push_back({"CP866 text of 12 KB", oracle::SampleCp866Text(12'000, 8)});
  for (const test_support::FinderSample& sample : samples) {
    for (const std::size_t dictionary_bytes : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::string(sample.name) + ", dict " + std::to_string(dictionary_bytes));
      const std::vector<std::uint8_t>& data = sample.bytes;
      ChainTables narrow_tables;
      ChainTables direct_tables;
      ChainTables wide_tables;
      ChainMatchFinder<std::uint16_t> narrow(data, dictionary_bytes, kChainDepth, narrow_tables);
      ChainMatchFinder<std::uint16_t, false> direct(data, dictionary_bytes, kChainDepth,
                                                     direct_tables);
      ChainMatchFinder<std::uint32_t> wide(data, dictionary_bytes, kChainDepth, wide_tables);
      for (std::size_t pos = 0; pos < data.size(); ++pos) {
        if (pos % 7 == 3) {
          const std::size_t end = std::min(pos + 5 + pos % 300, data.size());
          narrow.InsertRange(pos, end);
          direct.InsertRange(pos, end);
          wide.InsertRange(pos, end);
          pos = end - 1;
          continue;
        }
        std::vector<Match> from_narrow;
        std::vector<Match> from_direct;
        std::vector<Match> from_wide;
        const unsigned longest = wide.Search(pos, from_wide);
        ASSERT_EQ(narrow.Search(pos, from_narrow), longest) << "at " << pos;
        ASSERT_EQ(direct.Search(pos, from_direct), longest) << "at " << pos;
        ASSERT_EQ(from_narrow.size(), from_wide.size()) << "at " << pos;
        ASSERT_EQ(from_direct.size(), from_wide.size()) << "at " << pos;
        for (std::size_t i = 0; i < from_wide.size(); ++i) {
          ASSERT_EQ(from_narrow[i].length, from_wide[i].length) << "at " << pos;
          ASSERT_EQ(from_narrow[i].distance, from_wide[i].distance) << "at " << pos;
          ASSERT_EQ(from_direct[i].length, from_wide[i].length) << "at " << pos;
          ASSERT_EQ(from_direct[i].distance, from_wide[i].distance) << "at " << pos;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zemrak::implode_encoder
