/*
 * Runs GetEvent on a headless machine whose input and clock are scripted, and checks which kinds,
 * buttons, pointer position and key code the event record holds after a pass. A test schedules
 * input at given milliseconds, moves the clock with AdvanceTo or lets GetEvent sleep forward, then
 * reads the record. One record is reused for the passes of a test, so what stands from an earlier
 * pass is part of what is checked.
 */
#include "framework/event.h"

#include <gtest/gtest.h>

#include "display/keyboard.h"
#include "display/screen.h"
#include "support/reader_fixture.h"

namespace zemrak {
namespace {

using test_support::ReaderFixture;

class EventTest : public ::testing::Test {
 protected:
  void Start(bool with_mouse) { ASSERT_TRUE(fixture.StartScreenAndMouse(with_mouse)); }
  HeadlessMachine& machine() { return fixture.Machine(); }

  ReaderFixture fixture;
  Event event;
};

TEST_F(EventTest, OnePassCarriesTickMouseAndKeyAtOnce) {
  Start(true);
  GetEvent(event);  // the start's own pass
  machine().ScriptKey(30, 0x1E61);
  machine().ScriptMouseMove(40, 100, 120);
  machine().AdvanceTo(120);  // past the first tick
  GetEvent(event);
  EXPECT_EQ(event.Kinds, EvTick | EvMouse | EvKey);
  EXPECT_EQ(event.KeyCode, 0x1E61);
  EXPECT_EQ(event.Where, (Point{100, 120}));
}

TEST_F(EventTest, MouseReportStandsUntilRemovedAndReleaseLastsOnePass) {
  Start(true);
  machine().ScriptMouseMove(10, 50, 60);
  // The stop at 25 lies between press (20) and release (30), so the first pass sees only the
  // press; the stop at 35 gives the release a pass of its own.
  machine().ScriptButton(20, kLeftButton, true);
  machine().ScriptButton(30, kLeftButton, false);
  machine().AdvanceTo(25);
  GetEvent(event);
  EXPECT_TRUE(HasKind(event, EvMouse));
  EXPECT_EQ(event.Pressed, kLeftButton);
  EXPECT_EQ(event.Released, 0);

  machine().AdvanceTo(35);
  GetEvent(event);
  EXPECT_EQ(event.Pressed, 0);
  EXPECT_EQ(event.Released, kLeftButton);
  GetEvent(event);
  EXPECT_TRUE(HasKind(event, EvMouse));  // the report stands...
  EXPECT_EQ(event.Released, 0);          // ...but the release was reported once
  EXPECT_EQ(event.Where, (Point{50, 60}));

  ClearKind(event, EvMouse);
  GetEvent(event);
  EXPECT_FALSE(HasKind(event, EvMouse));
  EXPECT_EQ(event.Where, (Point{50, 60}));  // refreshed on every pass all the same

  // EvMouse was cleared above, so a new report has to bring it back. The times count from NowMs
  // because GetEvent can itself move the clock.
  machine().ScriptMouseMove(machine().NowMs() + 1, 70, 80);
  machine().AdvanceTo(machine().NowMs() + 2);
  GetEvent(event);
  ASSERT_TRUE(HasKind(event, EvMouse));
  SetCommand(event, CmNext);
  EXPECT_EQ(event.Kinds, EvCommand);
  GetEvent(event);
  EXPECT_FALSE(HasKind(event, EvMouse | EvCommand));
  EXPECT_EQ(event.Command, CmNext);  // the command itself is never cleared
}

TEST_F(EventTest, KeysArriveOnePerPassAndCtrlBreakIsDropped) {
  Start(false);
  machine().ScriptKey(10, 0x1E61);
  machine().ScriptKey(10, kKeyCtrlBreak);
  machine().ScriptKey(10, 0x3062);
  machine().AdvanceTo(11);
  std::vector<std::uint16_t> keys;
  // Five passes for three scripted keys leave room for a repeated key or a late Ctrl-Break to show
  // up.
  for (int pass = 0; pass < 5; ++pass) {
    GetEvent(event);
    if (HasKind(event, EvKey)) keys.push_back(event.KeyCode);
  }
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x1E61, 0x3062}));
}

TEST_F(EventTest, WithoutMouseNoRecordCarriesIt) {
  Start(false);
  machine().ScriptMouseMove(10, 300, 300);
  machine().ScriptClick(20, kLeftButton);
  // There is no AdvanceTo here: idle passes sleep the clock on past the scripted move and click.
  for (int pass = 0; pass < 50; ++pass) {
    GetEvent(event);
    EXPECT_FALSE(HasKind(event, EvMouse));
    EXPECT_EQ(event.Where, (Point{0, 0}));
  }
}

TEST_F(EventTest, IdlePassesSleepUntilInputOrTheNextTick) {
  Start(true);
  machine().ScriptKey(5000, kKeyEnter);
  std::uint64_t passes = 0, ticks = 0, key_at_ms = 0;
  while (machine().NowMs() < 10000) {
    GetEvent(event);
    ++passes;
    if (HasKind(event, EvTick)) ++ticks;
    if (HasKind(event, EvKey)) key_at_ms = machine().NowMs();
  }
  EXPECT_EQ(key_at_ms, 5000u);  // the sleep ends when the key comes, not later
  // About 18.2 ticks a second over ten seconds gives some 182 ticks, so the limit below comes to
  // roughly 374 passes.
  EXPECT_NEAR(static_cast<double>(ticks), 10 * kBiosTicksPerSecond, 2);
  // One pass per tick and per input, not millions.
  EXPECT_LT(passes, 2 * ticks + 10);
}

TEST_F(EventTest, PassesThatRedrawKeepTheOldPace) {
  Start(true);
  machine().ScriptMouseMove(1, 200, 470);
  machine().AdvanceTo(2);
  std::uint64_t redraws = 0;
  const std::uint64_t start_ms = machine().NowMs();
  // The mouse kind is not cleared in this loop, so it stands and the passes redraw; 25 redraws in
  // 1000 ms is about 40 ms a pass.
  while (machine().NowMs() < start_ms + 1000) {
    GetEvent(event);
    // A view that moves something on every pass while the pointer rests there.
    if (HasKind(event, EvMouse)) {
      MarkScreenChanged();
      ++redraws;
    }
  }
  EXPECT_NEAR(static_cast<double>(redraws), 25, 2);
}

}  // namespace
}  // namespace zemrak
