// The sample issue the build makes: it builds again from its sources to the same bytes, the
// checker finds nothing in it, and its contents show every feature of the reader: four cover
// sections, nested and scrolling sections, headings, long articles, links and pictures, colour
// codes and two charts, one of them measured on the issue itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "sample/built_sample.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::BuiltSample;
using test_support::ReadFileBytes;
using test_support::RunProcess;
using test_support::ToolPath;

const std::string kMake = ToolPath("zemrak-make");
const std::string kDump = ToolPath("zemrak-dump");

class SampleIssueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sample_.error.empty()) << sample_.error; }
  const BuiltSample& sample_ = test_support::TheBuiltSample();
};

// Every section, by number, with the cover block as number 0.
std::map<std::uint16_t, const SectionBlock*> AllSections(const BuiltSample& s) {
  std::map<std::uint16_t, const SectionBlock*> all{{0, &s.cover}};
  for (const auto& [n, block] : s.sections) all[n] = &block;
  return all;
}

TEST_F(SampleIssueTest, BuildsAgainFromItsSourcesToTheSameBytes) {
  test_support::TempDir dir;
  const auto made =
      RunProcess(kMake, {test_support::SampleSourcesDir().string(), "-o", "out"}, dir.Path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_TRUE(ReadFileBytes(dir.Path() / "out/zemrak6.dat") == sample_.data_file);
  EXPECT_TRUE(ReadFileBytes(dir.Path() / "out/zemrak6.s3m") == sample_.music);
}

TEST_F(SampleIssueTest, CheckerFindsNothing) {
  const auto checked =
      RunProcess(kDump, {"zemrak6.dat", "--check"}, test_support::SampleIssueDir());
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("no problems found"), std::string::npos) << checked.out;
}

TEST_F(SampleIssueTest, CoverOpensFourDifferentSections) {
  ASSERT_GE(sample_.cover.Items.size(), 4u);
  std::set<std::uint16_t> targets;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const SectionItem& item = sample_.cover.Items[k];
    EXPECT_EQ(item.Kind, static_cast<std::uint8_t>(SectionItemKind::Section));
    EXPECT_TRUE(sample_.sections.contains(item.Target));
    targets.insert(item.Target);
  }
  EXPECT_EQ(targets.size(), 4u);
}

TEST_F(SampleIssueTest, EveryTargetExistsAndEveryPartIsReachable) {
  std::set<std::uint16_t> sections, articles{sample_.header.InfoArticleNumber()}, lists;
  std::vector<std::uint16_t> to_visit{0};
  std::set<std::uint16_t> visited;
  const auto all = AllSections(sample_);
  while (!to_visit.empty()) {
    const std::uint16_t n = to_visit.back();
    to_visit.pop_back();
    if (!visited.insert(n).second) continue;
    const auto& items = all.at(n)->Items;
    for (std::size_t i = 0; i < items.size() && (n != 0 || i < 4); ++i) {
      const SectionItem& item = items[i];
      SCOPED_TRACE(testing::Message() << "section " << n << " entry " << i + 1);
      EXPECT_LE(item.Kind, 3);
      if (item.Kind == 1) {
        EXPECT_TRUE(sample_.articles.contains(item.Target));
        articles.insert(item.Target);
      } else if (item.Kind == 2) {
        ASSERT_TRUE(sample_.sections.contains(item.Target));
        to_visit.push_back(item.Target);
      } else if (item.Kind == 3) {
        EXPECT_TRUE(sample_.lists.contains(item.Target));
        lists.insert(item.Target);
      }
    }
  }
  // Articles reached through links count as reachable too.
  for (bool grew = true; grew;) {
    grew = false;
    for (const std::uint16_t a : std::set<std::uint16_t>(articles)) {
      for (const ArticleItem& item : sample_.articles.at(a).Items) {
        if (!item.IsLink()) continue;
        EXPECT_TRUE(sample_.articles.contains(item.Target)) << "article " << a;
        grew |= articles.insert(item.Target).second;
      }
    }
  }
  EXPECT_EQ(visited.size(), sample_.sections.size() + 1) << "sections not reachable from the cover";
  EXPECT_EQ(articles.size(), sample_.articles.size()) << "articles not reachable";
  EXPECT_EQ(lists.size(), sample_.lists.size()) << "lists not reachable";
}

TEST_F(SampleIssueTest, SectionsShowNestingHeadingsAndScrolling) {
  bool nested = false, heading_first = false, scrolls = false, headings_with_titles = true;
  for (const auto& [n, block] : sample_.sections) {
    for (const SectionItem& item : block.Items) {
      nested |= item.Kind == static_cast<std::uint8_t>(SectionItemKind::Section);
      if (item.Title.empty()) headings_with_titles = false;
    }
    heading_first |= !block.Items.empty() && block.Items.front().Kind == 0;
    // The panel shows 12 entries; a longer section scrolls.
    scrolls |= block.Items.size() > 12;
  }
  EXPECT_TRUE(nested) << "no section opens another section";
  EXPECT_TRUE(heading_first) << "no section starts with a heading";
  EXPECT_TRUE(scrolls) << "no section has more than 12 entries";
  EXPECT_TRUE(headings_with_titles);
}

TEST_F(SampleIssueTest, SectionPanelsAreAllOfOneWidth) {
  // A panel is as wide as its longest title, at least 45 characters. A nested panel wider than
  // its parent would leave its outer columns on the screen when it closes; with every title
  // within 45 characters all panels cover one another exactly.
  for (const auto& [n, block] : sample_.sections) {
    for (const SectionItem& item : block.Items) {
      EXPECT_LE(item.Title.size(), 45u) << "section " << n << ": " << item.Title.size();
    }
  }
}

// The number of columns a stored line takes on the page: colour codes take none.
int Columns(const std::string& line) {
  int columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '@' && i + 3 < line.size() && line[i + 1] == 'X') {
      i += 3;
      continue;
    }
    ++columns;
  }
  return columns;
}

TEST_F(SampleIssueTest, ArticlesShowEveryKindOfContent) {
  // The editorial, the information article and at least eight more.
  EXPECT_GE(sample_.articles.size(), 10u);
  bool long_article = false, text_link = false, picture_link = false, picture = false,
       colours = false, shaped = false;
  for (const auto& [n, article] : sample_.articles) {
    SCOPED_TRACE(testing::Message() << "article " << n);
    EXPECT_FALSE(article.Header.Title.empty());
    long_article |= article.Header.LineCount > 100;
    // Written in Russian: CP866 letters А..п lie at 80h..AFh, р..я at E0h..EFh.
    const auto cyrillic = std::count_if(
        article.Text.begin(), article.Text.end(),
        [](std::uint8_t c) { return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF); });
    EXPECT_GT(cyrillic, std::ptrdiff_t(article.Text.size() / 4));
    const auto lines = article.Lines();
    EXPECT_GE(lines.size(), article.Header.LineCount);
    // The information panel's text rows are 30 columns wide, but its picture is 201 pixels
    // wide: the sample keeps that article within 25 columns so that it stands on the panel.
    const int width = n == sample_.header.InfoArticleNumber() ? 25 : 80;
    for (const std::string& line : lines) {
      EXPECT_LE(Columns(line), width) << line;
      colours |= line.find("@X") != std::string::npos;
    }
    for (std::size_t i = 0; i < article.Items.size(); ++i) {
      const ArticleItem& item = article.Items[i];
      text_link |= item.Kind == ItemLink;
      picture_link |= item.Kind == ItemPictureLink;
      picture |= item.Kind == ItemPicture;
      if (item.IsLink()) {
        EXPECT_NE(item.Target, n) << "a link back to its own article";
      }
      if (item.HasPicture()) {
        ASSERT_TRUE(article.Pictures[i].has_value());
        const IndexedPictureRecord& p = *article.Pictures[i];
        EXPECT_EQ(p.Width, item.Area.bx - item.Area.ax);
        EXPECT_EQ(p.Height, item.Area.by - item.Area.ay);
        EXPECT_LE(std::size_t{p.Width} * p.Height, kMaxArticlePicturePixels);
        EXPECT_LE(item.Area.bx, 8 * width);
        // Index 0 is transparent in article pictures: shaped pictures use it around their shape.
        const auto transparent = std::count(p.Indices.begin(), p.Indices.end(), 0);
        EXPECT_LT(transparent, std::ptrdiff_t(p.Indices.size()));
        shaped |= transparent > 0;
      }
    }
  }
  EXPECT_TRUE(long_article) << "no article of more than 100 lines";
  EXPECT_TRUE(text_link);
  EXPECT_TRUE(picture_link);
  EXPECT_TRUE(picture);
  EXPECT_TRUE(colours) << "no colour code in any article";
  EXPECT_TRUE(shaped) << "no article picture with transparent parts";
}

// The sizes the issue's own chart should show, measured on the file: each piece reaches from
// its offset to the next piece's (or the end of the file), since the pieces lie one after another.
std::map<std::string, std::int64_t> MeasuredBytes(const BuiltSample& s) {
  const IssueFile file = s.File();
  const DataFileHeader& h = s.header;
  std::map<std::int64_t, std::string> pieces{{0, "header and tables"},
                                             {h.CoverBlockOffset, "sections"}};
  for (const std::int32_t offset :
       {h.TitlePicture, h.BackgroundPicture, h.ListBackground, h.InfoPicture, h.ArticleBackdrop,
        h.CoverPicture1, h.CoverPicture2, h.CoverPicture3, h.CoverPicture4}) {
    pieces[offset] = "pictures";
  }
  pieces[h.ExitAnimation] = pieces[h.InfoAnimation] = "animations";
  for (std::uint16_t n = 1; n <= h.ArticleCount; ++n) pieces[file.ArticleOffset(n)] = "articles";
  for (std::uint16_t n = 1; n <= h.SectionCount; ++n) pieces[file.SectionOffset(n)] = "sections";
  for (std::uint16_t n = 1; n <= h.ListCount; ++n) pieces[file.ListOffset(n)] = "lists";
  std::map<std::string, std::int64_t> bytes;
  for (auto it = pieces.begin(); it != pieces.end(); ++it) {
    const auto next = std::next(it);
    bytes[it->second] +=
        (next == pieces.end() ? std::int64_t(s.data_file.size()) : next->first) - it->first;
  }
  bytes["file"] = static_cast<std::int64_t>(s.data_file.size());
  return bytes;
}

TEST_F(SampleIssueTest, TwoChartsOneOfFiveAndOneMeasuredOnTheIssue) {
  ASSERT_EQ(sample_.lists.size(), 2u);
  bool five = false, measured = false;
  const auto bytes = MeasuredBytes(sample_);
  // Section blocks are stored as they are: their measure is their size.
  std::int64_t section_bytes = std::int64_t(sample_.cover.Bytes());
  for (const auto& [n, block] : sample_.sections) section_bytes += std::int64_t(block.Bytes());
  EXPECT_EQ(bytes.at("sections"), section_bytes);
  // Kilobytes, rounded to the nearest.
  const auto kb = [&](const char* kind) { return (2 * bytes.at(kind) + 1024) / 2048; };
  for (const auto& [n, list] : sample_.lists) {
    SCOPED_TRACE(testing::Message() << "list " << n);
    // The chart has room for five boxes.
    EXPECT_LE(list.Entries.size(), 5u);
    EXPECT_FALSE(list.Title.empty());
    five |= list.Entries.size() == 5;
    for (const ChartEntry& e : list.Entries) EXPECT_GT(e.Value, 0) << "an empty bar";
    if (list.Entries.size() == 5 && list.Entries[4].Value == kb("file")) {
      measured = list.Entries[0].Value == kb("pictures") &&
                 list.Entries[1].Value == kb("animations") &&
                 list.Entries[2].Value == kb("articles") && list.Entries[3].Value == kb("sections");
    }
  }
  EXPECT_TRUE(five) << "no chart of exactly five entries";
  EXPECT_TRUE(measured) << "no chart shows the issue's own sizes: pictures " << kb("pictures")
                        << ", animations " << kb("animations") << ", articles " << kb("articles")
                        << ", sections " << kb("sections") << ", file " << kb("file") << " Kb";
}

}  // namespace
}  // namespace zemrak
