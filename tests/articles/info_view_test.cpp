// The information panel: the darkened screen, the slide-in, 26 rows of 30 characters from y 30,
// links opening full screen and the panel coming back at its own width, the slide-out and the
// Arena given back.
#include "articles/info_view.h"

#include <gtest/gtest.h>

#include "articles/article_fixture.h"
#include "display/keyboard.h"
#include "storage/arena.h"
#include "support/watched_view.h"

namespace zemrak {
namespace {

using namespace test_support;

class ProbeInfo : public Watched<InfoView, ProbeInfo> {
 public:
  std::unique_ptr<ArticleView> NewLinkedView() const override {
    ++links_opened;
    return ArticleView::NewLinkedView();
  }
  mutable int links_opened = 0;
};

class InfoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoredArticle info = NumberedArticle("info", 40);
    info.Items = {LinkItem({0, 0, 64, 15}, "to two", 2)};
    session_ = std::make_unique<ArticleSession>(
        IssueContents{{info.Serialize(), NumberedArticle("two", 5).Serialize()}, {}, 1});
    session_->Machine().ScriptMouseMove(0, 630, 300);
    session_->Machine().AdvanceTo(1);
  }
  Pixel At(int x, int y) { return session_->At(x, y); }
  Pixel Dim() const { return session_->Dim(kBackgroundColour); }
  std::unique_ptr<ArticleSession> session_;
};

TEST_F(InfoViewTest, SlidesInOverTheDarkenedScreenAndShowsTwentySixRows) {
  const std::int32_t arena_before = Arena().GetSize();
  const std::uint64_t start_ms = session_->Machine().NowMs();
  ProbeInfo view;
  view.Init();
  EXPECT_GE(session_->Machine().NowMs() - start_ms, 100 * kPanelSlideStepMs);
  EXPECT_EQ(view.Bounds, (Rect{0, 0, 240, 480}));
  EXPECT_EQ(view.Rows, 25);
  EXPECT_EQ(view.TopMargin, 30);
  // The picture's columns 2 to 202 stand at 0 to 200; the rest of the screen is darkened.
  EXPECT_EQ(At(0, 5), PixelOf(kInfoColour));
  EXPECT_EQ(At(200, 470), PixelOf(kInfoColour));
  EXPECT_EQ(At(201, 5), Dim());
  EXPECT_EQ(At(400, 300), Dim());
  view.Draw();
  // Row 25, the last, from y 430 to 445 shows "line 25"; nothing is drawn below it.
  bool row25 = false, below = false;
  for (int x = 0; x < 56; ++x) {
    for (int y = 430; y < 446; ++y) row25 |= At(x, y) == 0xFFFF;
    for (int y = 446; y < 480; ++y) below |= At(x, y) == 0xFFFF;
  }
  EXPECT_TRUE(row25);
  EXPECT_FALSE(below);
  EXPECT_EQ(At(1, 45), 0x7FFF);  // the selected link's underline on row 0
  view.Done();
  EXPECT_EQ(Arena().GetSize(), arena_before);
  // After the slide-out the picture's last three columns stand at the left edge, and the columns
  // its edge left on the way, up to 200 where the slide-in had brought it, keep the edge.
  EXPECT_EQ(At(0, 300), PixelOf(kInfoColour));
  EXPECT_EQ(At(3, 300), PixelOf(kInfoColour));
  EXPECT_EQ(At(100, 300), PixelOf(kInfoColour));
  EXPECT_EQ(At(200, 300), PixelOf(kInfoColour));
  EXPECT_EQ(At(201, 300), Dim());
}

TEST_F(InfoViewTest, ALinkOpensFullScreenAndThePanelComesBackAtItsWidth) {
  HeadlessMachine& machine = session_->Machine();
  ProbeInfo view;
  view.Init();
  const std::uint64_t t = machine.NowMs();
  machine.ScriptKey(t + 100, kKeyEnter);
  machine.ScriptKey(t + 300, kKeyEsc);  // closes the linked article
  machine.ScriptKey(t + 500, kKeyDown);
  machine.ScriptKey(t + 600, kKeyEsc);  // closes the panel
  std::vector<Pixel> beside_panel;
  view.after = [&](ProbeInfo& v, Event&) {
    beside_panel.push_back(At(400, 300));
    EXPECT_EQ(v.Bounds, (Rect{0, 0, 240, 480}));
    EXPECT_EQ(At(120, 460), PixelOf(kInfoColour));
  };
  EXPECT_EQ(view.Execute(), CmClose);
  EXPECT_EQ(view.links_opened, 1);
  EXPECT_EQ(view.TopLine, 1);  // the panel went on after the linked article closed
  for (Pixel p : beside_panel) EXPECT_EQ(p, Dim());
}

TEST_F(InfoViewTest, ClosingTheWindowOnThePanelFinalisesItAndItsLink) {
  HeadlessMachine& machine = session_->Machine();
  const std::int32_t arena_before = Arena().GetSize();
  ProbeInfo view;
  view.Init();
  machine.ScriptKey(machine.NowMs() + 100, kKeyEnter);  // the linked article, full screen
  machine.ScriptClose(machine.NowMs() + 300);
  EXPECT_EQ(view.Execute(), CmClose);
  EXPECT_EQ(view.links_opened, 1);
  EXPECT_EQ(Arena().GetSize(), arena_before);
}

}  // namespace
}  // namespace zemrak
