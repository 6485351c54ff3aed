/*
 * Checks the mouse driver's pointer limits and its delayed handler calls. PointerAt takes screen
 * pixels, while ranges, SetPosition and the values handed to the handler count eight units to a
 * pixel. Movements and button changes are queued when they happen and reach the handler only
 * through Deliver. The fixture's handler records each call, so a test can compare the whole
 * sequence.
 */
#include "machine/mouse_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zemrak {
namespace {

struct Call {
  std::uint16_t bits;
  std::int16_t x, y;
  friend bool operator==(const Call&, const Call&) = default;
};

class MouseDriverTest : public ::testing::Test {
 protected:
  // Installs a handler that only records its arguments. It captures the fixture, so calls_ must
  // outlive any delivery.
  void Register(std::uint16_t mask) {
    driver_.SetHandler(mask, [this](std::uint16_t bits, std::int16_t x, std::int16_t y) {
      calls_.push_back({bits, x, y});
    });
  }

  MouseDriver driver_;
  std::vector<Call> calls_;
};

TEST_F(MouseDriverTest, ResetCentresThePointerOverTheWholeScreen) {
  // The range, position and handler are all changed first, so that Reset has something to undo.
  driver_.SetHorizontalRange(0, 100);
  driver_.SetPosition(50, 50);
  Register(0x1F);
  driver_.Reset();
  EXPECT_EQ(driver_.X(), 320 * 8);
  EXPECT_EQ(driver_.Y(), 240 * 8);
  EXPECT_EQ(driver_.MaxX(), 639 * 8);
  EXPECT_EQ(driver_.MaxY(), 479 * 8);
  EXPECT_FALSE(driver_.HasHandler());
}

TEST_F(MouseDriverTest, PositionsAreConfinedToTheRanges) {
  driver_.SetHorizontalRange(0, 4984);
  driver_.SetVerticalRange(3664, 0);  // the wrong way round is taken the right way
  EXPECT_EQ(driver_.MaxY(), 3664);
  driver_.SetPosition(9000, -5);
  EXPECT_EQ(driver_.X(), 4984);
  EXPECT_EQ(driver_.Y(), 0);
  // 100000 pixels would be 800000 units, too large for the handler's 16-bit coordinates, so the
  // limit has to apply before any narrowing.
  driver_.PointerAt(100000, 100000);
  EXPECT_EQ(driver_.X(), 4984);
  EXPECT_EQ(driver_.Y(), 3664);
  driver_.SetHorizontalRange(0, 800);  // a narrower range pulls the pointer in
  EXPECT_EQ(driver_.X(), 800);
}

TEST_F(MouseDriverTest, TheHandlerGetsTheEventsItsMaskSelectsInOrder) {
  driver_.SetHorizontalRange(0, 4984);
  driver_.SetVerticalRange(0, 3664);
  Register(kMouseMoved | kMouseLeftPressed | kMouseLeftReleased);
  driver_.PointerAt(10, 20);
  driver_.PointerAt(11, 21);  // consecutive movements are one
  driver_.Button(1, true);
  driver_.Button(2, true);    // not in the mask
  driver_.PointerAt(11, 21);  // no change, no event
  driver_.PointerAt(12, 20);
  driver_.Button(1, false);
  driver_.Button(3, true);      // the middle button is never reported
  EXPECT_TRUE(calls_.empty());  // nothing before a poll point delivers
  EXPECT_TRUE(driver_.Deliver());
  // The first two movements merge into the later one: (11, 21) times eight is (88, 168). A button
  // press between movements keeps them apart, so each event carries the position it happened at.
  const std::vector<Call> expected = {{kMouseMoved, 88, 168},
                                      {kMouseLeftPressed, 88, 168},
                                      {kMouseMoved, 96, 160},
                                      {kMouseLeftReleased, 96, 160}};
  EXPECT_EQ(calls_, expected);
  EXPECT_FALSE(driver_.Deliver());
}

// Only movement by the user counts as an event; a position set by the program queues nothing.
TEST_F(MouseDriverTest, SettingThePositionCallsNoHandler) {
  Register(0x1F);
  driver_.SetPosition(311 * 8, 229 * 8);
  EXPECT_FALSE(driver_.Deliver());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(MouseDriverTest, AHandlerThatReachesAPollPointDoesNotRunTwice) {
  int depth = 0, max_depth = 0;
  driver_.SetHandler(kMouseMoved, [&](std::uint16_t, std::int16_t, std::int16_t) {
    max_depth = std::max(max_depth, ++depth);
    driver_.PointerAt(300, 300);  // an event arriving meanwhile waits for the next delivery
    // The inner Deliver must return without calling the handler. The movement to (300, 300) stays
    // queued, as HasEvents shows afterwards.
    driver_.Deliver();
    --depth;
  });
  driver_.PointerAt(5, 5);
  driver_.Deliver();
  EXPECT_EQ(max_depth, 1);
  EXPECT_TRUE(driver_.HasEvents());
}

}  // namespace
}  // namespace zemrak
