// Reading sessions in the article view on the headless machine: scrolling by keys and page steps
// to their limits, Tab from link to link, the pointer selecting and following links and
// scrolling at the edges, closing, nested views on the Arena's stack, and damaged articles.
#include "articles/article_view.h"

#include <gtest/gtest.h>

#include <functional>

#include "articles/article_fixture.h"
#include "display/keyboard.h"
#include "runtime/program_exit.h"
#include "runtime/xms.h"
#include "storage/arena.h"
#include "support/watched_view.h"

namespace zemrak {
namespace {

using namespace test_support;

// An article view that keeps a log: the TopLine after every pass that moved it, the links it
// followed, how often it drew, and the views its links opened.
class ProbeArticle : public Watched<ArticleView, ProbeArticle> {
 public:
  void Draw() override {
    ++draws;
    ArticleView::Draw();
  }
  std::unique_ptr<ArticleView> NewLinkedView() const override {
    auto nested = std::make_unique<ProbeArticle>();
    nested->after = nested_after;
    opened.push_back(nested.get());
    return nested;
  }

  int draws = 0;
  std::vector<int> tops;
  std::function<void(ProbeArticle&, Event&)> nested_after;
  mutable std::vector<const ProbeArticle*> opened;

 protected:
  void Handled(const Event&) override {
    if (tops.empty() || tops.back() != TopLine) tops.push_back(TopLine);
  }
};

constexpr Rect kFullScreen{0, 0, 640, 480};

class ArticleViewTest : public ::testing::Test {
 protected:
  void Start(const std::vector<StoredArticle>& articles, bool with_mouse = true) {
    IssueContents contents;
    for (const StoredArticle& a : articles) contents.articles.push_back(a.Serialize());
    session_.reset();
    session_ = std::make_unique<ArticleSession>(contents, with_mouse);
    // The pointer out of the way of every item and edge.
    if (with_mouse) Machine().ScriptMouseMove(0, 630, 300);
    Machine().AdvanceTo(1);
  }
  HeadlessMachine& Machine() { return session_->Machine(); }
  // Keys `step_ms` apart from 100 ms on, then Esc; runs article 1 full screen.
  void Run(ProbeArticle& view, const std::vector<std::uint16_t>& keys, std::uint16_t article = 1,
           std::uint64_t step_ms = 100) {
    std::uint64_t t = Machine().NowMs() + 100;
    for (std::uint16_t key : keys) {
      Machine().ScriptKey(t, key);
      t += step_ms;
    }
    Machine().ScriptKey(t, kKeyEsc);
    view.Init(kDataFileName, article, kFullScreen, TheSharedPictures().DimBackgroundPos,
              ArticlePlace::FullScreen);
    EXPECT_EQ(view.Execute(), CmClose);
  }
  std::unique_ptr<ArticleSession> session_;
};

std::vector<std::uint16_t> Repeat(std::uint16_t key, int n) { return std::vector(n, key); }

TEST_F(ArticleViewTest, DownAndPageStepsStopAtTheirLimits) {
  struct Case {
    int lines;
    std::vector<std::uint16_t> keys;
    std::vector<int> tops;
  };
  std::vector<std::uint16_t> down_then_up = Repeat(kKeyPgDn, 5);
  for (std::uint16_t k : Repeat(kKeyPgUp, 5)) down_then_up.push_back(k);
  std::vector<int> down_tops;
  for (int t = 0; t <= 76; ++t) down_tops.push_back(t);
  const Case kCases[] = {
      {100, Repeat(kKeyDown, 80), down_tops},
      {100, down_then_up, {0, 23, 46, 69, 92, 69, 46, 23, 0}},
      {28, {kKeyPgDn, kKeyPgDn}, {0, 21}},
      {20, {kKeyPgDn, kKeyDown, kKeyUp}, {0}},  // a page holds all of it: no page step, no scroll
      {30, {kKeyDown, kKeyDown, kKeyUp, kKeyUp, kKeyUp}, {0, 1, 2, 1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lines);
    Start({NumberedArticle("scroll", c.lines)});
    ProbeArticle view;
    Run(view, c.keys, 1, 50);
    EXPECT_EQ(view.tops, c.tops);
    EXPECT_EQ(view.Rows, 25);
  }
}

TEST_F(ArticleViewTest, TabWrapsFromLinkToLinkAndScrollsToEach) {
  StoredArticle article = NumberedArticle("links", 100);
  article.Items = {PictureItem({0, 0, 8, 8}), LinkItem({0, 40, 40, 55}, "near", 1),
                   LinkItem({0, 800, 40, 815}, "middle", 1), PictureItem({0, 900, 8, 908}),
                   LinkItem({0, 1400, 40, 1415}, "far", 1)};
  article.Pictures = {PatternedPicture(8, 8), std::nullopt, std::nullopt, PatternedPicture(8, 8),
                      std::nullopt};
  Start({article});
  ProbeArticle view;
  std::vector<int> selected;
  view.after = [&](ProbeArticle& v, Event&) {
    if (selected.empty() || selected.back() != v.Selected) selected.push_back(v.Selected);
  };
  Run(view, Repeat(kKeyTab, 4));
  // The first link is selected from the start; Tab goes 3, 5, then wraps to 2 and 3 again.
  EXPECT_EQ(selected, (std::vector<int>{2, 3, 5, 2, 3}));
  // 800 div 16 - 25 div 4 = 44; 1400 div 16 - 6 = 81; 40 div 16 - 6 < 0 gives 1, not 0.
  EXPECT_EQ(view.tops, (std::vector<int>{0, 44, 81, 1, 44}));
}

TEST_F(ArticleViewTest, TabWithoutLinksSelectsNothingAndWithOneStaysOnIt) {
  {
    StoredArticle article = NumberedArticle("no links", 50);
    article.Items = {PictureItem({0, 0, 8, 8})};
    article.Pictures = {PatternedPicture(8, 8)};
    Start({article});
    ProbeArticle view;
    Run(view, {kKeyTab, kKeyTab, kKeyEnter});
    EXPECT_EQ(view.Selected, 0);
    EXPECT_EQ(view.draws, 1);  // only Execute's first page
    EXPECT_TRUE(view.opened.empty());
  }
  {
    StoredArticle article = NumberedArticle("one link", 100);
    article.Items = {LinkItem({0, 640, 40, 655}, "only", 1)};
    Start({article});
    ProbeArticle view;
    Run(view, {kKeyTab, kKeyDown, kKeyTab});
    EXPECT_EQ(view.Selected, 1);
    EXPECT_EQ(view.tops, (std::vector<int>{0, 34, 35, 34}));
  }
}

TEST_F(ArticleViewTest, EnterFollowsTheSelectedLinkIntoANestedViewOnTheArenaStack) {
  StoredArticle first = NumberedArticle("first", 40);
  first.Items = {LinkItem({0, 16, 80, 31}, "to second", 2)};
  StoredArticle second = NumberedArticle("second", 10);
  Start({first, second});
  const std::int32_t arena_before = Arena().GetSize();
  ProbeArticle view;
  std::int32_t nested_saved = 0, nested_arena = 0;
  Rect nested_bounds;
  view.nested_after = [&](ProbeArticle& nested, Event&) {
    nested_saved = nested.SavedPos;
    nested_arena = Arena().GetSize();
    nested_bounds = nested.Bounds;
  };
  std::int32_t outer_end = 0;
  view.after = [&](ProbeArticle&, Event&) { outer_end = Arena().GetSize(); };
  // Enter opens the second article; its own Esc closes it; the outer Esc closes the first.
  Run(view, {kKeyEnter, kKeyEsc, kKeyDown});
  ASSERT_EQ(view.opened.size(), 1u);
  EXPECT_EQ(nested_bounds, kFullScreen);
  EXPECT_EQ(view.tops, (std::vector<int>{0, 1}));  // the outer view goes on afterwards
  EXPECT_GT(nested_saved, view.ArticlePos);        // above the outer view's article
  EXPECT_GT(nested_arena, nested_saved);
  EXPECT_EQ(outer_end, nested_saved);  // given back before the outer view went on
  EXPECT_EQ(Arena().GetSize(), arena_before);
}

TEST_F(ArticleViewTest, ThePointerSelectsOnMoveAndFollowsOnlyASelectedLink) {
  StoredArticle first = NumberedArticle("first", 40);
  first.Items = {LinkItem({0, 16, 80, 31}, "one", 2), LinkItem({0, 64, 80, 79}, "two", 2)};
  Start({first, NumberedArticle("second", 5)});
  // Link 2 lies at screen y 90 + 64 = 154 to 169, link 1 at 106 to 121.
  Machine().ScriptMouseMove(200, 10, 160);  // onto link 2: selected
  Machine().ScriptClick(400, kLeftButton);  // released over the selected link: followed
  Machine().ScriptKey(700, kKeyEsc);        // closes the nested view
  Machine().ScriptMouseMove(800, 300, 300);
  // Onto link 1 and released in the same pass: the release only selects it.
  Machine().ScriptMouseMove(1000, 10, 108);
  Machine().ScriptButton(1000, kLeftButton, true);
  Machine().ScriptButton(1000, kLeftButton, false);
  Machine().ScriptKey(1500, kKeyEsc);
  ProbeArticle view;
  std::vector<int> selected;
  view.after = [&](ProbeArticle& v, Event&) {
    if (selected.empty() || selected.back() != v.Selected) selected.push_back(v.Selected);
  };
  view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  view.Execute();
  EXPECT_EQ(view.opened.size(), 1u);
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 1}));  // link 1 is selected from the start
}

TEST_F(ArticleViewTest, APointerRestingAtTheEdgesScrollsAtThePacedRate) {
  Start({NumberedArticle("edges", 200)});
  Machine().ScriptMouseMove(100, 300, 458);  // below y 450
  Machine().ScriptMouseMove(1100, 300, 300);
  Machine().ScriptMouseMove(1500, 300, 5);  // above y 20
  Machine().ScriptMouseMove(2000, 300, 300);
  Machine().ScriptKey(2500, kKeyEsc);
  ProbeArticle view;
  int top_at_1100 = -1;
  view.after = [&](ProbeArticle& v, Event&) {
    if (top_at_1100 < 0 && Machine().NowMs() >= 1100) top_at_1100 = v.TopLine;
  };
  view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  view.Execute();
  // One line a pass, and a pass that redraws comes every 40 ms: about 25 lines a second.
  EXPECT_GE(top_at_1100, 23);
  EXPECT_LE(top_at_1100, 26);
  EXPECT_NEAR(view.TopLine, top_at_1100 - 12, 2);
}

TEST_F(ArticleViewTest, RightClickClosesExceptNearTheEdgesWhereItScrolls) {
  Start({NumberedArticle("right", 100)});
  Machine().ScriptMouseMove(100, 300, 460);
  Machine().ScriptButton(100, kRightButton, true);
  Machine().ScriptButton(100, kRightButton, false);
  Machine().ScriptMouseMove(110, 300, 200);
  Machine().ScriptClick(300, kRightButton);
  ProbeArticle view;
  view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  EXPECT_EQ(view.Execute(), CmClose);
  // The click below y 450 scrolled instead of closing; the one at 300 closed.
  EXPECT_GE(view.tops.size(), 2u);
  EXPECT_GE(Machine().NowMs(), 300u);
  EXPECT_LT(Machine().NowMs(), 600u);
}

TEST_F(ArticleViewTest, DoneRestoresTheScreenAndGivesTheArenaBack) {
  Start({NumberedArticle("restore", 30)});
  const std::int32_t arena_before = Arena().GetSize();
  const Pixel before = session_->At(100, 240);
  ProbeArticle view;
  Run(view, {kKeyDown});
  EXPECT_EQ(Arena().GetSize(), arena_before);
  EXPECT_EQ(session_->At(100, 240), before);
  EXPECT_TRUE(view.Text.empty());
}

TEST_F(ArticleViewTest, ClosingTheWindowInANestedViewFinalisesEveryView) {
  StoredArticle first = NumberedArticle("first", 40);
  first.Items = {LinkItem({0, 16, 80, 31}, "to second", 2)};
  Start({first, NumberedArticle("second", 10)});
  const std::int32_t arena_before = Arena().GetSize();
  Machine().ScriptKey(100, kKeyEnter);
  Machine().ScriptClose(300);
  ProbeArticle view;
  view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  EXPECT_EQ(view.Execute(), CmClose);
  EXPECT_EQ(view.opened.size(), 1u);
  EXPECT_EQ(Arena().GetSize(), arena_before);
}

TEST_F(ArticleViewTest, WorksWithoutAMouse) {
  Start({NumberedArticle("keys only", 60)}, false);
  ProbeArticle view;
  Run(view, {kKeyPgDn, kKeyDown});
  EXPECT_EQ(view.tops, (std::vector<int>{0, 23, 24}));
}

TEST_F(ArticleViewTest, OddTextLengthAndOverlongFieldsArriveAsStored) {
  StoredArticle article;
  article.Header.LineCount = 1;
  const std::string text = "abc";  // odd length: the c is the last byte
  article.Text.assign(text.begin(), text.end());
  std::vector<std::uint8_t> bytes = article.Serialize();
  bytes[0] = 200;  // a title length byte beyond its field
  IssueContents contents{{bytes}, {}, 1};
  session_ = std::make_unique<ArticleSession>(contents);
  ArticleView view;
  view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  EXPECT_EQ(view.Text, "abc");
  EXPECT_EQ(view.Header.Title.size(), 79u);
  view.Done();
}

TEST_F(ArticleViewTest, AMissingArticleShowsAnEmptyPage) {
  Start({NumberedArticle("only one", 3)});
  ArticleView view;
  view.Init(kDataFileName, 7, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  EXPECT_EQ(view.LineCount, 0);
  EXPECT_TRUE(view.Items.empty());
  view.Draw();
  view.Done();
}

TEST_F(ArticleViewTest, CountsBeyondTheirArraysAreADamagedDataFile) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const Case kCases[] = {
      {"101 items", [](std::vector<std::uint8_t>& b) { b[86] = 101; }},
      {"more line starts than LineCount + 2", [](std::vector<std::uint8_t>& b) { b[88] = 2; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = NumberedArticle("damaged", 10).Serialize();
    c.damage(bytes);
    session_ = std::make_unique<ArticleSession>(IssueContents{{bytes}, {}, 1});
    ArticleView view;
    try {
      view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
                ArticlePlace::FullScreen);
      ADD_FAILURE() << "no failure";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.ExitCode(), 255);
    }
    session_.reset();
  }
}

TEST_F(ArticleViewTest, TextBeyondTheDecompressedDataIsCutThere) {
  std::vector<std::uint8_t> bytes = NumberedArticle("short", 3).Serialize();
  bytes[80] = 0xFF;  // TextLength 0xFF.. beyond the data
  bytes[81] = 0x7F;
  session_ = std::make_unique<ArticleSession>(IssueContents{{bytes}, {}, 1});
  ArticleView view;
  view.Init(kDataFileName, 1, kFullScreen, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  EXPECT_EQ(view.Text, "line 0\r\nline 1\r\nline 2\r\n");
  view.Draw();
  view.Done();
}

}  // namespace
}  // namespace zemrak
