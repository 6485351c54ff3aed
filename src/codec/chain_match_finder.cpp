#include "codec/chain_match_finder.h"

namespace zemrak::implode_encoder {

namespace fmt = implode_format;

namespace {

// The finder of an input: with 16-bit tables when it is small enough, and then its nearest places
// of three bytes in chains sized to it, except in the smallest window: there the chains cost calls
// on prose one after another about a twentieth of their time, which the encoder's lead over the
// peer's in that window cannot spare, and the large table stays (at the cost of more page faults
// in the first call of a process).
std::variant<ChainMatchFinder<std::uint32_t>, ChainMatchFinder<std::uint16_t>,
             ChainMatchFinder<std::uint16_t, false>>
FinderFor(std::span<const std::uint8_t> data, std::size_t dictionary_bytes, ChainTables& tables) {
  if (data.size() <= kNarrowInputBytes) {
    if (dictionary_bytes == (64u << fmt::kMinDictionaryBits)) {
      return ChainMatchFinder<std::uint16_t, false>(data, dictionary_bytes, kChainDepth, tables);
    }
    return ChainMatchFinder<std::uint16_t>(data, dictionary_bytes, kChainDepth, tables);
  }
  return ChainMatchFinder<std::uint32_t>(data, dictionary_bytes, kChainDepth, tables);
}

// The slots of tables.prev, one for each of size positions at least (the finder uses the first
// ones and leaves the number as it is).
std::uint32_t* PrevForEveryPosition(ChainTables& tables, std::size_t size) {
  if (tables.prev.size() < size) tables.prev.resize(size);
  return tables.prev.data();
}

}  // namespace

ChainSearch::ChainSearch(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                         Candidates& found, ChainTables& tables, bool at_once)
    : data_(data),
      found_(found),
      pair_links_(at_once && found.near_pairs ? PrevForEveryPosition(tables, data.size())
                                              : nullptr),
      finder_(FinderFor(data, dictionary_bytes, tables)),
      after_short_(SpacingAfterShortMatch(dictionary_bytes)),
      follow_back_(FollowBack(dictionary_bytes)),
      before_(after_short_.before) {}

// Positions that the matches found already cover beyond the next few bytes are not searched, only
// added to the chains: a match that starts there and goes further is still found, a little
// shorter, near the end of the cover, and is then followed back to where it starts, so that the
// parse may switch to it anywhere on the way.
void ChainSearch::Gather(std::size_t end) {
  std::visit([&](const auto& finder) { GatherWith(end, finder); }, finder_);
}

// The finder is a copy, whose fields stay as they are (its tables lie outside it): as far as the
// compiler knows, each store to the candidates might change the fields of a member.
template <typename Finder>
void ChainSearch::GatherWith(std::size_t end, Finder finder) {
  Candidates& found = found_;
  if (ended_) found.matches_at.pop_back();
  PairDistances(data_, next_, end, found, pair_links_);
  const std::uint8_t* const bytes = data_.data();
  // The state in locals, which the compiler keeps in registers.
  std::size_t reach = reach_;
  std::size_t search_until = search_until_;
  std::size_t last_searched = last_searched_;
  unsigned before = before_;
  std::size_t landing = landing_;
  const SearchSpacing after_short = after_short_;
  const unsigned follow_back = follow_back_;
  for (std::size_t pos = next_; pos < end; ++pos) {
    if (pos + before < reach && pos >= search_until &&
        (pos + kEndsBeforeWhole < landing || pos > landing)) {
      // Up to the next position searched, positions are only added to the chains.
      std::size_t stop = reach - before;
      if (pos < landing) stop = std::min(stop, landing - kEndsBeforeWhole);
      stop = std::min(stop, end);
      finder.InsertRange(pos, stop);
      pos = stop - 1;
      continue;
    }
    const std::size_t first = found.matches.size();
    const std::size_t match_end = pos + finder.Search(pos, found.matches);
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
    const SearchSpacing spacing =
        match_end - pos >= kLongMatchBytes ? kAfterLongMatch : after_short;
    const bool much_further = match_end > reach + before;
    search_until = much_further ? pos + 1 + spacing.after : search_until;
    landing = much_further ? match_end : landing;
    before = match_end > reach ? spacing.before : before;
    reach = std::max(reach, match_end);
  }
  reach_ = reach;
  search_until_ = search_until;
  last_searched_ = last_searched;
  before_ = before;
  landing_ = landing;
  next_ = end;
  found.matches_at.push_back(
      {static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(found.matches.size())});
  ended_ = true;
}

void ChainCandidates(std::span<const std::uint8_t> data, std::size_t dictionary_bytes,
                     Candidates& found) {
  found.Start(data.size());
  ChainTables tables;
  ChainSearch search(data, dictionary_bytes, found, tables);
  search.Gather(data.size());
}

}  // namespace zemrak::implode_encoder
