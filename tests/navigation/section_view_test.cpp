#include "navigation/section_view.h"

#include <gtest/gtest.h>

#include "display/keyboard.h"
#include "framework/application.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

const Pixel kBackground = PixelOf(kBackgroundColour);

// The strip (1 to 12) whose probe shows the selected colours; 0 when none, -1 when two do.
int SelectedStrip(IssueSession& s) {
  int found = 0;
  for (int i = 1; i <= 12; ++i) {
    const Pixel p = s.At(PanelStripProbe(i));
    if (p == kSelectedBackground) {
      if (found != 0) return -1;
      found = i;
    } else if (p != DimBackground()) {
      return -2;
    }
  }
  return found;
}

TEST(SectionView, FiveEntriesOnTheStandardPanelHeadingsSkipped) {
  IssueSession s(SectionsDataFile({{Entry(0, "Заголовок"), Entry(1, "Один"), Entry(1, "Два"),
                                    Entry(1, "Три"), Entry(1, "Четыре")}}));
  std::vector<int> selected;
  const auto look = [&] { selected.push_back(SelectedStrip(s)); };
  s.Key(100, kKeyEnter);
  s.Look(300, [&] {
    EXPECT_EQ(s.At({200, kPanelTop}), kPanelLightEdge);  // top edge
    EXPECT_EQ(s.At({kPanelLeft, 150}), kPanelLightEdge);
    EXPECT_EQ(s.At({kPanelRight, 150}), kPanelDarkEdge);
    EXPECT_EQ(s.At({200, 323}), kPanelDarkEdge);  // the bottom edge, strip 13
    EXPECT_EQ(s.At({200, 322}), DimBackground());
    // Outside: the panel spans x = 132 to 507 and y = 100 to 323.
    EXPECT_EQ(s.At({kPanelLeft - 1, 150}), kBackground);
    EXPECT_EQ(s.At({kPanelRight + 1, 150}), kBackground);
    EXPECT_EQ(s.At({200, 324}), kBackground);
    EXPECT_EQ(s.At({200, kPanelTop - 1}), kBackground);
    // Strips 6 to 12 hold no text, only the darkened background and the side edges.
    for (int i = 6; i <= 12; ++i) {
      EXPECT_EQ(s.At({kPanelLeft, static_cast<std::int16_t>(kPanelTop + 16 * i + 8)}),
                kPanelLightEdge);
      EXPECT_EQ(s.At({300, static_cast<std::int16_t>(kPanelTop + 16 * i + 8)}), DimBackground());
    }
  });
  s.Look(300, look);  // the heading, entry 1, is drawn selected at first
  s.Key(400, kKeyDown);
  s.Look(500, look);  // Down: the first selectable entry after it
  s.Key(600, kKeyUp);
  s.Look(700, look);  // Up: nothing earlier; the selection stays
  s.Key(800, kKeyDown);
  s.Key(850, kKeyDown);
  s.Key(900, kKeyDown);
  s.Key(950, kKeyDown);  // past the last entry: stays on 5
  s.Look(1100, look);
  s.Key(1200, kKeyEsc);
  s.Look(1300, [&] { EXPECT_EQ(s.At({kPanelLeft, 150}), kBackground); });
  s.Key(1400, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 2, 5}));
}

// The list's state and strips driven directly, on the application's pictures.
class SectionViewDirect : public ::testing::Test {
 protected:
  void Open(const std::vector<SectionItem>& items) {
    fixture_.WriteDataFile(SectionsDataFile({items}));
    application_.Init();
    view_.Init(kSectionBounds, kDataFileName, 1);
  }
  void TearDown() override { application_.Done(); }
  void Key(std::uint16_t key) {
    Event event;
    event.Kinds = EvKey;
    event.KeyCode = key;
    view_.HandleEvent(event);
    last_ = event;
  }
  ReaderFixture fixture_;
  Application application_;
  SectionView view_;
  Event last_;
};

TEST_F(SectionViewDirect, DownFromEntryTwelveScrollsOneLine) {
  Open(Entries(20));
  EXPECT_EQ(view_.Bounds, (Rect{132, 100, 508, 350}));
  EXPECT_EQ(view_.Rows, 13);
  for (int i = 0; i < 11; ++i) Key(kKeyDown);
  EXPECT_EQ(view_.Selected, 12);
  EXPECT_EQ(view_.Top, 0);
  Key(kKeyDown);
  EXPECT_EQ(view_.Selected, 13);
  EXPECT_EQ(view_.Top, 1);
  // Strip 12 shows entry 13, selected; strip 1 shows entry 2.
  EXPECT_EQ(fixture_.Machine().PixelAt(PanelStripProbe(12).x, PanelStripProbe(12).y),
            kSelectedBackground);
  EXPECT_EQ(fixture_.Machine().PixelAt(PanelStripProbe(11).x, PanelStripProbe(11).y),
            DimBackground());
  for (int i = 0; i < 12; ++i) Key(kKeyUp);
  EXPECT_EQ(view_.Selected, 1);
  EXPECT_EQ(view_.Top, 0);
  for (int i = 0; i < 30; ++i) Key(kKeyDown);
  EXPECT_EQ(view_.Selected, 20);
  EXPECT_EQ(view_.Top, 8);
}

TEST_F(SectionViewDirect, AnEmptySectionOpensNothingAndCloses) {
  Open({});
  EXPECT_EQ(view_.Count, 0);
  view_.Draw();
  for (int i = 1; i <= 12; ++i) {
    const Point p = PanelStripProbe(i);
    EXPECT_EQ(fixture_.Machine().PixelAt(p.x, p.y), DimBackground()) << i;
  }
  for (std::uint16_t key : {kKeyDown, kKeyUp, kKeyEnter}) {
    Key(key);
    EXPECT_EQ(view_.Selected, 1);
    EXPECT_EQ(view_.Top, 0);
    EXPECT_FALSE(EndsModalLoop(last_));
  }
  Key(kKeyEsc);
  EXPECT_TRUE(HasCommand(last_, CmClose));
  Event right;
  right.Kinds = EvMouse;
  right.Released = kRightButton;
  right.Where = {5, 470};
  view_.HandleEvent(right);
  EXPECT_TRUE(HasCommand(right, CmClose));
}

TEST_F(SectionViewDirect, ThePointerOverTheEdgeStripsSelectsNothing) {
  Open(Entries(5));
  for (std::int16_t y : {100, 115, 308, 323}) {
    Event event;
    event.Kinds = EvMouse;
    event.Where = {300, y};
    view_.HandleEvent(event);
    EXPECT_EQ(view_.Selected, 1) << y;
  }
  Event below;
  below.Kinds = EvMouse;
  below.Where = {300, 351};  // below B.Y: the list moves on, one entry a pass
  view_.HandleEvent(below);
  EXPECT_EQ(view_.Selected, 2);
}

TEST(SectionView, ARightClickAnywhereCloses) {
  IssueSession s(SectionsDataFile({Entries(3)}));
  s.Key(100, kKeyEnter);
  s.Move(200, 620, 460);
  s.Click(300, kRightButton);
  s.Look(500, [&] { EXPECT_EQ(s.At({kPanelLeft, 150}), kBackground); });
  s.Key(600, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
}

TEST(SectionView, AReleaseSelectsThenTheNextOneOpensAndTheWiderNestedPanelLeavesNothing) {
  const std::string wide(70, 'W');
  IssueSession s(SectionsDataFile(
      {{Entry(1, "Статья"), Entry(2, "Вложенный", 2)}, {Entry(1, wide), Entry(1, wide)}}));
  std::vector<int> selected;
  s.Key(100, kKeyEnter);
  // Pressed above the panel (which only keeps the first entry), released over entry 2 in the
  // same pass as the move there.
  s.Move(150, 620, 60);
  s.Machine().ScriptButton(160, kLeftButton, true);
  s.Move(200, 300, 137);
  s.Machine().ScriptButton(200, kLeftButton, false);
  s.Look(300, [&] {
    selected.push_back(SelectedStrip(s));
    EXPECT_EQ(s.At({40, 150}), kBackground);  // nothing opened
  });
  s.Click(400, kLeftButton);
  s.Look(600, [&] {
    // The nested panel of 70 characters: x = 32 to 607.
    EXPECT_EQ(s.At({32, 150}), kPanelLightEdge);
    EXPECT_EQ(s.At({40, 150}), DimBackground());
    EXPECT_EQ(s.At({607, 150}), kPanelDarkEdge);
  });
  s.Key(700, kKeyEsc);
  s.Look(900, [&] {
    // Its outer columns are gone; the parent's panel stands as before.
    EXPECT_EQ(s.At({40, 150}), kBackground);
    EXPECT_EQ(s.At({600, 150}), kBackground);
    EXPECT_EQ(s.At({kPanelLeft, 150}), kPanelLightEdge);
    selected.push_back(SelectedStrip(s));
  });
  s.Key(1000, kKeyEsc);
  s.Key(1200, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
  EXPECT_EQ(selected, (std::vector<int>{2, 2}));
}

TEST(SectionView, OverlongTitlesAreCutToTheScreenAndTheirField) {
  DataFileWriter writer = SectionsDataFile({});
  SectionBlock block;
  block.Items = {Entry(1, std::string(80, 'X')), Entry(1, "Short")};
  std::vector<std::uint8_t> bytes;
  block.AppendTo(bytes);
  // The second title's length byte claims more than its field holds.
  bytes[SectionBlock::kItemsOffset + SectionItem::kBytes + 1] = 0xFF;
  writer.AddSection(bytes);
  IssueSession s(writer);
  s.Key(100, kKeyEnter);
  s.Look(300, [&] {
    EXPECT_EQ(s.At({0, 150}), kPanelLightEdge);
    EXPECT_EQ(s.At({639, 150}), kPanelDarkEdge);
    EXPECT_EQ(s.At({0, 100}), kPanelLightEdge);
  });
  s.Key(400, kKeyEsc);
  s.Key(500, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
}

TEST(SectionView, MoreEntriesThanTheListHoldsIsADamagedDataFile) {
  IssueSession s(SectionsDataFile({Entries(401)}));
  s.Key(100, kKeyEnter);
  const SessionResult r = s.Run();
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Ошибка: файл данных поврежден\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(s.Machine().ScreenOpen());
}

}  // namespace
}  // namespace zemrak
