#include "codec/chain_match_finder.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

// The candidates of the chain search. Positions that the matches found already cover beyond the
// next few bytes are not searched, only added to the chains: a match that starts there and goes
// further is still found, a little shorter, near the end of the cover, and is then followed back
// to where it starts, so that the parse may switch to it anywhere on the way.
void ChainCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                     Candidates& found) {
  const std::size_t size = data.size();
  const std::uint8_t* const bytes = data.data();
  found.matches.clear();
  found.matches_at.clear();
  found.followed.clear();
  found.inside.clear();
  PairDistances(data, found);
  ChainMatchFinder finder(data, dictionary_bytes, kChainDepth);
  std::size_t reach = 0;          // the furthest end of the matches found so far
  std::size_t search_until = 0;   // positions before this are searched whatever the reach
  std::size_t last_searched = 0;  // matches are followed back no further than after it
  const SearchSpacing after_short = SpacingAfterShortMatch(dictionary_bytes);
  const unsigned follow_back = FollowBack(dictionary_bytes);
  unsigned before = after_short.before;  // of the match that set the reach
  // The end of the match that last moved the reach on by more than `before`: the parse lands there
  // and just short of it, so those positions are searched even when later searches have moved the
  // reach on a little.
  std::size_t landing = 0;
  for (std::size_t pos = 0; pos < size; ++pos) {
    if (pos + before < reach && pos >= search_until &&
        (pos + kEndsBeforeWhole < landing || pos > landing)) {
      // Up to the next position searched, positions are only added to the chains.
      std::size_t stop = reach - before;
      if (pos < landing) stop = std::min(stop, landing - kEndsBeforeWhole);
      finder.InsertRange(pos, stop);
      pos = stop - 1;
      continue;
    }
    const std::size_t first = found.matches.size();
    const std::size_t end = pos + finder.Search(pos, found.matches);
    if (found.matches.size() > first) {
      found.matches_at.push_back(
          {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(first)});
    }
    // Back to just after the position searched before, and no further than follow_back.
    const std::size_t room =
        pos > last_searched ? std::min<std::size_t>(pos - last_searched - 1, follow_back) : 0;
    std::size_t reached = pos;  // the first position a match followed back reaches
    for (std::size_t i = room > 0 ? first : found.matches.size(); i < found.matches.size(); ++i) {
      const Match match = found.matches[i];
      // Most matches of prose go back no further than they were found.
      if (pos <= match.distance || bytes[pos - 1] != bytes[pos - 1 - match.distance]) continue;
      const unsigned back =
          CommonBytesBefore(bytes + pos, bytes + pos - match.distance,
                            static_cast<unsigned>(std::min<std::size_t>(
                                {room, pos - match.distance, fmt::kMaxMatchBytes - match.length})));
      if (back == 0) continue;
      reached = std::min<std::size_t>(reached, pos - back);
      found.followed.push_back({static_cast<std::uint32_t>(pos - back),
                                static_cast<std::uint32_t>(pos),
                                static_cast<std::uint32_t>(pos + match.length), match.distance});
    }
    if (pos > 0 && last_searched + 1 < reached) {
      found.inside.push_back(
          {static_cast<std::uint32_t>(last_searched + 1), static_cast<std::uint32_t>(reached)});
    }
    last_searched = pos;
    // Without branches: whether a search reaches further is a coin toss in prose.
    const SearchSpacing spacing = end - pos >= kLongMatchBytes ? kAfterLongMatch : after_short;
    const bool much_further = end > reach + before;
    search_until = much_further ? pos + 1 + spacing.after : search_until;
    landing = much_further ? end : landing;
    before = end > reach ? spacing.before : before;
    reach = std::max(reach, end);
  }
  found.matches_at.push_back(
      {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(found.matches.size())});
}

}  // namespace zemrak::implode_encoder
