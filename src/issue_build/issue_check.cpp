/*
 * Checks a whole issue file and returns what it finds as a list of damage and warnings with file
 * offsets. CheckIssueFile opens the file and hands it to a Checker, whose Run goes through
 * sections, cover, pictures, lists, articles and animations. On the way the Checker notes which
 * resources something opens, and the search for unopened ones reads those notes near the end.
 * Findings go through Problem and Warning, which keep the limits; too much damage leaves Run by an
 * exception, and the findings made so far are still returned.
 */
#include "issue_build/issue_check.h"

#include <algorithm>
#include <set>

#include "format/arena_model.h"
#include "format/article_format.h"
#include "format/colour_code.h"
#include "format/cover_entries.h"
#include "format/indexed_picture_record.h"
#include "format/list_resource.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
#include "issue_build/link_memory_check.h"
#include "runtime/program_exit.h"

namespace zemrak {
namespace {

const char* StatusText(ExplodeStatus status) {
  switch (status) {
    case ExplodeStatus::Done:
      return "complete";
    case ExplodeStatus::TruncatedInput:
      return "cut off by the end of the file";
    case ExplodeStatus::BadHeader:
      return "has no valid implode header";
    case ExplodeStatus::BadStream:
      return "holds a code the format does not allow";
  }
  return "?";
}

// A damaged file can hold any number of problems (a table of 65,535 entries that all name one
// block of 65,535 bad entries): the check lists this many of each level. At that much damage it
// stops, so that its time and memory stay bounded; further warnings are only counted.
constexpr std::size_t kMaxReportedProblems = 1000;
// Thrown by Problem and caught in CheckIssueFile. It is a type of its own so that Guarded, which
// catches only ProgramExit, lets it through.
struct CheckStopped {};

class Checker {
 public:
  explicit Checker(const IssueFile& issue) : issue_(issue), header_(issue.Header()) {}

  void Run();
  // Moves the list out, so it is meant to be called once, after Run has ended or been stopped. The
  // count of unlisted warnings is added here because it is known only then.
  std::vector<IssueProblem> Problems() {
    if (unlisted_warnings_ > 0) {
      problems_.push_back({0, ProblemLevel::Warning,
                           std::to_string(unlisted_warnings_) + " more warnings are not listed"});
      unlisted_warnings_ = 0;
    }
    return std::move(problems_);
  }

 private:
  // The 1,000th damage is still listed, followed by the notice that the check stops, and then the
  // exception leaves the whole run. A caller can therefore not count on getting control back.
  void Problem(std::int64_t offset, std::string message) {
    problems_.push_back({offset, ProblemLevel::Damage, std::move(message)});
    if (++damage_ == kMaxReportedProblems) {
      problems_.push_back(
          {offset, ProblemLevel::Damage, "more problems follow; the check stops here"});
      throw CheckStopped{};
    }
  }
  // Unlike damage, warnings do not end the check: of 1,200 warnings 1,000 are listed and 200 only
  // counted, so damage found later still gets its place.
  void Warning(std::int64_t offset, std::string message) {
    if (warnings_ == kMaxReportedProblems) {
      ++unlisted_warnings_;
      return;
    }
    ++warnings_;
    problems_.push_back({offset, ProblemLevel::Warning, std::move(message)});
  }
  // True the first time a structure at this offset (of this kind) comes up: table entries that
  // share a structure have it checked once.
  bool FirstVisit(std::set<std::int64_t>& visited, std::int64_t offset) {
    return visited.insert(offset).second;
  }
  // Runs one structure's check; a read past its data is reported instead of ending the check.
  template <typename F>
  void Guarded(std::int64_t offset, const std::string& what, F&& check) {
    // Findings made before the failed read stay in the list. Only the rest of this one structure
    // goes unchecked, and the run goes on with the next.
    try {
      check();
    } catch (const ProgramExit&) {
      Problem(offset, what + " runs past the end of its data");
    }
  }
  // The offset is tested before anything is read there. After false the fault has been reported
  // already, and the caller must leave the resource alone, as it may be unset or incomplete.
  bool ResourceOk(std::int64_t offset, const std::string& what, DecodedResource& resource) {
    if (offset < 0 || offset >= static_cast<std::int64_t>(issue_.Bytes().size())) {
      Problem(offset, what + " lies outside the file");
      return false;
    }
    resource = issue_.ResourceAt(offset);
    if (resource.TooLarge) {
      Problem(offset, what + ": compressed stream decodes to more than 4 MB");
      return false;
    }
    if (resource.Status != ExplodeStatus::Done) {
      Problem(offset, what + ": compressed stream " + StatusText(resource.Status));
      return false;
    }
    return true;
  }
  // Numbers count from 1, so 0 is reported as well as count + 1, and a table without entries makes
  // every target a problem.
  void Target(std::int64_t offset, const std::string& what, std::uint16_t target,
              std::uint16_t count, const char* kind) {
    if (target < 1 || target > count) {
      Problem(offset, what + " opens " + kind + " " + std::to_string(target) + " of " +
                          std::to_string(count));
    }
  }

  void CheckSection(std::int64_t offset, const std::string& what);
  void CheckCover();
  void CheckUnreferenced();
  void CheckPicture(std::int64_t offset, const std::string& what, bool full_screen, int screen_x,
                    int screen_y);
  void CheckList(std::uint16_t n);
  void CheckArticle(std::uint16_t n);
  void CheckAnimation(std::int64_t offset, const std::string& what, std::int32_t end_offset,
                      std::size_t min_frames);

  // The checker keeps references only, so the opened issue must outlive it.
  const IssueFile& issue_;
  const DataFileHeader& header_;
  std::vector<IssueProblem> problems_;
  std::size_t damage_ = 0, warnings_ = 0, unlisted_warnings_ = 0;
  // Articles have two sets, index 1 for the information article and 0 for the others. The two
  // kinds are checked against different page widths, so a resource used as both has to be checked
  // twice.
  std::set<std::int64_t> sections_checked_, lists_checked_, articles_checked_[2];
  // The resources something opens, by offset: a section entry, a link, a cover entry, the
  // information view.
  std::set<std::int64_t> opened_sections_, opened_lists_, opened_articles_;
  // Notes the offset rather than the number, so that table entries sharing a resource count as
  // opened together. A target out of range is passed over, since the table has no offset for it;
  // Target reports it.
  void Opens(std::set<std::int64_t>& opened, std::uint16_t target, std::uint16_t count,
             std::int32_t (IssueFile::*offset)(std::uint16_t) const) {
    if (target >= 1 && target <= count) opened.insert((issue_.*offset)(target));
  }
};

// Where a section block's count lies, and an item's title and target within the item.
constexpr std::int64_t kCountAt = SectionBlock::Layout::ItemCount.Offset;
constexpr std::int64_t kTitleAt = SectionItem::Layout::Title.Offset;
constexpr std::int64_t kTargetAt = SectionItem::Layout::Target.Offset;

// The block is marked as visited before it is checked, so one that fails is not tried again
// through another table entry. The findings carry the name of the first section number that leads
// to it.
void Checker::CheckSection(std::int64_t offset, const std::string& what) {
  if (!FirstVisit(sections_checked_, offset)) return;
  Guarded(offset, what, [&] {
    const SectionBlock block = issue_.SectionAt(offset);
    if (block.Items.size() > kMaxSectionEntries) {
      Problem(offset + kCountAt, what + " has " + std::to_string(block.Items.size()) +
                                     " entries; the section view holds " +
                                     std::to_string(kMaxSectionEntries));
    }
    std::size_t longest = 0;
    for (std::size_t i = 0; i < block.Items.size(); ++i) {
      const SectionItem& item = block.Items[i];
      const std::int64_t at = offset + static_cast<std::int64_t>(SectionBlock::ItemOffset(i));
      const std::string entry = what + " entry " + std::to_string(i + 1);
      // The length byte is read from the file itself, so the test sees the stored value and does
      // not depend on what the parser made of the title.
      const std::uint8_t length = issue_.Bytes()[static_cast<std::size_t>(at + kTitleAt)];
      if (length > SectionItem::kTitleMax) {
        Problem(at + kTitleAt, entry + ": title length " + std::to_string(length) + " exceeds " +
                                   std::to_string(SectionItem::kTitleMax));
      }
      longest = std::max(longest, item.Title.size());
      // For each kind that opens something, Target reports a bad number and Opens notes a good
      // one. A new kind needs both calls, or its resources would be warned about as opened by
      // nothing.
      switch (static_cast<SectionItemKind>(item.Kind)) {
        case SectionItemKind::Heading:
          break;
        case SectionItemKind::Article:
          Target(at + kTargetAt, entry, item.Target, header_.ArticleCount, "article");
          Opens(opened_articles_, item.Target, header_.ArticleCount, &IssueFile::ArticleOffset);
          break;
        case SectionItemKind::Section:
          Target(at + kTargetAt, entry, item.Target, header_.SectionCount, "section");
          Opens(opened_sections_, item.Target, header_.SectionCount, &IssueFile::SectionOffset);
          break;
        case SectionItemKind::List:
          Target(at + kTargetAt, entry, item.Target, header_.ListCount, "list");
          Opens(opened_lists_, item.Target, header_.ListCount, &IssueFile::ListOffset);
          break;
        default:
          Warning(at, entry + " is of kind " + std::to_string(item.Kind) + ", which opens nothing");
      }
    }
    // Titles of up to 78 characters fit. The longest one decides the panel's width, so the block
    // gets one problem however many titles are too long.
    if (longest > 78) {
      Problem(offset, what + " has a title of " + std::to_string(longest) +
                          " characters; its panel would be wider than the screen");
    }
  });
}

// The cover reads the targets of the first four entries of its block and nothing else of it.
void Checker::CheckCover() {
  const std::int64_t offset = header_.CoverBlockOffset;
  const std::int64_t size = static_cast<std::int64_t>(issue_.Bytes().size());
  constexpr std::size_t kEntries = DataFileHeader::kCoverEntries;
  // ItemOffset(4) is where a fifth entry would begin, so this test covers the head and all four
  // entries. The reads below rely on it, as they do not run inside Guarded.
  if (offset < 0 || offset + static_cast<std::int64_t>(SectionBlock::ItemOffset(kEntries)) > size) {
    Problem(offset, "cover block: its four entries do not lie within the file");
    return;
  }
  const auto bytes = issue_.From(offset);
  const std::uint16_t count =
      SectionBlock::ParseHead(bytes.first<SectionBlock::kItemsOffset>()).ItemCount;
  // Too few entries is damage, yet the check goes on: the bytes of all four places lie within the
  // file, and the cover reads them whatever the count says.
  if (count < kEntries) {
    Problem(offset + kCountAt,
            "cover block has " + std::to_string(count) + " entries; the cover reads four");
  } else if (count > kEntries) {
    // The entries beyond the fourth are never read, so a file that ends among them is no harm.
    const std::int64_t whole =
        (size - offset - static_cast<std::int64_t>(SectionBlock::kItemsOffset)) /
        static_cast<std::int64_t>(SectionItem::kBytes);
    // The value of whole is the number of complete entries that fit before the file ends. With a
    // count of 9 and room for 6, the message names entry 7 as the one cut off.
    Warning(offset + kCountAt,
            "cover block has " + std::to_string(count) +
                " entries; the cover shows the first four" +
                (whole < count ? "; the file ends within entry " + std::to_string(whole + 1)
                               : std::string()));
  }
  for (std::size_t k = 0; k < kEntries; ++k) {
    const std::size_t at = SectionBlock::ItemOffset(k);
    const SectionItem item = SectionItem::Parse(bytes.subspan(at).first<SectionItem::kBytes>());
    const std::string entry = "cover entry " + std::to_string(k + 1);
    Target(offset + static_cast<std::int64_t>(at) + kTargetAt, entry, item.Target,
           header_.SectionCount, "section");
    Opens(opened_sections_, item.Target, header_.SectionCount, &IssueFile::SectionOffset);
    // The target is checked for all four places, but the kind only for entries the block claims to
    // have. With a count of 2, entries 3 and 4 get no warning about their kind.
    if (k < count && item.Kind != static_cast<std::uint8_t>(SectionItemKind::Section)) {
      Warning(offset + static_cast<std::int64_t>(at),
              entry + " is of kind " + std::to_string(item.Kind) +
                  "; the cover opens its target as a section");
    }
  }
}

// A resource that nothing opens: no section entry, link, cover entry or the information view.
// Entries of a table that share one resource are one resource.
void Checker::CheckUnreferenced() {
  // One row per offset table: where its entries start in the file, how a number is turned into an
  // offset, and the set of offsets noted as opened.
  struct Table {
    const char* kind;
    std::uint16_t count;
    std::int64_t start;
    std::int32_t (IssueFile::*offset)(std::uint16_t) const;
    const std::set<std::int64_t>* opened;
  };
  const Table tables[] = {
      {"section", header_.SectionCount, DataFileHeader::kBytes, &IssueFile::SectionOffset,
       &opened_sections_},
      {"list", header_.ListCount, header_.ListTableStart(), &IssueFile::ListOffset, &opened_lists_},
      {"article", header_.ArticleCount, header_.ArticleTableStart(), &IssueFile::ArticleOffset,
       &opened_articles_},
  };
  for (const Table& t : tables) {
    std::set<std::int64_t> reported;
    // The counter is wider than the count. A 16-bit one would wrap from 65,535 to 0 and never end
    // the loop.
    for (unsigned n = 1; n <= t.count; ++n) {
      const std::int64_t offset = (issue_.*t.offset)(static_cast<std::uint16_t>(n));
      // A resource shared by several numbers is warned about once, under the lowest. Opened means
      // named by some entry or link, not reachable from the cover: two articles that link only to
      // each other both count as opened.
      if (t.opened->contains(offset) || !reported.insert(offset).second) continue;
      // Table entries are four bytes each, so number 3 is reported at the table's start plus 8.
      Warning(t.start + 4 * (static_cast<std::int64_t>(n) - 1),
              std::string(t.kind) + " " + std::to_string(n) + " is opened by nothing");
    }
  }
}

// The name in what is more than message text: "information picture" and "article backdrop" select
// their own size rules, so these strings must stay the same as in Run. The size tests form one
// chain, and a picture gets at most one size problem. The position matters only in the last test,
// where a picture ending exactly at the screen's edge still passes.
void Checker::CheckPicture(std::int64_t offset, const std::string& what, bool full_screen,
                           int screen_x, int screen_y) {
  DecodedResource resource;
  if (!ResourceOk(offset, what, resource)) return;
  const auto picture = IndexedPictureRecord::Parse(resource.Bytes);
  if (!picture) {
    Problem(offset, what + ": picture data shorter than its size says");
    return;
  }
  // The loader moves even byte counts: a picture of an odd size may have one byte more.
  const std::size_t bytes = picture->Bytes() + picture->Bytes() % 2;
  // A picture of 1,005 bytes may decode to 1,006 but not to 1,007, while one of 1,006 gets no
  // spare byte.
  if (resource.Bytes.size() > bytes) {
    Problem(offset, what + ": compressed stream decodes to " +
                        std::to_string(resource.Bytes.size()) + " bytes, more than the " +
                        std::to_string(picture->Bytes()) + " of its picture");
  }
  // A stream that decodes completely can still disagree with the room stored for it, so this is
  // tested apart from ResourceOk. Neither finding ends the check, as the picture's size can still
  // be judged.
  if (const IssueFile::StreamFit fit = issue_.FitOfStream(offset); fit.RunsPast) {
    Problem(offset, what + ": compressed stream runs past the " +
                        std::to_string(fit.StoredBytes) + " bytes stored for it");
  } else if (fit.UnusedBytes > 0) {
    Problem(offset, what + ": compressed stream ends " + std::to_string(fit.UnusedBytes) +
                        " bytes or more before the end of the " + std::to_string(fit.StoredBytes) +
                        " bytes stored for it");
  }
  const std::string size = std::to_string(picture->Width) + " x " + std::to_string(picture->Height);
  const int screen_width = kFullScreen.bx;
  const int screen_height = kFullScreen.by;
  const std::string screen = std::to_string(screen_width) + " x " + std::to_string(screen_height);
  if (picture->Width == 0 || picture->Width > 15998) {
    Problem(offset, what + " is " + size + " pixels; its width must be 1 to 15998");
  } else if (full_screen && (picture->Width != screen_width || picture->Height != screen_height)) {
    Problem(offset, what + " is " + size + " pixels; it must be " + screen);
  } else if (what == "information picture" &&
             (picture->Width < kInfoPictureMinWidth || picture->Width > screen_width ||
              picture->Height != screen_height)) {
    // The panel slides in with the picture's columns up to 202, all its rows; a picture larger
    // than the screen would not convert in the room the reader gives it.
    Problem(offset, what + " is " + size + " pixels; it must be " +
                        std::to_string(kInfoPictureMinWidth) + " to " + screen);
  } else if (what == "article backdrop" &&
             (picture->Width != screen_width || picture->Height < kArticleBackdropMinHeight)) {
    Problem(offset, what + " is " + size + " pixels; it must be " + std::to_string(screen_width) +
                        " wide and at least " + std::to_string(kArticleBackdropMinHeight) +
                        " high");
  } else if (screen_x + picture->Width > screen_width ||
             screen_y + picture->Height > screen_height) {
    Problem(offset, what + " of " + size + " pixels at (" + std::to_string(screen_x) + ", " +
                        std::to_string(screen_y) + ") reaches beyond the screen");
  }
}

void Checker::CheckList(std::uint16_t n) {
  const std::int64_t offset = issue_.ListOffset(n);
  const std::string what = "list " + std::to_string(n);
  if (!FirstVisit(lists_checked_, offset)) return;
  DecodedResource resource;
  if (!ResourceOk(offset, what, resource)) return;
  Guarded(offset, what, [&] {
    const ListResource list = ListResource::Parse(resource.Bytes);
    // The first byte is the title's stored length, and it is compared before any trimming by the
    // parser could hide an excess.
    if (resource.Bytes[0] > ListResource::kTitleMax) Problem(offset, what + ": title too long");
    if (list.Entries.size() > ListResource::kMaxEntries) {
      Problem(offset,
              what + " has " + std::to_string(list.Entries.size()) + " entries; at most 100");
    } else if (list.Entries.size() > 5) {
      // Six to 100 entries are damage too, with a message that names the tighter limit of the
      // chart; above 100 only the first message appears.
      Problem(offset, what + " has " + std::to_string(list.Entries.size()) +
                          " entries; the chart view has room for five");
    }
    for (std::size_t i = 0; i < list.Entries.size(); ++i) {
      const std::size_t at = ListResource::kEntriesOffset + ChartEntry::kBytes * i;
      const std::string entry = what + " entry " + std::to_string(i + 1);
      if (resource.Bytes[at] > ChartEntry::kLabelMax) Problem(offset, entry + ": label too long");
      // Within an entry the label's length byte comes first and the unit's lies at byte 83, so for
      // entry 2 it is one entry size further on.
      if (resource.Bytes[at + 83] > ChartEntry::kUnitMax)
        Problem(offset, entry + ": unit too long");
      if (list.Entries[i].Value < 0) Problem(offset, entry + ": negative value");
    }
    // An empty list has to be excluded by hand, because all_of is true for an empty range.
    if (!list.Entries.empty() && std::all_of(list.Entries.begin(), list.Entries.end(),
                                             [](const ChartEntry& e) { return e.Value == 0; })) {
      Problem(offset, what + ": every value is 0; the chart divides by the largest");
    }
  });
}

void Checker::CheckArticle(std::uint16_t n) {
  const std::int64_t offset = issue_.ArticleOffset(n);
  const std::string what = "article " + std::to_string(n);
  const bool info = n == header_.InfoArticleNumber();
  // The same resource comes through here a second time only if it serves both as the information
  // article and as an ordinary one.
  if (!FirstVisit(articles_checked_[info ? 1 : 0], offset)) return;
  DecodedResource resource;
  if (!ResourceOk(offset, what, resource)) return;
  const int view_width = info ? 240 : 640;
  Guarded(offset, what, [&] {
    const StoredArticle article = StoredArticle::Parse(resource.Bytes);
    const ArticleHeader& header = article.Header;
    if (resource.Bytes[0] > ArticleHeader::kTitleMax) Problem(offset, what + ": title too long");
    if (header.ItemCount > kMaxArticleItems) {
      Problem(offset, what + " has " + std::to_string(header.ItemCount) + " items; at most 100");
    }
    if (header.LineCount == 0) Problem(offset, what + " has no lines");
    const auto carriage_returns = std::count(article.Text.begin(), article.Text.end(), '\r');
    // One line end more than there are lines is accepted: an article of 10 lines may hold 11, and
    // 12 are reported.
    if (carriage_returns > header.LineCount + 1) {
      Problem(offset, what + ": its text holds " + std::to_string(carriage_returns) +
                          " line ends for " + std::to_string(header.LineCount) + " lines");
    }
    const std::vector<std::string> lines = article.Lines();
    // Each flag limits its kind of finding to the first line that shows it, so a long damaged
    // article cannot use up the limits by itself.
    bool long_line = false, wide_line = false, bad_code = false, line_feed = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      const std::string where = what + " line " + std::to_string(n + 1);
      if (line.size() > kMaxStoredLineBytes) {
        if (!long_line) {
          Problem(offset, where + " has " + std::to_string(line.size()) + " bytes; at most 255");
        }
        // An overlong line is not examined further, even when an earlier line has already been
        // reported.
        long_line = true;
        continue;
      }
      if (!line_feed && line.find('\n') != std::string::npos) {
        line_feed = true;
        Warning(offset, where +
                            " holds the code of LF (0Ah) without a CR before it; the reader "
                            "shows it as a character");
      }
      std::size_t columns = 0;
      for (std::size_t b = 0; b < line.size(); ++b) {
        // A valid colour code takes no column: b moves on by the whole code, the last byte of it
        // through the loop's own step. A code and ten letters make ten columns. A mark without its
        // digits falls through and is counted byte by byte, since it is drawn as text.
        if (ColourCodeMarkAt(line, b)) {
          if (ColourCodeAt(line, b)) {
            b += kColourCodeBytes - 1;
            continue;
          }
          if (!bad_code) {
            bad_code = true;
            Warning(offset, where +
                                " holds @X without two colour digits (0-9, A-F); the reader "
                                "draws it as text");
          }
        }
        ++columns;
      }
      const std::size_t page_columns = info ? kInfoArticleColumns : kArticleColumns;
      if (columns > page_columns && !wide_line) {
        wide_line = true;
        Warning(offset, where + " is " + std::to_string(columns) + " columns wide; the " +
                            (info ? "information panel" : "page") + " shows " +
                            std::to_string(page_columns));
      }
    }
    for (std::size_t i = 0; i < article.Items.size(); ++i) {
      const ArticleItem& item = article.Items[i];
      const std::string entry = what + " item " + std::to_string(i + 1);
      // The item's place in the decoded bytes, needed for the raw length byte below.
      const std::size_t at = ArticleHeader::kBytes + ArticleItem::kBytes * i;
      // This relies on ItemPictureLink being the highest kind. An unknown kind is skipped before
      // its target or area is given a meaning.
      if (item.Kind > ItemPictureLink) {
        Warning(offset, entry + " is of kind " + std::to_string(item.Kind) +
                            ", which shows and opens nothing");
        continue;
      }
      if (item.IsLink()) {
        Target(offset, entry, item.Target, header_.ArticleCount, "article");
        Opens(opened_articles_, item.Target, header_.ArticleCount, &IssueFile::ArticleOffset);
      }
      if (item.Kind == ItemLink && resource.Bytes[at + 9] > ArticleItem::kLinkTextMax) {
        Problem(offset, entry + ": link text too long");
      }
      if (!item.HasPicture()) continue;
      // The corners are widened to long before they are subtracted, so reversed or extreme ones
      // give a true negative or large size for the next test to catch.
      const long width = long{item.Area.bx} - item.Area.ax,
                 height = long{item.Area.by} - item.Area.ay;
      // The sides are tested before their product, because two negative sides would multiply to a
      // harmless looking positive number. An area of 176 x 112 is 19712 pixels and just passes.
      if (width <= 0 || height <= 0 ||
          width * height > static_cast<long>(kMaxArticlePicturePixels)) {
        Problem(offset, entry + ": picture area of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels; at most 19712 pixels");
        continue;
      }
      // There is no test against a lower edge. The line test follows in the else branch, where the
      // top is known not to be negative: a top of 20 is 4 rows into its line, and drawing begins
      // at row 32.
      if (item.Area.ax < 0 || item.Area.bx > view_width || item.Area.ay < 0) {
        Problem(offset, entry + ": picture reaches beyond the page's edges");
      } else if (item.Area.ay % 16 != 0) {
        Warning(offset, entry + ": picture starts " + std::to_string(item.Area.ay % 16) +
                            " rows into a line; the reader draws it from the next line's top on");
      }
      // Pictures runs parallel to Items, so the same index serves both, and an empty place means
      // the picture could not be read.
      const auto& picture = article.Pictures[i];
      if (!picture) {
        Problem(offset, entry + ": picture at " + std::to_string(item.PictureOffset) +
                            " cannot be read from the article's data");
      } else if (picture->Width != width || picture->Height != height) {
        Problem(offset, entry + ": picture of " + std::to_string(picture->Width) + " x " +
                            std::to_string(picture->Height) + " in an area of " +
                            std::to_string(width) + " x " + std::to_string(height));
      }
    }
  });
}

// The frame limit is passed to the decoder, which reports an animation that exceeds it as a
// problem of its own.
void Checker::CheckAnimation(std::int64_t offset, const std::string& what, std::int32_t end_offset,
                             std::size_t min_frames) {
  const FlicDecodeResult result =
      DecodeFlicAnimation(issue_.Bytes(), offset, end_offset, kAnimationMaxFrames);
  for (const auto& [at, message] : result.Problems) Problem(at, what + ": " + message);
  // After a decoding problem the size and the number of frames say little, so they are not judged
  // on top of it.
  if (!result.Problems.empty()) return;
  if (result.Header.Width < kAnimationFrameWidth || result.Header.Height < kAnimationFrameHeight) {
    // In a FLIC header the width is stored at byte 8, with the height right behind it.
    Problem(offset + 8, what + " frames are " + std::to_string(result.Header.Width) + " x " +
                            std::to_string(result.Header.Height) + "; the item shows 200 x 160");
  }
  if (result.Frames.size() < min_frames) {
    Problem(offset, what + " has " + std::to_string(result.Frames.size()) +
                        " frames; the item needs " + std::to_string(min_frames));
  }
}

// The order matters at the end: the search for unopened resources needs the notes of the sections,
// the cover, the information view and all articles. If the check stops early, that search is never
// reached and cannot give false warnings.
void Checker::Run() {
  if (!header_.SignatureValid())
    Problem(0, "the signature is not \"Zemrak\" followed by a zero byte");
  for (unsigned n = 1; n <= header_.SectionCount; ++n) {
    CheckSection(issue_.SectionOffset(n), "section " + std::to_string(n));
  }
  CheckCover();
  Target(17, "the information view", header_.InfoArticleNumber(), header_.ArticleCount, "article");
  // The information view opens its article straight from the header, without an entry or link, so
  // it has to be noted here.
  Opens(opened_articles_, header_.InfoArticleNumber(), header_.ArticleCount,
        &IssueFile::ArticleOffset);
  CheckPicture(header_.TitlePicture, "title picture", true, 0, 0);
  CheckPicture(header_.BackgroundPicture, "cover picture", true, 0, 0);
  CheckPicture(header_.ListBackground, "list background", true, 0, 0);
  CheckPicture(header_.InfoPicture, "information picture", false, 0, 0);
  CheckPicture(header_.ArticleBackdrop, "article backdrop", false, 0, 0);
  for (int k = 0; k < DataFileHeader::kCoverEntries; ++k) {
    // The position comes from the reader's fixed table, so each of these pictures is tested at the
    // place where it is drawn.
    const Point at = kCoverEntryPositions[static_cast<std::size_t>(k)];
    CheckPicture(header_.CoverPicture(k), "cover entry picture " + std::to_string(k + 1), false,
                 at.x, at.y);
  }
  for (unsigned n = 1; n <= header_.ListCount; ++n) CheckList(n);
  for (unsigned n = 1; n <= header_.ArticleCount; ++n) CheckArticle(n);
  CheckAnimation(header_.ExitAnimation, "exit animation", kExitAnimationEndOffset,
                 kExitAnimationMinFrames);
  CheckAnimation(header_.InfoAnimation, "information animation", kInfoAnimationEndOffset,
                 kInfoAnimationMinFrames);
  CheckUnreferenced();
  // These findings are only warnings, so they can fill the list but not stop the check.
  for (const LinkMemoryWarning& w : CheckLinkMemory(issue_.Bytes())) Warning(w.Offset, w.Message);
}

}  // namespace

// Counts entries of the list, notices included: a check stopped by damage gives 1,001, the 1,000
// problems and the line saying that it stopped.
std::size_t CountProblems(const std::vector<IssueProblem>& problems, ProblemLevel level) {
  return static_cast<std::size_t>(std::count_if(
      problems.begin(), problems.end(), [&](const IssueProblem& p) { return p.Level == level; }));
}

// Does not fail on a damaged file; the damage is the result. An empty list means that nothing was
// found.
std::vector<IssueProblem> CheckIssueFile(std::span<const std::uint8_t> file) {
  const auto issue = IssueFile::Open(file);
  if (!issue) {
    // Open gives no reason for its failure, so the message is chosen by the file's size: 64 bytes
    // are too short for the header, and from 65 on the tables are named.
    return {{0, ProblemLevel::Damage,
             file.size() < DataFileHeader::kBytes
                 ? "the file is shorter than the 65-byte header"
                 : "the offset tables run past the end of the file"}};
  }
  Checker checker(*issue);
  // Stopping is a normal way to end here, so the handler is empty and the problems gathered up to
  // that point are returned.
  try {
    checker.Run();
  } catch (const CheckStopped&) {
  }
  return checker.Problems();
}

}  // namespace zemrak
