#include "issue_build/issue_check.h"

#include <algorithm>
#include <set>

#include "issue_build/flic_animation.h"
#include "format/article_format.h"
#include "format/indexed_picture_record.h"
#include "format/list_resource.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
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
// block of 65,535 bad entries): the check reports this many and then stops, so that its time and
// memory stay bounded.
constexpr std::size_t kMaxReportedProblems = 1000;
struct CheckStopped {};

class Checker {
 public:
  explicit Checker(const IssueFile& issue) : issue_(issue), header_(issue.Header()) {}

  void Run();
  std::vector<IssueProblem> Problems() { return std::move(problems_); }

 private:
  void Problem(std::int64_t offset, std::string message) {
    problems_.push_back({offset, std::move(message)});
    if (problems_.size() == kMaxReportedProblems) {
      problems_.push_back({offset, "more problems follow; the check stops here"});
      throw CheckStopped{};
    }
  }
  // True the first time a structure at this offset (of this kind) comes up: table entries that
  // share a structure have it checked once.
  bool FirstVisit(std::set<std::int64_t>& visited, std::int64_t offset) {
    return visited.insert(offset).second;
  }
  // Runs one structure's check; a read past its data is reported instead of ending the check.
  template <typename F>
  void Guarded(std::int64_t offset, const std::string& what, F&& check) {
    try {
      check();
    } catch (const ProgramExit&) {
      Problem(offset, what + " runs past the end of its data");
    }
  }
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
  void Target(std::int64_t offset, const std::string& what, std::uint16_t target,
              std::uint16_t count, const char* kind) {
    if (target < 1 || target > count) {
      Problem(offset, what + " opens " + kind + " " + std::to_string(target) + " of " +
                          std::to_string(count));
    }
  }

  void CheckSection(std::int64_t offset, const std::string& what);
  void CheckPicture(std::int64_t offset, const std::string& what, bool full_screen, int screen_x,
                    int screen_y);
  void CheckList(std::uint16_t n);
  void CheckArticle(std::uint16_t n);
  void CheckAnimation(std::int64_t offset, const std::string& what, std::int32_t end_offset,
                      std::size_t min_frames);

  const IssueFile& issue_;
  const DataFileHeader& header_;
  std::vector<IssueProblem> problems_;
  std::set<std::int64_t> sections_checked_, lists_checked_, articles_checked_[2];
};

void Checker::CheckSection(std::int64_t offset, const std::string& what) {
  if (!FirstVisit(sections_checked_, offset)) return;
  Guarded(offset, what, [&] {
    const SectionBlock block = issue_.SectionAt(offset);
    if (block.Items.size() > kMaxSectionEntries) {
      Problem(offset + 80, what + " has " + std::to_string(block.Items.size()) +
                               " entries; the section view holds 400");
    }
    std::size_t longest = 0;
    for (std::size_t i = 0; i < block.Items.size(); ++i) {
      const SectionItem& item = block.Items[i];
      const std::int64_t at = offset + 82 + 84 * static_cast<std::int64_t>(i);
      const std::string entry = what + " entry " + std::to_string(i + 1);
      const std::uint8_t length = issue_.Bytes()[static_cast<std::size_t>(at + 1)];
      if (length > SectionItem::kTitleMax) {
        Problem(at + 1, entry + ": title length " + std::to_string(length) + " exceeds 80");
      }
      longest = std::max(longest, item.Title.size());
      switch (item.Kind) {
        case 0:
          break;
        case 1:
          Target(at + 82, entry, item.Target, header_.ArticleCount, "article");
          break;
        case 2:
          Target(at + 82, entry, item.Target, header_.SectionCount, "section");
          break;
        case 3:
          Target(at + 82, entry, item.Target, header_.ListCount, "list");
          break;
        default:
          Problem(at, entry + " is of kind " + std::to_string(item.Kind) + ", which opens nothing");
      }
    }
    if (longest > 78) {
      Problem(offset, what + " has a title of " + std::to_string(longest) +
                          " characters; its panel would be wider than the screen");
    }
  });
}

void Checker::CheckPicture(std::int64_t offset, const std::string& what, bool full_screen,
                           int screen_x, int screen_y) {
  DecodedResource resource;
  if (!ResourceOk(offset, what, resource)) return;
  const auto picture = IndexedPictureRecord::Parse(resource.Bytes);
  if (!picture) {
    Problem(offset, what + ": picture data shorter than its size says");
    return;
  }
  const std::string size = std::to_string(picture->Width) + " x " + std::to_string(picture->Height);
  if (picture->Width == 0 || picture->Width > 15998) {
    Problem(offset, what + " is " + size + " pixels; its width must be 1 to 15998");
  } else if (full_screen && (picture->Width != 640 || picture->Height != 480)) {
    Problem(offset, what + " is " + size + " pixels; it must be 640 x 480");
  } else if (what == "article backdrop" && (picture->Width != 640 || picture->Height < 31)) {
    // The article view takes its title strip, rows 15 to 30, from the backdrop's full width.
    Problem(offset, what + " is " + size + " pixels; it must be 640 wide and at least 31 high");
  } else if (screen_x + picture->Width > 640 || screen_y + picture->Height > 480) {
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
    if (resource.Bytes[0] > ListResource::kTitleMax) Problem(offset, what + ": title too long");
    if (list.Entries.size() > ListResource::kMaxEntries) {
      Problem(offset,
              what + " has " + std::to_string(list.Entries.size()) + " entries; at most 100");
    } else if (list.Entries.size() > 5) {
      Problem(offset, what + " has " + std::to_string(list.Entries.size()) +
                          " entries; the chart view has room for five");
    }
    for (std::size_t i = 0; i < list.Entries.size(); ++i) {
      const std::size_t at = ListResource::kEntriesOffset + ChartEntry::kBytes * i;
      const std::string entry = what + " entry " + std::to_string(i + 1);
      if (resource.Bytes[at] > ChartEntry::kLabelMax) Problem(offset, entry + ": label too long");
      if (resource.Bytes[at + 83] > ChartEntry::kUnitMax)
        Problem(offset, entry + ": unit too long");
      if (list.Entries[i].Value < 0) Problem(offset, entry + ": negative value");
    }
  });
}

void Checker::CheckArticle(std::uint16_t n) {
  const std::int64_t offset = issue_.ArticleOffset(n);
  const std::string what = "article " + std::to_string(n);
  const bool info = n == header_.InfoArticleNumber();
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
    if (carriage_returns > header.LineCount + 1) {
      Problem(offset, what + ": its text holds " + std::to_string(carriage_returns) +
                          " line ends for " + std::to_string(header.LineCount) + " lines");
    }
    for (const std::string& line : article.Lines()) {
      if (line.size() > kMaxStoredLineBytes) {
        Problem(offset,
                what + ": a line of " + std::to_string(line.size()) + " bytes; at most 255");
        break;
      }
    }
    for (std::size_t i = 0; i < article.Items.size(); ++i) {
      const ArticleItem& item = article.Items[i];
      const std::string entry = what + " item " + std::to_string(i + 1);
      const std::size_t at = ArticleHeader::kBytes + ArticleItem::kBytes * i;
      if (item.Kind > ItemPictureLink) {
        Problem(offset, entry + " is of kind " + std::to_string(item.Kind));
        continue;
      }
      if (item.IsLink()) Target(offset, entry, item.Target, header_.ArticleCount, "article");
      if (item.Kind == ItemLink && resource.Bytes[at + 9] > ArticleItem::kLinkTextMax) {
        Problem(offset, entry + ": link text too long");
      }
      if (!item.HasPicture()) continue;
      const long width = long{item.Area.bx} - item.Area.ax,
                 height = long{item.Area.by} - item.Area.ay;
      if (width <= 0 || height <= 0 ||
          width * height > static_cast<long>(kMaxArticlePicturePixels)) {
        Problem(offset, entry + ": picture area of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels; at most 19712 pixels");
        continue;
      }
      if (item.Area.ax < 0 || item.Area.bx > view_width || item.Area.ay < 0) {
        Problem(offset, entry + ": picture reaches beyond the page's edges");
      }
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

void Checker::CheckAnimation(std::int64_t offset, const std::string& what, std::int32_t end_offset,
                             std::size_t min_frames) {
  const FlicDecodeResult result =
      DecodeFlicAnimation(issue_.Bytes(), offset, end_offset, kAnimationMaxFrames);
  for (const auto& [at, message] : result.Problems) Problem(at, what + ": " + message);
  if (!result.Problems.empty()) return;
  if (result.Header.Width < kAnimationFrameWidth || result.Header.Height < kAnimationFrameHeight) {
    Problem(offset + 8, what + " frames are " + std::to_string(result.Header.Width) + " x " +
                            std::to_string(result.Header.Height) + "; the item shows 200 x 160");
  }
  if (result.Frames.size() < min_frames) {
    Problem(offset, what + " has " + std::to_string(result.Frames.size()) +
                        " frames; the item needs " + std::to_string(min_frames));
  }
}

void Checker::Run() {
  if (!header_.SignatureValid())
    Problem(0, "the signature is not \"Zemrak\" followed by a zero byte");
  for (unsigned n = 1; n <= header_.SectionCount; ++n) {
    CheckSection(issue_.SectionOffset(n), "section " + std::to_string(n));
  }
  CheckSection(header_.CoverBlockOffset, "cover block");
  Guarded(header_.CoverBlockOffset, "cover block", [&] {
    const SectionBlock cover = issue_.SectionAt(header_.CoverBlockOffset);
    if (cover.Items.size() < 4) {
      Problem(header_.CoverBlockOffset + 80, "cover block has " +
                                                 std::to_string(cover.Items.size()) +
                                                 " entries; the cover opens four");
    }
    for (std::size_t k = 0; k < std::min<std::size_t>(4, cover.Items.size()); ++k) {
      Target(header_.CoverBlockOffset + 164 + 84 * static_cast<std::int64_t>(k),
             "cover entry " + std::to_string(k + 1), cover.Items[k].Target, header_.SectionCount,
             "section");
    }
  });
  Target(17, "the information view", header_.InfoArticleNumber(), header_.ArticleCount, "article");
  CheckPicture(header_.TitlePicture, "title picture", true, 0, 0);
  CheckPicture(header_.BackgroundPicture, "cover picture", true, 0, 0);
  CheckPicture(header_.ListBackground, "list background", true, 0, 0);
  CheckPicture(header_.InfoPicture, "information picture", true, 0, 0);
  CheckPicture(header_.ArticleBackdrop, "article backdrop", false, 0, 0);
  constexpr int kCoverPositions[4][2] = {{159, 131}, {135, 161}, {157, 203}, {109, 239}};
  for (int k = 0; k < 4; ++k) {
    CheckPicture(header_.CoverPicture(k), "cover entry picture " + std::to_string(k + 1), false,
                 kCoverPositions[k][0], kCoverPositions[k][1]);
  }
  for (unsigned n = 1; n <= header_.ListCount; ++n) CheckList(n);
  for (unsigned n = 1; n <= header_.ArticleCount; ++n) CheckArticle(n);
  CheckAnimation(header_.ExitAnimation, "exit animation", kExitAnimationEndOffset,
                 kExitAnimationMinFrames);
  CheckAnimation(header_.InfoAnimation, "information animation", kInfoAnimationEndOffset,
                 kInfoAnimationMinFrames);
}

}  // namespace

std::vector<IssueProblem> CheckIssueFile(std::span<const std::uint8_t> file) {
  const auto issue = IssueFile::Open(file);
  if (!issue) {
    return {{0, file.size() < DataFileHeader::kBytes
                    ? "the file is shorter than the 65-byte header"
                    : "the offset tables run past the end of the file"}};
  }
  Checker checker(*issue);
  try {
    checker.Run();
  } catch (const CheckStopped&) {
  }
  return checker.Problems();
}

}  // namespace zemrak
