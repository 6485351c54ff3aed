#include "animation/animated_picture.h"

#include <gtest/gtest.h>

#include "animation/hover_animation.h"
#include "animation/loop_animation.h"
#include "articles/article_fixture.h"
#include "display/keyboard.h"
#include "format/flic_records.h"
#include "framework/application.h"
#include "storage/arena.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

constexpr Rect kExitBounds{1, 312, 165, 450};
constexpr Rect kInfoBounds{448, 345, 550, 440};
constexpr Point kInsideExit{50, 350};
constexpr Point kInsideInfo{500, 400};
constexpr Point kOutside{600, 60};

// The frame of `colour` a probe shows, or 0 (background) / -1 (something else).
int FrameAt(HeadlessMachine& m, Point probe, Rgb (*colour)(int), int frames) {
  const Pixel p = m.PixelAt(probe.x, probe.y);
  if (p == PixelOf(kBackgroundColour)) return 0;
  for (int f = 1; f <= frames; ++f) {
    if (p == PixelOf(colour(f))) return f;
  }
  return -1;
}

Event At(Point where, std::uint16_t kinds = 0, std::uint8_t released = 0) {
  Event event;
  event.Kinds = kinds;
  event.Where = where;
  event.Released = released;
  return event;
}

class AnimatedItems : public ::testing::Test {
 protected:
  void Start(const DataFileWriter& writer = SharedPicturesDataFile()) {
    fixture_.WriteDataFile(writer);
    application_.Init();
    application_.Draw();
    exit_.Init(kDataFileName, kExitBounds, TheDataFileHeader().ExitAnimation, 145000);
    info_.Init(kDataFileName, kInfoBounds, TheDataFileHeader().InfoAnimation, 30000);
  }
  void TearDown() override {
    info_.Done();
    exit_.Done();
    application_.Done();
  }
  HeadlessMachine& M() { return fixture_.Machine(); }
  int ExitShown() { return FrameAt(M(), kExitItemProbe, ExitFrameColour, kFixtureExitFrames); }
  int InfoShown() { return FrameAt(M(), kInfoItemProbe, InfoFrameColour, kFixtureInfoFrames); }
  // Sends the event to the exit item and answers the virtual milliseconds it took.
  std::uint64_t Exit(Event event) {
    const std::uint64_t before = M().NowMs();
    exit_.HandleEvent(event);
    last_ = event;
    return M().NowMs() - before;
  }

  ReaderFixture fixture_;
  Application application_;
  HoverAnimation exit_;
  LoopAnimation info_;
  Event last_;
};

TEST_F(AnimatedItems, FramesAreDecodedOnceAndLaidOverTheBackground) {
  Start();
  EXPECT_EQ(exit_.FrameCount, kFixtureExitFrames);
  EXPECT_EQ(info_.FrameCount, kFixtureInfoFrames);
  EXPECT_EQ(exit_.FramePos[1] - exit_.FramePos[0], kAnimatedFrameBytes);
  EXPECT_EQ(info_.FramePos[0], exit_.FramePos[15] + kAnimatedFrameBytes);
  exit_.Draw();
  info_.Draw();
  EXPECT_EQ(ExitShown(), 1);
  EXPECT_EQ(InfoShown(), 1);
  // Index 0 is transparent: the background shows beside the block, inside the 200 x 160 area.
  EXPECT_EQ(M().PixelAt(1 + 150, 312 + 40), PixelOf(kBackgroundColour));
  EXPECT_EQ(M().PixelAt(448 + 150, 345 + 40), PixelOf(kBackgroundColour));
}

TEST_F(AnimatedItems, TheExitItemOpensWhileThePointerRestsAndClosesWhenItLeaves) {
  Start();
  std::vector<int> shown;
  std::uint64_t waited = 0;
  for (int i = 0; i < 14; ++i) {
    waited += Exit(At(kInsideExit, EvTick));
    shown.push_back(ExitShown());
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 13}));
  EXPECT_EQ(waited, 14u * 50);
  // Resting on it at frame 13: every event redraws frame 13 and waits 50 ms.
  EXPECT_EQ(Exit(At(kInsideExit)), 50u);
  EXPECT_EQ(exit_.Current, 13);
  shown.clear();
  waited = 0;
  for (int i = 0; i < 13; ++i) {
    waited += Exit(At(kOutside));
    shown.push_back(ExitShown());
  }
  EXPECT_EQ(shown, (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
  // 100 ms a step back, and closed and away 100 ms for frame 1 drawn again, on every event.
  EXPECT_EQ(waited, 13u * 100);
  EXPECT_EQ(Exit(At(kOutside, EvTick)), 100u);
  EXPECT_EQ(ExitShown(), 1);
}

TEST_F(AnimatedItems, TheCloseCommandPlaysTheExitFrames) {
  Start();
  exit_.Current = 5;
  std::vector<int> shown;
  const std::uint64_t t0 = M().NowMs();
  for (int i = 0; i < 13; ++i) {
    M().ScriptLook(t0 + 25 + 50 * i, [&] { shown.push_back(ExitShown()); });
  }
  Event close = At(kOutside, EvCommand);
  close.Command = CmClose;
  EXPECT_EQ(Exit(close), 12u * 50 + 100);
  // Frames 5 to 16 at 50 ms each, then, the pointer outside, frame 15 for 100 ms.
  EXPECT_EQ(shown, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 15}));
  EXPECT_EQ(exit_.Current, 15);
  EXPECT_TRUE(HasCommand(last_, CmClose));
}

TEST_F(AnimatedItems, ALeftReleaseOnTheExitItemPlaysTheExitAndCloses) {
  Start();
  std::vector<int> shown;
  const std::uint64_t t0 = M().NowMs();
  for (int i = 0; i < 4; ++i) {
    M().ScriptLook(t0 + 50 + 100 * i, [&] { shown.push_back(ExitShown()); });
  }
  EXPECT_EQ(Exit(At(kInsideExit, EvMouse | EvTick, kLeftButton)), 4u * 100 + 50);
  EXPECT_EQ(shown, (std::vector<int>{13, 14, 15, 16}));
  EXPECT_EQ(last_.Kinds, EvMouse | EvTick | EvCommand);  // the command added, the rest kept
  EXPECT_EQ(last_.Command, CmClose);
}

TEST_F(AnimatedItems, TheInformationItemLoopsOneFramePerTickAndRestsOnFrameTen) {
  Start(ArticlesDataFile(IssueContents{{NumberedArticle("info", 5).Serialize()}, {}, 1}));
  std::vector<int> shown;
  for (int i = 0; i < 11; ++i) {
    Event tick = At(kOutside, EvTick);
    info_.HandleEvent(tick);
    EXPECT_FALSE(HasKind(tick, EvTick));  // later views do not see it
    shown.push_back(InfoShown());
  }
  // Twelve frames: the loop shows 1 to 10 (FrameCount - 2), then 1 again.
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
  Event plain = At(kOutside, EvMouse);
  info_.HandleEvent(plain);
  EXPECT_EQ(InfoShown(), 2);  // only ticks move it
  Event inside = At(kInsideInfo, EvTick | EvMouse);
  info_.HandleEvent(inside);
  EXPECT_EQ(InfoShown(), 10);
  EXPECT_FALSE(HasKind(inside, EvTick));
  // A left release over it removes the tick too, so the loop does not move on that event.
  M().ScriptKey(M().NowMs() + 100, kKeyEsc);  // for the panel it opens
  Event click = At(kInsideInfo, EvTick | EvMouse, kLeftButton);
  info_.HandleEvent(click);
  EXPECT_EQ(info_.Current, 10);
  EXPECT_FALSE(HasKind(click, EvTick));
  EXPECT_EQ(M().PendingInputs(), 0u);  // the panel ran until its Esc
  // The whole cover background is back where the panel was.
  EXPECT_EQ(M().PixelAt(100, 100), PixelOf(kBackgroundColour));
}

// Two animations of the wrong lengths: three frames for the exit item, none for the other.
DataFileWriter ShortAnimations() {
  DataFileWriter writer = SharedPicturesDataFile();
  writer.AddFor(&DataFileHeader::ExitAnimation,
                FixtureAnimation(3, ExitFrameColour, writer.NextOffset(), 145000));
  FlicHeader too_large;
  too_large.Width = 321;
  too_large.Height = 200;
  std::vector<std::uint8_t> bytes;
  too_large.AppendTo(bytes);
  writer.AddFor(&DataFileHeader::InfoAnimation, bytes);
  return writer;
}

TEST_F(AnimatedItems, FewerFramesShowTheLastOneAndNoFramesDrawNothing) {
  Start(ShortAnimations());
  EXPECT_EQ(exit_.FrameCount, 3);
  EXPECT_EQ(info_.FrameCount, 0);
  for (int i = 0; i < 20; ++i) Exit(At(kInsideExit));
  EXPECT_EQ(exit_.Current, 13);
  EXPECT_EQ(ExitShown(), 3);
  Event close = At(kOutside, EvCommand);
  close.Command = CmClose;
  Exit(close);
  EXPECT_EQ(ExitShown(), 3);
  for (int i = 0; i < 15; ++i) {
    Event tick = At(i < 5 ? kInsideInfo : kOutside, EvTick);
    info_.HandleEvent(tick);
    EXPECT_EQ(InfoShown(), 0);
  }
  const std::int32_t arena = Arena().GetSize();
  info_.Done();
  EXPECT_EQ(Arena().GetSize(), arena);  // nothing to release
}

TEST_F(AnimatedItems, FramesBeyondWhatTheArenaHoldsAreDropped) {
  DataFileWriter writer = SharedPicturesDataFile();
  const auto colour = [](int f) -> Rgb {
    return {static_cast<std::uint8_t>(8 * (f % 32)), static_cast<std::uint8_t>(60 * (f / 32)), 8};
  };
  writer.AddFor(&DataFileHeader::ExitAnimation,
                FixtureAnimation(120, colour, writer.NextOffset(), 145000));
  fixture_.WriteDataFile(writer);
  application_.Init();
  const std::int32_t before = Arena().GetSize();
  exit_.Init(kDataFileName, kExitBounds, TheDataFileHeader().ExitAnimation, 145000);
  // 100 frames of 64,778 bytes would not fit the 5,500 KB Arena: the item keeps what fits.
  const int fit = (kArenaBytes - before) / kAnimatedFrameBytes;
  ASSERT_LT(fit, 100);
  EXPECT_EQ(exit_.FrameCount, fit);
  exit_.Current = static_cast<std::uint16_t>(fit);
  exit_.Draw();
  EXPECT_EQ(M().PixelAt(kExitItemProbe.x, kExitItemProbe.y), PixelOf(colour(fit)));
  info_.Init(kDataFileName, kInfoBounds, TheDataFileHeader().InfoAnimation, 30000);
  EXPECT_EQ(info_.FrameCount, 0);  // the Arena is full
}

TEST(AnimatedItemsOnTheCover, TheCoverPassesTenTimesASecondAtRestAndAnswersKeysWhileTheExitItemIsOpen) {
  IssueSession s;
  s.Move(0, kOutside.x, kOutside.y);
  // Two seconds at rest: the exit item holds every pass for 100 ms, so the loop passes 20 times
  // and sleeps nowhere else, and the information item moves on once a pass (20 of the 36 ticks).
  std::uint64_t polls = 0;
  int frame_changes = 0, last_frame = -1;
  s.Look(1000, [&] { polls = s.Machine().PollPoints(); });
  s.Look(3000, [&] { polls = s.Machine().PollPoints() - polls; });
  for (int k = 0; k < 40; ++k) {
    s.Look(1000 + 50 * k + 25, [&] {
      const int frame = FrameAt(s.Machine(), kInfoItemProbe, InfoFrameColour, kFixtureInfoFrames);
      if (frame != last_frame) ++frame_changes;
      last_frame = frame;
    });
  }
  // The pointer rests on the exit item: it opens and waits 50 ms an event; Down goes through at
  // the next pass.
  s.Move(5100, kInsideExit.x, kInsideExit.y);
  int highlighted = -1;
  s.Key(6000, kKeyDown);
  s.Look(6060,
         [&] { highlighted = s.At(CoverEntryProbe(1)) == PixelOf(CoverEntryColour(1)) ? 1 : 0; });
  s.Key(6200, kKeyEsc);
  EXPECT_EQ(s.Run().exit_code, 0);
  EXPECT_EQ(frame_changes, 20);
  EXPECT_LE(polls, 6u * 20);
  EXPECT_EQ(highlighted, 1);
}

}  // namespace
}  // namespace zemrak
