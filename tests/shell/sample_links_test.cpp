// Every link of the bundled issue followed from every place a reader reaches it, with the keys,
// on the headless machine: from the information panel, and from every article of every contents
// list (along every chain of nested lists that opens no list twice), two full-screen articles
// deep. Each link opens its article with that article's title in the title bar, and Esc brings
// back the screen exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "display/text.h"
#include "issue_build/issue_check.h"
#include "issue_build/link_memory_check.h"
#include "runtime/cp866.h"
#include "sample/built_sample.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

// Where the full-screen view's title stands: 16 rows from y = 15, the title centred, in white.
constexpr int kTitleBarY = 15;

class LinkWalk {
 public:
  LinkWalk(IssueSession& session, const BuiltSample& sample) : s_(session), sample_(sample) {}

  void Key(std::uint16_t key, std::uint64_t then_ms = 200) {
    s_.Key(t_, key);
    t_ += then_ms;
  }

  // The information panel from the cover, and every link in it. (The cover itself is not
  // compared: its information item turns while it is shown.)
  void Panel() {
    Key(kKeyF1, 2500);
    FollowLinks(sample_.header.InfoArticleNumber(), kFullScreenLevels, "the panel");
    Key(kKeyEsc, 2500);
  }

  // Cover entry `entry` (the highlight is on entry - 1, or on 0 at the start).
  void CoverEntry(int entry) {
    if (entry > 0) Key(kKeyDown, 600);
    Key(kKeyEnter, 600);
    std::vector<std::uint16_t> open{sample_.cover.Items[static_cast<std::size_t>(entry)].Target};
    List(open, "cover entry " + std::to_string(entry + 1));
    Key(kKeyEsc, 600);
  }

  void Exit() { Key(kKeyEsc, 600); }

  std::vector<std::string> failures;
  int scheduled = 0;  // articles the walk opens
  int opened = 0;     // of them, looked at

 private:
  using Shot = std::shared_ptr<std::vector<std::uint16_t>>;

  Shot Capture() {
    auto shot = std::make_shared<std::vector<std::uint16_t>>();
    s_.Look(t_, [this, shot] { *shot = s_.Machine().Screen(); });
    t_ += 20;
    return shot;
  }
  void ExpectSame(const Shot& before, const std::string& what) {
    s_.Look(t_, [this, before, what] {
      if (s_.Machine().Screen() != *before) failures.push_back(what + ": not the screen it was");
    });
    t_ += 20;
  }
  // Every pixel of the title's glyphs is white in the bar, and no other pixel there is.
  void ExpectTitle(std::uint16_t article, const std::string& what) {
    const std::string title = CenterText(sample_.articles.at(article).Header.Title);
    ++scheduled;
    s_.Look(t_, [this, title, what] {
      ++opened;
      ImageBlock expected(kScreenWidth, 16);
      std::fill_n(expected.Pixels(), expected.PixelCount(), Pixel{0});
      DrawText(0, 0, MakeColourPair(0xFFFF, 0), title, expected);
      int wrong = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          wrong += (expected.At(x, y) == 0xFFFF) !=
                   (s_.At({static_cast<std::int16_t>(x),
                           static_cast<std::int16_t>(kTitleBarY + y)}) == 0xFFFF);
        }
      }
      if (wrong > 0)
        failures.push_back(what + ": the title bar does not show " + Cp866ToUtf8(title));
    });
    t_ += 20;
  }

  std::vector<std::uint16_t> Links(std::uint16_t article) const {
    std::vector<std::uint16_t> targets;
    for (const ArticleItem& item : sample_.articles.at(article).Items) {
      if (item.Kind != ItemPicture) targets.push_back(item.Target);
    }
    return targets;
  }

  // Each link of the article in sight, by Tab from the first; `levels` full-screen articles may
  // still open above it.
  void FollowLinks(std::uint16_t article, int levels, const std::string& route) {
    if (levels <= 0) return;
    const std::vector<std::uint16_t> targets = Links(article);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (i > 0) Key(kKeyTab);
      const auto before = Capture();
      const std::string to = route + " > article " + std::to_string(targets[i]);
      Key(kKeyEnter, 300);
      ExpectTitle(targets[i], to);
      FollowLinks(targets[i], levels - 1, to);
      Key(kKeyEsc, 300);
      ExpectSame(before, to + ", Esc");
    }
  }

  // The list on top of `open`: each article entry opened and its links followed, each nested
  // list not yet open walked the same way.
  void List(std::vector<std::uint16_t>& open, const std::string& route) {
    const SectionBlock& block = sample_.sections.at(open.back());
    std::size_t selected = 1;
    for (std::size_t e = 1; e <= block.Items.size(); ++e) {
      const SectionItem& item = block.Items[e - 1];
      const bool article = item.Kind == static_cast<std::uint8_t>(SectionItemKind::Article);
      const bool nested = item.Kind == static_cast<std::uint8_t>(SectionItemKind::Section) &&
                          std::find(open.begin(), open.end(), item.Target) == open.end();
      if (!article && !nested) continue;
      // Down passes over headings to the next entry that opens.
      for (std::size_t k = selected + 1; k <= e; ++k) {
        if (block.Items[k - 1].Kind != 0) Key(kKeyDown, 100);
      }
      selected = e;
      const auto before = Capture();
      const std::string to =
          route + " > section " + std::to_string(open.back()) + " entry " + std::to_string(e);
      Key(kKeyEnter, 300);
      if (article) {
        ExpectTitle(item.Target, to);
        FollowLinks(item.Target, kFullScreenLevels - 1, to);
      } else {
        open.push_back(item.Target);
        List(open, to);
        open.pop_back();
      }
      Key(kKeyEsc, 300);
      ExpectSame(before, to + ", Esc");
    }
  }

  IssueSession& s_;
  const BuiltSample& sample_;
  std::uint64_t t_ = 600;
};

TEST(SampleLinks, EveryLinkOpensFromEveryPlaceAndEscBringsTheScreenBack) {
  const BuiltSample& sample = TheBuiltSample();
  ASSERT_EQ(sample.error, "");
  IssueSession s(sample.data_file);
  s.Machine().SetMousePresent(false);
  LinkWalk walk(s, sample);
  walk.Panel();
  for (int entry = 0; entry < 4; ++entry) walk.CoverEntry(entry);
  walk.Exit();
  const SessionResult r = s.Run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(walk.failures, std::vector<std::string>{});
  // Every look ran: the session did not end before the walk did.
  EXPECT_EQ(walk.opened, walk.scheduled);
  EXPECT_GT(walk.scheduled, 200);
  EXPECT_EQ(s.Machine().Notices().size(), 0u);
  EXPECT_EQ(r.err, "");
}

// The check agrees: it finds nothing, not even a warning, in the bundled issue.
TEST(SampleLinks, TheCheckFindsNoLinkThatCannotOpen) {
  const BuiltSample& sample = TheBuiltSample();
  ASSERT_EQ(sample.error, "");
  EXPECT_EQ(CheckLinkMemory(sample.data_file).size(), 0u);
  for (const IssueProblem& p : CheckIssueFile(sample.data_file)) ADD_FAILURE() << p.Message;
}

}  // namespace
}  // namespace zemrak
