// The chart view: bar lengths and their steps, the number and unit, the boxes that fit, the strips
// and the blinking lines, Esc and the right click closing it once the bars have grown, and lists
// the format does not allow.
#include "articles/chart_view.h"

#include <gtest/gtest.h>

#include "articles/article_fixture.h"
#include "display/keyboard.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "support/watched_view.h"

namespace zemrak {
namespace {

using namespace test_support;

constexpr Rect kFullScreen{0, 0, 640, 480};
// Compared for equality by BarOnScreen, so a bar drawn in any other colour measures 0 pixels.
constexpr Pixel kBar = 0x2954;

// The product is divided once, at the end: 24 x 7 x 360 / (60 x 1000) = 1.008 gives 1, while
// cutting the share 2.52 to 2 first would give 0. A largest value of 0 and a negative value both
// give length 0, and 32767 checks that the product does not overflow a word.
TEST(ChartBarLength, GrowsInSixtyStepsToItsShareOf360) {
  struct Case {
    int step;
    std::int16_t value, max;
    std::int32_t length;
  };
  const Case kCases[] = {
      {1, 50, 100, 3},  {1, 100, 100, 6}, {60, 50, 100, 180},      {60, 100, 100, 360},
      {23, 7, 1000, 0}, {24, 7, 1000, 1}, {60, 7, 1000, 2},        {60, 0, 100, 0},
      {60, 5, 0, 0},    {60, -5, 10, 0},  {60, 32767, 32767, 360},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.step << " " << c.value << "/" << c.max);
    EXPECT_EQ(ChartBarLength(c.step, c.value, c.max), c.length);
  }
}

// Four characters is a minimum width: 12345 keeps all five digits and pushes the unit along. An
// empty unit still leaves the space after the number.
TEST(ChartNumberText, RightAlignedInFourCharactersInLightGrey) {
  EXPECT_EQ(ChartNumberText(5, "kb"), "@X07   5 kb");
  EXPECT_EQ(ChartNumberText(12345, "kb"), "@X0712345 kb");
  EXPECT_EQ(ChartNumberText(0, ""), "@X07   0 ");
}

std::vector<std::uint8_t> List(const std::string& title, std::vector<ChartEntry> entries) {
  ListResource list;
  list.Title = title;
  list.Entries = std::move(entries);
  return list.Serialize();
}

using ProbeChart = Watched<ChartView>;

class ChartViewTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::vector<std::uint8_t>> lists) {
    // The old session has to end before the next one is built; plain assignment would construct
    // the new one while the old one still lives.
    session_.reset();
    session_ = std::make_unique<ArticleSession>(IssueContents{{}, std::move(lists), 1});
    session_->Machine().ScriptMouseMove(0, 630, 20);
    session_->Machine().AdvanceTo(1);
  }
  HeadlessMachine& Machine() { return session_->Machine(); }
  Pixel At(int x, int y) { return session_->At(x, y); }
  Pixel Dim() const { return session_->Dim(kBackgroundColour); }
  // The bar's length in box i, measured on the screen.
  int BarOnScreen(int i) {
    // Counts from the box's left edge to the first pixel of another colour. The limit of 440 lies
    // beyond the longest bar of 360, so a bar that grows too far shows up as a wrong length.
    int length = 0;
    while (length < 440 && At(kChartBoxX + length, ChartBoxY(i) + 25) == kBar) ++length;
    return length;
  }
  std::unique_ptr<ArticleSession> session_;
};

TEST_F(ChartViewTest, BarsEndAtTheirShareAndTheLinesBlinkWithTheTicks) {
  Start({List("chart", {{"fifty", 50, "kb"}, {"hundred", 100, "abcde"}, {"seven", 7, "x"}})});
  // Taken after Start, so it already includes what the application holds; the view has to return
  // to exactly this size.
  const std::int32_t arena_before = Arena().GetSize();
  const Pixel screen_before = At(320, 300);
  ProbeChart view;
  view.Init(kFullScreen, 0, 1);
  EXPECT_EQ(view.MaxValue, 100);
  EXPECT_EQ(view.Entries[1].Unit, "abcde");  // the fifth character as stored
  std::vector<Pixel> lines;
  bool measured = false;
  view.after = [&](ProbeChart& v, Event&) {
    const bool tick = HasKind(v.Seen, EvTick);
    if (!measured) {
      measured = true;
      EXPECT_EQ(BarOnScreen(1), 180);
      EXPECT_EQ(BarOnScreen(2), 360);
      // 7 x 360 / 100 = 25.2, cut to 25.
      EXPECT_EQ(BarOnScreen(3), 25);
      // The strips over the darkened background, mirrored on the right.
      EXPECT_EQ(At(40, 200), PixelOf(kListColour));
      EXPECT_EQ(At(600, 200), PixelOf(kListColour));
    }
    // Sampled on tick passes only, so that each element stands for one tick however many other
    // passes come between.
    if (tick) lines.push_back(At(78, 200));
    EXPECT_EQ(At(544, 200), At(78, 200));
  };
  // The strips and three bars take 400 + 3 x 600 = 2,200 ms, which leaves about 2,800 ms for the
  // 33 ticks needed.
  Machine().ScriptKey(Machine().NowMs() + 5000, kKeyEsc);
  EXPECT_EQ(view.Execute(), CmClose);
  ASSERT_GE(lines.size(), 33u);
  // A round lasts 16 ticks. From the second round on, its first tick keeps the old colour, so only
  // 7 ticks of 0x5294 follow before the 8 of 0x6F7B: 8 + 8 + 1 + 7 + 8 + 1 = 33.
  std::vector<Pixel> expected(8, 0x5294);
  expected.insert(expected.end(), 8, 0x6F7B);
  expected.push_back(0x6F7B);  // the restart tick draws nothing
  expected.insert(expected.end(), 7, 0x5294);
  expected.insert(expected.end(), 8, 0x6F7B);
  expected.push_back(0x6F7B);
  // Drops the ticks after the 33rd; the ASSERT_GE above ensures that this never pads the log
  // instead.
  lines.resize(expected.size());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Arena().GetSize(), arena_before);
  EXPECT_EQ(At(320, 300), screen_before);
}

TEST_F(ChartViewTest, EscOrARightClickWhileTheBarsGrowClosesItWhenTheyAreDone) {
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "Esc" : "right click");
    Start({List("slow", {{"a", 10, ""}, {"b", 20, ""}, {"c", 30, ""}, {"d", 40, ""}})});
    // The strips take 20 steps of 20 ms, each bar 60 of 10 ms: Draw ends 2,800 ms on.
    const std::uint64_t start = Machine().NowMs();
    // Falls in the growth of the first bar, which runs from 400 to 1,000 ms after the start.
    const std::uint64_t t = start + 600;
    if (key) {
      Machine().ScriptKey(t, kKeyEsc);
    } else {
      Machine().ScriptClick(t, kRightButton, 10);
    }
    ProbeChart view;
    view.Init(kFullScreen, 0, 1);
    int passes = 0;
    view.after = [&](ProbeChart&, Event&) {
      if (++passes > 1) return;
      // The first pass comes after the last bar has grown, and it closes the view.
      EXPECT_EQ(Machine().NowMs(), start + 2800);
      EXPECT_EQ(BarOnScreen(4), 360);
    };
    EXPECT_EQ(view.Execute(), CmClose);
    // A single pass shows that the input was kept while Draw ran and not lost.
    EXPECT_EQ(passes, 1);
    session_.reset();
  }
}

TEST_F(ChartViewTest, ClosingTheWindowWhileTheBarsGrowFinalisesIt) {
  Start({List("closed", {{"a", 10, ""}, {"b", 20, ""}})});
  const std::int32_t arena_before = Arena().GetSize();
  // Also during the first bar. The second would end at 1,600 ms, so the limit of t + 100 below
  // proves that the close cuts the drawing short, unlike Esc.
  const std::uint64_t t = Machine().NowMs() + 700;
  Machine().ScriptClose(t);
  ChartView view;
  view.Init(kFullScreen, 0, 1);
  EXPECT_EQ(view.Execute(), CmClose);
  EXPECT_LT(Machine().NowMs(), t + 100);
  EXPECT_EQ(Arena().GetSize(), arena_before);
}

TEST_F(ChartViewTest, BoxesThatFitAndNoBarsWithoutALargestValue) {
  struct Case {
    const char* what;
    std::vector<ChartEntry> entries;
    int boxes;
    bool bars;
  };
  std::vector<ChartEntry> seven;
  for (int i = 1; i <= 7; ++i) seven.push_back({"entry", static_cast<std::int16_t>(i), "u"});
  const Case kCases[] = {
      {"none", {}, 0, false},
      {"all zero", {{"zero", 0, "u"}, {"nil", 0, ""}}, 2, false},
      {"seven", seven, 5, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Start({List(c.what, c.entries)});
    ProbeChart view;
    view.Init(kFullScreen, 0, 1);
    view.after = [&](ProbeChart&, Event&) {
      // Goes through all five places even when fewer are used, so a box drawn without an entry
      // fails too.
      for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        // The number's light grey shows in every box drawn.
        bool grey = false;
        // Begins 362 pixels in, past a full bar of 360, so that the bar cannot be taken for the
        // number.
        for (int x = 95 + 362; x < 95 + 440; ++x) {
          for (int y = ChartBoxY(i) + 19; y < ChartBoxY(i) + 35; ++y) grey |= At(x, y) == 0x4691;
        }
        EXPECT_EQ(grey, i <= c.boxes);
        EXPECT_EQ(BarOnScreen(i) > 0, c.bars && i <= c.boxes);
      }
    };
    Machine().ScriptKey(Machine().NowMs() + 5000, kKeyEsc);
    view.Execute();
    session_.reset();
  }
}

TEST_F(ChartViewTest, MoreEntriesThanTheViewHoldsIsADamagedDataFile) {
  std::vector<std::uint8_t> bytes = List("many", {});
  // Overwrites the stored entry count alone; the list itself stays empty, so Init has to refuse
  // the count before relying on it.
  bytes[80] = 101;
  Start({bytes});
  ChartView view;
  try {
    // Caught by hand because the exit code matters as well as the throw; ADD_FAILURE covers an
    // Init that returns normally.
    view.Init(kFullScreen, 0, 1);
    ADD_FAILURE() << "no failure";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.ExitCode(), 255);
  }
}

}  // namespace
}  // namespace zemrak
