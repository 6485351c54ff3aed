// The issue's rhythm, run whole on the headless machine: what the screen shows at chosen virtual
// times on the idle cover (the exit item's 100 ms a pass, one key a pass), with the pointer on the
// exit item (its 50 ms a pass, the information item one frame a tick), while the information
// panel slides out (8 ms a step, its edge leaving a trail) and when Esc or a right click comes
// while a chart's bars grow (it waits until they are done). Each time is chosen so that the same
// behaviour twice as fast, half as fast or one tick (55 ms) early or late shows something else.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "articles/article_fixture.h"
#include "articles/chart_view.h"
#include "codec/implode.h"
#include "display/image_primitives.h"
#include "display/keyboard.h"
#include "format/indexed_picture_record.h"
#include "navigation/section_view.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

constexpr Point kInsideExit{50, 350};
constexpr Point kAway{600, 60};
// The information picture: kInfoColour, its last two panel columns (201, 202) in kEdgeColour and
// its column 150 transparent, a hole through which the darkened background shows.
constexpr Rgb kEdgeColour = {250, 250, 0};
constexpr int kHoleColumn = 150;
constexpr int kProbeRow = 300;  // below the cover's entries

std::vector<std::uint8_t> InfoPicture() {
  IndexedPictureRecord picture;
  picture.Width = 640;
  picture.Height = 480;
  picture.Indices.assign(640 * 480, 1);
  for (int y = 0; y < 480; ++y) {
    picture.Indices[std::size_t(y) * 640 + kHoleColumn] = 0;
    picture.Indices[std::size_t(y) * 640 + 201] = 2;
    picture.Indices[std::size_t(y) * 640 + 202] = 2;
  }
  std::copy(kInfoColour.begin(), kInfoColour.end(), picture.Palette.begin() + 3);
  std::copy(kEdgeColour.begin(), kEdgeColour.end(), picture.Palette.begin() + 6);
  return Implode(picture.Serialize(), ImplodeLiterals::Binary, 4096);
}

// The cover's first entry opens a section whose one entry is a chart of two bars, 50 and 100;
// F1 opens the information panel.
DataFileWriter RhythmIssue() {
  DataFileWriter writer = SectionsDataFile({{Entry(3, "chart", 1)}});
  writer.AddFor(&DataFileHeader::InfoPicture, InfoPicture());
  writer.AddFor(&DataFileHeader::ListBackground, SolidPicture(640, 480, kListColour));
  ListResource list;
  list.Title = "two bars";
  list.Entries = {{"fifty", 50, "kb"}, {"hundred", 100, "kb"}};
  writer.AddList(Implode(list.Serialize(), ImplodeLiterals::Binary, 4096));
  writer.AddArticle(Implode(NumberedArticle("info", 10).Serialize(), ImplodeLiterals::Binary, 4096));
  writer.Header().InfoArticle = 1;
  return writer;
}

// The frame an animated item shows (by its block's colour), 0 for none.
int Frame(IssueSession& s, Point probe, Rgb (*colour)(int), int frames) {
  for (int f = 1; f <= frames; ++f) {
    if (s.At(probe) == PixelOf(colour(f))) return f;
  }
  return 0;
}
int InfoFrame(IssueSession& s) {
  return Frame(s, kInfoItemProbe, InfoFrameColour, kFixtureInfoFrames);
}
int ExitFrame(IssueSession& s) {
  return Frame(s, kExitItemProbe, ExitFrameColour, kFixtureExitFrames);
}
// The highlighted cover entry, -1 for none.
int Highlighted(IssueSession& s) {
  for (int k = 0; k < 4; ++k) {
    if (s.At(CoverEntryProbe(k)) == PixelOf(CoverEntryColour(k))) return k;
  }
  return -1;
}
Pixel At(IssueSession& s, int x, int y) {
  return s.At({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
}
// Where the panel's hole stands: the one column up to 200 that shows the darkened background on
// the probe row; -1 for none.
int Hole(IssueSession& s) {
  for (int x = 0; x <= 200; ++x) {
    if (At(s, x, kProbeRow) == DimBackground()) return x;
  }
  return -1;
}
// What columns 180 to 203 show: 2 the edge's colour up to 200 and the darkened background from
// 201 (the slide-in never reached those two), 1 the cover, 0 anything else.
int Trail(IssueSession& s) {
  bool edge = true, cover = true;
  for (int x = 180; x <= 203; ++x) {
    const Pixel p = At(s, x, kProbeRow);
    edge = edge && p == (x <= 200 ? PixelOf(kEdgeColour) : DimBackground());
    cover = cover && p == PixelOf(kBackgroundColour);
  }
  return edge ? 2 : cover ? 1 : 0;
}
// 2 the chart (its left strip), 1 the section's panel, 0 anything else.
int ChartOrList(IssueSession& s) {
  if (At(s, 40, 200) == PixelOf(kListColour)) return 2;
  if (At(s, kPanelLeft, 150) == kPanelLightEdge) return 1;
  return 0;
}
// The length of chart bar i on the screen.
int Bar(IssueSession& s, int i) {
  int length = 0;
  while (length < 440 && At(s, kChartBoxX + length, ChartBoxY(i) + 25) == 0x2954) ++length;
  return length;
}

struct Look {
  std::uint64_t at_ms;
  const char* what;
  int (*probe)(IssueSession&);
  int expected;
};

struct Case {
  const char* name;
  std::function<void(IssueSession&)> script;
  std::vector<Look> looks;
};

// The title closes at 50 ms and the cover's first pass, held by the redraw pace, comes at 80 ms;
// the cover's passes follow 100 ms apart while the pointer is away from the exit item, and each
// of them reports a tick.
const Case kCases[] = {
    {"the idle cover: the exit item draws frame 1 and waits 100 ms a pass, the information item "
     "moves on once a pass, queued keys are taken one a pass (and those passes' ticks go to the "
     "cover's command)",
     [](IssueSession& s) {
       s.Move(0, kAway.x, kAway.y);
       for (int i = 0; i < 3; ++i) s.Key(2000, kKeyDown);  // taken at 2080, 2180 and 2280
       s.Key(3200, kKeyEsc);
     },
     {
         {130, "info", InfoFrame, 2},
         {630, "info", InfoFrame, 7},
         {1030, "info", InfoFrame, 1},
         {1130, "info", InfoFrame, 2},
         {1530, "info", InfoFrame, 6},
         {2030, "entry", Highlighted, 0},
         {2130, "entry", Highlighted, 1},
         {2230, "entry", Highlighted, 2},
         {2330, "entry", Highlighted, 3},
         {2330, "info", InfoFrame, 1},
         {2930, "info", InfoFrame, 7},
         {2930, "exit", ExitFrame, 1},
     }},
    {"the pointer on the exit item: it opens at 50 ms a pass, and the information item takes one "
     "frame a tick, each tick at the next pass",
     [](IssueSession& s) {
       s.Move(0, kAway.x, kAway.y);
       s.Move(1000, kInsideExit.x, kInsideExit.y);  // between the passes at 980 and 1080
       s.Key(3600, kKeyEsc);
     },
     {
         {1000, "info", InfoFrame, 1},
         {1000, "exit", ExitFrame, 1},
         {1105, "exit", ExitFrame, 2},
         {1355, "exit", ExitFrame, 7},
         {1605, "exit", ExitFrame, 12},
         {1655, "exit", ExitFrame, 13},
         {3000, "exit", ExitFrame, 13},
         // The pass at 1080 reports the two ticks since 980 as one; from then on every tick.
         {1105, "info", InfoFrame, 2},
         {1355, "info", InfoFrame, 7},
         {1605, "info", InfoFrame, 1},
         {1855, "info", InfoFrame, 6},
         {2355, "info", InfoFrame, 5},
         {2605, "info", InfoFrame, 9},
         {2855, "info", InfoFrame, 4},
         {3355, "info", InfoFrame, 3},
     }},
    {"the information panel sliding out: 2 pixels every 8 ms from the Esc on, the columns its edge "
     "leaves keep the edge until the cover is drawn again",
     [](IssueSession& s) {
       s.Move(0, kAway.x, kAway.y);
       s.Key(300, kKeyF1);  // taken at 380; the slide-in takes 800 ms
       s.Key(2000, kKeyEsc);
       s.Key(3500, kKeyEsc);
     },
     {
         {1500, "hole", Hole, -1},  // the slide-in drew each step over the one before
         {1999, "hole", Hole, -1},
         {2004, "hole", Hole, kHoleColumn - 2},    // step 1
         {2036, "hole", Hole, kHoleColumn - 10},   // step 5
         {2196, "hole", Hole, kHoleColumn - 50},   // step 25
         {2196, "trail", Trail, 2},
         {2452, "hole", Hole, kHoleColumn - 114},  // step 57
         {2596, "hole", Hole, 0},                   // step 75
         {2790, "trail", Trail, 2},
         {2850, "trail", Trail, 1},
         {2850, "hole", Hole, -1},
     }},
    {"Esc while the bars grow: the chart closes when its Draw is done, 400 ms of strips and 600 ms "
     "a bar after it opened",
     [](IssueSession& s) {
       s.Move(0, kAway.x, kAway.y);
       s.Key(300, kKeyEnter);   // the section, at the pass at 380
       s.Key(1000, kKeyEnter);  // the chart: strips from 1000, bars from 1400 to 2600
       s.Key(1700, kKeyEsc);
       s.Key(3000, kKeyEsc);
       s.Key(3500, kKeyEsc);
     },
     {
         {1700, "screen", ChartOrList, 2},
         {1755, "bar 1", [](IssueSession& s) { return Bar(s, 1); }, 36 * 3},
         {2555, "screen", ChartOrList, 2},
         {2555, "bar 2", [](IssueSession& s) { return Bar(s, 2); }, 56 * 6},
         {2590, "bar 1", [](IssueSession& s) { return Bar(s, 1); }, 180},
         {2590, "screen", ChartOrList, 2},
         {2610, "screen", ChartOrList, 1},
     }},
    {"a right click while the bars grow: the same",
     [](IssueSession& s) {
       s.Move(0, kAway.x, kAway.y);
       s.Key(300, kKeyEnter);
       s.Key(1000, kKeyEnter);
       s.Click(1700, kRightButton);
       s.Key(3000, kKeyEsc);
       s.Key(3500, kKeyEsc);
     },
     {
         {1755, "screen", ChartOrList, 2},
         {2590, "screen", ChartOrList, 2},
         {2610, "screen", ChartOrList, 1},
     }},
};

TEST(IssueRhythm, TheScreenAtChosenTimes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    IssueSession s(RhythmIssue());
    c.script(s);
    std::vector<std::string> seen(c.looks.size(), "not looked at"), expected;
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
      const Look& look = c.looks[i];
      const std::string at = std::to_string(look.at_ms) + " ms " + look.what + ": ";
      expected.push_back(at + std::to_string(look.expected));
      s.Look(look.at_ms, [&s, &seen, i, look, at] { seen[i] = at + std::to_string(look.probe(s)); });
    }
    EXPECT_EQ(s.Run().exit_code, 0);
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
}  // namespace zemrak
