// A link the reader's memory cannot hold: the tools' warning of it and the reader's refusal, from
// the one count of the Arena, agree to the byte. A link in the information panel, and one in an
// article of a nested list, lead to an article padded to a chosen length: at the length that
// fills the Arena to its last byte and one byte below it the link opens and nothing warns; one
// byte more, or 20,851, and the check warns and the reader refuses with the same words, in the
// window's title and on standard error.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "articles/article_fixture.h"
#include "display/keyboard.h"
#include "issue_build/link_memory_check.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

// Where the link stands: in the information panel, or in an article of a list nested in the
// list of cover entry 1.
enum class Route { Panel, NestedList };

// An issue whose link (in the information article, or in article 2 of section 2, which section
// 1 holds) leads to article 3, whose decompressed bytes are padded to `bytes` behind its text.
std::vector<std::uint8_t> LinkIssue(Route route, std::size_t bytes) {
  StoredArticle info = NumberedArticle("Info", 3);
  StoredArticle listed = NumberedArticle("Listed", 3);
  (route == Route::Panel ? info : listed)
      .Items.push_back(LinkItem(Rect{0, 16, 80, 31}, "Target", 3));
  std::vector<std::uint8_t> target = NumberedArticle("Target", 3).Serialize();
  EXPECT_GE(bytes, target.size());
  target.resize(std::max(bytes, target.size()), 0);
  IssueContents contents;
  contents.articles = {info.Serialize(), listed.Serialize(), target};
  contents.info_article = 1;
  DataFileWriter writer = ArticlesDataFile(contents);
  const std::vector<std::vector<SectionItem>> sections = {
      {Entry(2, "A list of lists, its titles longer than the narrowest panel's", 2)},
      {Entry(1, "Listed", 2)}};
  AddSectionsAndCover(writer, sections, {1, 1, 1, 1});
  return writer.Build();
}

std::vector<std::string> LinkWarnings(const std::vector<std::uint8_t>& file) {
  std::vector<std::string> messages;
  for (const LinkMemoryWarning& w : CheckLinkMemory(file)) messages.push_back(w.Message);
  return messages;
}

struct Reading {
  bool opened = false;  // Enter on the link changed the screen
  std::vector<std::string> notices;
  std::string err;
};

// To the link with the keys, Enter on it, a look, then Esc until the reader ends.
Reading FollowTheLink(Route route, const std::vector<std::uint8_t>& file) {
  IssueSession s(file);
  s.Machine().SetMousePresent(false);
  std::uint64_t t = 300;
  if (route == Route::Panel) {
    s.Key(t, kKeyF1);
    t += 2200;
  } else {
    for (int list = 0; list < 2; ++list, t += 600) s.Key(t, kKeyEnter);
    s.Key(t, kKeyEnter);  // the article
    t += 600;
  }
  Reading reading;
  std::vector<std::uint16_t> before;
  s.Look(t, [&] { before = s.Machine().Screen(); });
  s.Key(t + 100, kKeyEnter);
  s.Look(t + 500, [&] { reading.opened = s.Machine().Screen() != before; });
  for (int i = 0; i < 5; ++i) s.Key(t + 1000 + 2500 * i, kKeyEsc);
  const SessionResult r = s.Run();
  EXPECT_EQ(r.exit_code, 0);
  for (const auto& notice : s.Machine().Notices()) reading.notices.push_back(notice.text);
  reading.err = r.err;
  return reading;
}

TEST(LinkMemory, TheChecksWarningAndTheReadersRefusalAgreeToTheByte) {
  for (const auto& [route, place] :
       {std::pair{Route::Panel, std::string("the information panel")},
        std::pair{Route::NestedList, std::string("article 2 (opened from section 2)")}}) {
    SCOPED_TRACE(place);
    // The length that fills the Arena exactly, as the check counts it from a longer one.
    constexpr std::size_t kProbe = 1000000;
    const std::vector<std::string> probe = LinkWarnings(LinkIssue(route, kProbe));
    ASSERT_EQ(probe.size(), 1u);
    std::smatch number;
    ASSERT_TRUE(std::regex_search(probe[0], number, std::regex("is ([0-9,]+) bytes short$")));
    const std::size_t over = std::stoul(std::regex_replace(number[1].str(), std::regex(","), ""));
    ASSERT_LT(over, kProbe - 1000);
    const std::size_t fits = kProbe - over;

    const std::string link = "the link from " + place + " to article 3 cannot open: ";
    const struct {
      std::ptrdiff_t more;
      std::string warning;  // empty when the link opens
    } kCases[] = {
        {-1, ""},
        {0, ""},
        {1, link + "the reader's memory is 1 byte short"},
        {20851, link + "the reader's memory is 20,851 bytes short"},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.more);
      const std::vector<std::uint8_t> file =
          LinkIssue(route, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fits) + c.more));
      const std::vector<std::string> warnings = LinkWarnings(file);
      const Reading reading = FollowTheLink(route, file);
      if (c.warning.empty()) {
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_TRUE(reading.opened);
        EXPECT_EQ(reading.notices, std::vector<std::string>{});
        EXPECT_EQ(reading.err.find("cannot open"), std::string::npos) << reading.err;
      } else {
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        EXPECT_FALSE(reading.opened);
        EXPECT_EQ(reading.notices, std::vector<std::string>{c.warning});
        EXPECT_EQ(reading.err, "zemrak: " + c.warning + "\n");
      }
    }
  }
}

// Lists that all hold one another open in more orders than can be walked: the check walks a
// bounded number of them and ends, the same every time.
TEST(LinkMemory, ListsThatHoldEachOtherInEveryOrderAreWalkedInBoundedTime) {
  IssueContents contents;
  contents.articles = {NumberedArticle("Info", 3).Serialize()};
  DataFileWriter writer = ArticlesDataFile(contents);
  constexpr std::uint16_t kSections = 40;
  std::vector<SectionItem> every_list = {Entry(1, "Info", 1)};
  for (std::uint16_t target = 1; target <= kSections; ++target) {
    every_list.push_back(Entry(2, "List", target));
  }
  AddSectionsAndCover(writer, std::vector<std::vector<SectionItem>>(kSections, every_list),
                      {1, 1, 1, 1});
  const std::vector<std::uint8_t> file = writer.Build();
  const std::vector<std::string> first = LinkWarnings(file);
  EXPECT_EQ(LinkWarnings(file), first);
}

}  // namespace
}  // namespace zemrak
