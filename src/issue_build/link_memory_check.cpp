/*
 * Walks the ways articles can be opened in a data file, carrying along the sum of Arena bytes held
 * at each step, and warns of each link or list entry that does not fit. Run starts from the
 * cover's bytes and goes into the information panel and the cover's sections; List and Links
 * recurse from there, passing the sum down, and report what does not fit to Short. Article and
 * SectionOf decode a block on first use and keep it for the later ways that reach it. Both walks
 * share one count of places, which bounds the work.
 */
#include "issue_build/link_memory_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "format/arena_model.h"
#include "format/article_format.h"
#include "format/indexed_picture_record.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_file.h"
#include "runtime/program_exit.h"

namespace zemrak {
namespace {

// A file made to have a great many ways through its lists stops being walked after this many
// places, so that the check's time stays bounded (an issue has a few hundred).
constexpr std::size_t kMaxPlaces = 20000;

struct ArticleFacts {
  std::int64_t Bytes = 0;              // as decompressed into the Arena
  std::vector<std::uint16_t> Targets;  // of its links (text and picture links), in item order
};

// Made for a single Run: the places counted and the failures gathered are not reset. It keeps a
// reference to the issue, which must outlive it.
class LinkMemoryCheck {
 public:
  explicit LinkMemoryCheck(const IssueFile& issue) : issue_(issue), header_(issue.Header()) {}

  std::vector<LinkMemoryWarning> Run() {
    CoverArena cover;
    cover.Background = PictureSizeAt(header_.BackgroundPicture);
    cover.ArticleBackdrop = PictureSizeAt(header_.ArticleBackdrop);
    cover.ExitFrames = FramesAt(header_.ExitAnimation, kExitAnimationEndOffset);
    cover.InfoFrames = FramesAt(header_.InfoAnimation, kInfoAnimationEndOffset);
    for (int k = 0; k < 4; ++k) cover.Entries[k] = PictureSizeAt(header_.CoverPicture(k));
    const std::int64_t under_cover = cover.Bytes();

    const std::uint16_t info = header_.InfoArticleNumber();
    // Article gives null for a number outside the article table or an unreadable article; the
    // panel is then left out and the lists are still walked.
    if (const ArticleFacts* facts = Article(info)) {
      const std::int64_t panel =
          under_cover + InfoPanelBytes(PictureSizeAt(header_.InfoPicture), facts->Bytes);
      // Links in a panel that does not fit itself cannot be followed, so they are not walked.
      if (ArenaBytesShort(panel, 0) == 0) {
        Links(info, issue_.ArticleOffset(info), kInfoPanelPlace, kInfoPanelPlace, panel,
              kFullScreenLevels);
      }
    }
    // Each cover section starts with a chain of its own. A section named by two cover entries is
    // walked twice, but Short merges the repeated failures.
    for (std::uint16_t section : CoverSections()) {
      std::vector<std::uint16_t> open{section};
      List(section, under_cover, open);
    }
    std::vector<LinkMemoryWarning> warnings;
    // Written only after both walks, when the worst shortage of each key is final. The order is
    // that of the first finding.
    for (const Key& key : order_) warnings.push_back({key.offset, Message(key, worst_[key])});
    return warnings;
  }

 private:
  // One place's link (or list entry) that does not open; the worst of its ways is reported.
  struct Key {
    // Failures are one and the same when all four fields match, so an article that links to the
    // same target twice gets one warning at a given place.
    std::int64_t offset;
    std::string place;      // empty for a list entry
    std::uint16_t section;  // for a list entry
    std::uint16_t target;
    friend auto operator<=>(const Key&, const Key&) = default;
  };

  static std::string Message(const Key& key, std::int64_t bytes_short) {
    return key.place.empty() ? ListArticleCannotOpenMessage(key.target, key.section, bytes_short)
                             : LinkCannotOpenMessage(key.place, key.target, bytes_short);
  }

  // Keeps one entry for each key and raises it to the largest shortage: 100 bytes short on one way
  // and 300 on another are reported as 300, at the position of the first.
  void Short(const Key& key, std::int64_t bytes_short) {
    const auto [at, added] = worst_.try_emplace(key, bytes_short);
    if (added) {
      order_.push_back(key);
    } else {
      at->second = std::max(at->second, bytes_short);
    }
  }

  // Once this has returned false it stays false, so the walks under way run out without visiting
  // further places.
  bool Counted() { return ++places_ <= kMaxPlaces; }

  // The links of `article` at a place where the Arena holds `used` bytes, the view's own
  // included, with `levels` full-screen levels above it to check; each link that opens is
  // followed.
  void Links(std::uint16_t article, std::int64_t offset, const std::string& place,
             const std::string& name, std::int64_t used, int levels) {
    // The level is tested first, so a call with no level left uses up no place. The falling level
    // also ends circles of links: from the panel, level 2 checks the information article's links,
    // level 1 those of the articles they open, and level 0 returns.
    if (levels <= 0 || !Counted()) return;
    const ArticleFacts* facts = Article(article);
    if (facts == nullptr) return;
    // The recursion below may add articles to the map while this loop runs; `facts` stays valid
    // because a std::map does not move its elements.
    for (const std::uint16_t target : facts->Targets) {
      const ArticleFacts* linked = Article(target);
      if (linked == nullptr) continue;
      const std::int64_t needed = ArticleViewBytes(kFullScreenBounds, linked->Bytes);
      if (const std::int64_t bytes_short = ArenaBytesShort(used, needed); bytes_short > 0) {
        Short({offset, place, 0, target}, bytes_short);
        continue;
      }
      // The opened article stays in memory under the next one, so its bytes join the sum.
      Links(target, issue_.ArticleOffset(target), LinkedArticlePlace(target, name),
            ArticleName(target), used + needed, levels - 1);
    }
  }

  // The entries of a section's list shown over `used` bytes; `open` holds the lists open from
  // the cover up to this one.
  void List(std::uint16_t section, std::int64_t used, std::vector<std::uint16_t>& open) {
    // Where the Arena is full already, nothing opens from here on.
    if (ArenaBytesShort(used, 0) > 0 || !Counted()) return;
    // Null for a target outside the section table as well, so the cover's entries need no check of
    // their own.
    const Section* block = SectionOf(section);
    if (block == nullptr) return;
    const std::int64_t offset = issue_.SectionOffset(section);
    for (const SectionItem& item : block->Items) {
      if (item.Kind == static_cast<std::uint8_t>(SectionItemKind::Article)) {
        const ArticleFacts* facts = Article(item.Target);
        if (facts == nullptr) continue;
        const std::int64_t needed = ArticleViewBytes(kFullScreenBounds, facts->Bytes);
        if (const std::int64_t bytes_short = ArenaBytesShort(used, needed); bytes_short > 0) {
          Short({offset, "", section, item.Target}, bytes_short);
          continue;
        }
        // The list's article is itself a full-screen level, hence one level fewer than from the
        // panel.
        Links(item.Target, issue_.ArticleOffset(item.Target),
              ListArticlePlace(item.Target, section), ArticleName(item.Target), used + needed,
              kFullScreenLevels - 1);
      } else if (item.Kind == static_cast<std::uint8_t>(SectionItemKind::Section)) {
        // A list already open further up shows nothing its first opening did not.
        if (std::find(open.begin(), open.end(), item.Target) != open.end()) continue;
        const Section* nested = SectionOf(item.Target);
        if (nested == nullptr) continue;
        // Pushed and popped around the call, so `open` holds just the current chain. The same list
        // may be walked again through another chain, where a different sum may be in use.
        open.push_back(item.Target);
        List(item.Target, used + SavedRegionBytes(SectionPanelSavedRegion(nested->Longest)), open);
        open.pop_back();
      }
    }
  }

  // A section's entries as the list keeps them, and its longest title; read once.
  struct Section {
    std::vector<SectionItem> Items;
    std::size_t Longest = 0;
  };
  // The cache entry is made before the block is read. If reading throws, it stays empty, and later
  // calls return null without trying again. Catching ProgramExit here costs the walk one section,
  // not the whole check.
  const Section* SectionOf(std::uint16_t n) {
    if (n < 1 || n > header_.SectionCount) return nullptr;
    if (const auto known = sections_.find(n); known != sections_.end()) {
      return known->second ? &*known->second : nullptr;
    }
    std::optional<Section>& section = sections_[n];
    try {
      SectionBlock block = issue_.SectionAt(issue_.SectionOffset(n));
      // Cut before the titles are measured, so that entries beyond the limit do not widen the
      // panel.
      block.Items.resize(std::min(block.Items.size(), kMaxSectionEntries));
      section.emplace();
      for (const SectionItem& item : block.Items) {
        section->Longest = std::max(section->Longest, item.Title.size());
      }
      section->Items = std::move(block.Items);
    } catch (const ProgramExit&) {
      return nullptr;
    }
    return &*section;
  }

  std::vector<std::uint16_t> CoverSections() const {
    std::vector<std::uint16_t> sections;
    // ItemOffset(4) is where the fourth entry ends, so either all four cover entries lie within
    // the file or none is read.
    const std::int64_t offset = header_.CoverBlockOffset;
    if (offset < 0 || offset + static_cast<std::int64_t>(SectionBlock::ItemOffset(4)) >
                          static_cast<std::int64_t>(issue_.Bytes().size())) {
      return sections;
    }
    const auto bytes = issue_.From(offset);
    for (std::size_t k = 0; k < 4; ++k) {
      sections.push_back(
          SectionItem::Parse(
              bytes.subspan(SectionBlock::ItemOffset(k)).first<SectionItem::kBytes>())
              .Target);
    }
    return sections;
  }

  // Numbers count from 1. As in SectionOf, an empty cache entry marks an article already found
  // unusable.
  const ArticleFacts* Article(std::uint16_t n) {
    if (n < 1 || n > header_.ArticleCount) return nullptr;
    if (const auto known = articles_.find(n); known != articles_.end()) {
      return known->second ? &*known->second : nullptr;
    }
    std::optional<ArticleFacts>& facts = articles_[n];
    const std::int64_t offset = issue_.ArticleOffset(n);
    if (offset < 0 || offset >= static_cast<std::int64_t>(issue_.Bytes().size())) return nullptr;
    const DecodedResource resource = issue_.ResourceAt(offset);
    if (resource.TooLarge || resource.Bytes.size() < ArticleHeader::kBytes) return nullptr;
    facts.emplace();
    facts->Bytes = static_cast<std::int64_t>(resource.Bytes.size());
    const std::span<const std::uint8_t> bytes(resource.Bytes);
    const ArticleHeader head = ArticleHeader::Parse(bytes.first<ArticleHeader::kBytes>());
    // The header's count is not enough by itself: if it claims 50 items and the bytes have room
    // for 3, 3 are read. The subtraction cannot wrap, as the size was checked against the header
    // above.
    const std::size_t items =
        std::min<std::size_t>({head.ItemCount, kMaxArticleItems,
                               (bytes.size() - ArticleHeader::kBytes) / ArticleItem::kBytes});
    for (std::size_t i = 0; i < items; ++i) {
      const ArticleItem item =
          ArticleItem::Parse(bytes.subspan(ArticleHeader::kBytes + ArticleItem::kBytes * i)
                                 .first<ArticleItem::kBytes>());
      if (item.Kind == ItemLink || item.Kind == ItemPictureLink)
        facts->Targets.push_back(item.Target);
    }
    return &*facts;
  }

  // Width and height are the first two words, low byte first: 40h 01h is 320. An offset outside
  // the file or a resource under four bytes gives default dimensions.
  PictureDimensions PictureSizeAt(std::int64_t offset) const {
    if (offset < 0 || offset >= static_cast<std::int64_t>(issue_.Bytes().size())) return {};
    const DecodedResource resource = issue_.ResourceAt(offset);
    if (resource.Bytes.size() < 4) return {};
    const auto& b = resource.Bytes;
    return {static_cast<std::uint16_t>(b[0] | b[1] << 8),
            static_cast<std::uint16_t>(b[2] | b[3] << 8)};
  }

  std::size_t FramesAt(std::int64_t offset, std::int32_t end_offset) const {
    return DecodeFlicAnimation(issue_.Bytes(), offset, end_offset, kAnimationMaxFrames)
        .Frames.size();
  }

  const IssueFile& issue_;
  const DataFileHeader& header_;
  std::map<std::uint16_t, std::optional<ArticleFacts>> articles_;
  std::map<std::uint16_t, std::optional<Section>> sections_;
  std::map<Key, std::int64_t> worst_;
  // Each key once, in the order found; worst_ alone would give them sorted.
  std::vector<Key> order_;
  std::size_t places_ = 0;
};

}  // namespace

std::vector<LinkMemoryWarning> CheckLinkMemory(std::span<const std::uint8_t> file) {
  const auto issue = IssueFile::Open(file);
  if (!issue) return {};
  // A ProgramExit from outside SectionOf ends the whole check with no warnings, including those
  // gathered before it.
  try {
    return LinkMemoryCheck(*issue).Run();
  } catch (const ProgramExit&) {
    return {};
  }
}

}  // namespace zemrak
