#include "navigation/cover_view.h"

#include <gtest/gtest.h>

#include "display/keyboard.h"
#include "framework/application.h"
#include "storage/arena.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

// Which cover entry shows its highlight, by the fixture's colours; -1 for none.
int Highlighted(IssueSession& s) {
  int shown = -1;
  for (int k = 0; k < 4; ++k) {
    if (s.At(CoverEntryProbe(k)) == PixelOf(CoverEntryColour(k))) {
      if (shown != -1) return -2;  // two at once
      shown = k;
    } else if (s.At(CoverEntryProbe(k)) != PixelOf(kBackgroundColour)) {
      return -3;  // neither the highlight nor the background
    }
  }
  return shown;
}

TEST(CoverView, HitStripsSlantWithTheSixteenBitArithmetic) {
  EXPECT_EQ(CoverSkew(), -11);
  CoverItem entry0{159, 131, 419, 181, -11, 0};
  struct Case {
    Point p;
    bool hit;
  };
  const Case kCases[] = {
      {{200, 150}, false},  // d = -17: the strip starts at 154 however tall the picture
      {{200, 154}, true},  {{200, 164}, true},
      {{200, 165}, false}, {{158, 160}, false},  // left of x1
      {{419, 140}, true},  {{420, 140}, false},  // x2 counts as inside
      {{300, 146}, true},  {{300, 145}, false},  // d = -25 at x = 300
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(HitTest(entry0, -11, c.p), c.hit);
  }
  // The product wraps at 16 bits: at x = 3000, 3000 * -11 = -33000 becomes 32536 (d = 254).
  CoverItem far{2990, 0, 3010, 400, -11, 0};
  EXPECT_TRUE(HitTest(far, -11, {3000, 294}));
  EXPECT_FALSE(HitTest(far, -11, {3000, 293}));
}

TEST(CoverView, UpAndDownWrapAround) {
  IssueSession s;
  std::vector<int> seen;
  const auto look = [&] { seen.push_back(Highlighted(s)); };
  s.Look(100, look);
  s.Key(200, kKeyUp);
  s.Look(300, look);
  s.Key(400, kKeyDown);
  s.Look(500, look);
  s.Key(600, kKeyUp);
  s.Key(650, kKeyUp);
  s.Look(800, look);
  s.Key(900, kKeyEsc);
  const SessionResult r = s.Run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(seen, (std::vector<int>{0, 3, 0, 2}));
}

TEST(CoverView, ThePointerSelectsInsideTheSlantedStripOnly) {
  IssueSession s;
  std::vector<int> seen;
  const auto look = [&] { seen.push_back(Highlighted(s)); };
  s.Key(100, kKeyDown);   // entry 1
  s.Move(200, 200, 150);  // above entry 0's strip at x = 200
  s.Look(300, look);
  s.Move(400, 200, 154);  // on it
  s.Look(500, look);
  s.Move(600, 300, 222);  // entry 2's strip
  s.Look(700, look);
  s.Key(800, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 2}));
}

TEST(CoverView, MovingOntoTheSelectedStripDrawsNothing) {
  ReaderFixture fixture;
  fixture.WriteDataFile(SectionsDataFile({}));
  Application application;
  application.Init();
  CoverView cover;
  cover.Init(kCoverBounds);
  PopulateCover(cover);
  cover.Draw();
  const std::int32_t arena = Arena().GetSize();
  const std::uint64_t changes = fixture.Machine().ChangeCount();
  Event event;
  event.Kinds = EvMouse;
  event.Where = {300, 150};  // entry 0, selected
  cover.HandleEvent(event);
  EXPECT_EQ(fixture.Machine().ChangeCount(), changes);
  EXPECT_EQ(event.Kinds, EvMouse);
  EXPECT_EQ(Arena().GetSize(), arena);
  event.Where = {300, 222};  // entry 2
  cover.HandleEvent(event);
  EXPECT_GT(fixture.Machine().ChangeCount(), changes);
  EXPECT_EQ(cover.Selected, 2);
  EXPECT_EQ(event.Kinds, 0);            // the mouse kind taken
  EXPECT_EQ(Arena().GetSize(), arena);  // one patch, moved
  application.Done();
}

TEST(CoverView, ALeftReleaseOverAnotherEntryHighlightsItThenOpensItsSection) {
  IssueSession s(SectionsDataFile({Entries(3), Entries(4), Entries(5), Entries(6)}));
  std::vector<int> seen;
  Pixel panel_edge = 0, outside = 0;
  s.Move(100, 300, 222);
  s.Click(200, kLeftButton);
  s.Look(400, [&] {
    panel_edge = s.At({kPanelLeft, 150});
    outside = s.At({560, 120});
  });
  s.Key(500, kKeyEsc);
  s.Move(550, 600, 60);  // away, so that the pointer hides nothing
  s.Look(700, [&] { seen.push_back(Highlighted(s)); });
  s.Look(700, [&] {
    // The background is whole again where the panel was.
    for (Point p : {Point{kPanelLeft, 150}, Point{460, 120}, Point{kPanelRight, 300}}) {
      EXPECT_EQ(s.At(p), PixelOf(kBackgroundColour));
    }
  });
  s.Key(800, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
  EXPECT_EQ(panel_edge, 0x4A52);
  EXPECT_EQ(outside, PixelOf(kBackgroundColour));
  EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(CoverView, AWrongSignatureFailsTheSectionReadWithTheRunTimeError) {
  DataFileWriter writer = SectionsDataFile({Entries(3)});
  writer.Header().Signature = {'N', 'o', 'p', 'e', 0, 0, 0};
  IssueSession s(writer);
  s.Key(100, kKeyEnter);
  const SessionResult r = s.Run();
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.err, "Runtime error 100: disk read error (zemrak6.dat)\n");
  EXPECT_FALSE(s.Machine().ScreenOpen());
}

}  // namespace
}  // namespace zemrak
