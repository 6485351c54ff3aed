// Which links of a data file the reader's memory cannot open: every place a link can be followed
// from is visited with what the Arena holds there (format/arena_model.h), the same sums the
// reader refuses a link by. The places: the information panel, every article a section's list
// opens (through every chain of nested lists that does not open a list twice), and the articles
// links open, up to the levels of full-screen articles every issue is to hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

// How many full-screen articles, one over the other, must open from the cover's lists and from
// the information panel: from a list, its article and the article a link in it opens; from the
// panel, the article a link in it opens and the one a link in that article opens. Links in the
// article at the last level open as far as the memory goes, unchecked.
inline constexpr int kFullScreenLevels = 2;

struct LinkMemoryWarning {
  std::int64_t Offset = 0;  // the article or section block that holds the entry or link
  std::string Message;      // "the link from the information panel to article 3 cannot open: ..."
};

// One warning for each link (and each list entry for an article) that cannot open from a place,
// with the most bytes short of all the ways to that place. Nothing for a file too damaged to
// read its header and tables; damaged parts are passed over (the full check reports them).
std::vector<LinkMemoryWarning> CheckLinkMemory(std::span<const std::uint8_t> file);

}  // namespace zemrak
