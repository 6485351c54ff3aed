/*
 * Drives the screen switch, the mouse, the cursor and the key reader against a headless machine.
 * Input is scripted for a moment on the machine's simulated clock, and Delay moves that clock on
 * so that the mouse events are handled before a test looks at the result. The mouse tests open the
 * screen first and start the mouse second, and the fixture stops the mouse after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "display/cursor.h"
#include "display/keyboard.h"
#include "display/mouse.h"
#include "display/screen.h"
#include "headless/headless_machine.h"
#include "runtime/cp866.h"
#include "support/installed_machine.h"

namespace zemrak {
namespace {

// A headless machine installed for the test, the cursor reset.
class MouseKeyboardTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the handler goes while the machine still
  // exists. It also runs where the mouse was never started or is already stopped, so MouseStop has
  // to accept both.
  void TearDown() override { MouseStop(); }
  void OpenScreen() {
    ASSERT_TRUE(VesaPresent());
    ASSERT_TRUE(SetVideoMode(kHiColorMode));
  }

  test_support::InstalledMachine installed_;
  HeadlessMachine* machine_ = &installed_.Machine();
};

TEST_F(MouseKeyboardTest, TheScreenSwitchOpensOnlyModeHexOneTen) {
  EXPECT_FALSE(SetVideoMode(0x111));
  EXPECT_FALSE(machine_->ScreenOpen());
  // From here the refusal comes from the machine, since the mode asked for is the accepted one.
  machine_->SetScreenAvailable(false);
  EXPECT_FALSE(SetVideoMode(kHiColorMode));
  machine_->SetScreenAvailable(true);
  EXPECT_TRUE(SetVideoMode(kHiColorMode));
  EXPECT_EQ(ScreenMemory(), machine_->ScreenPixels());
  TextMode();
  EXPECT_FALSE(machine_->ScreenOpen());
  EXPECT_EQ(ScreenFailureLine(), Cp866("Не могу переключиться в режим VESA 640x480xHiColor"));
}

TEST_F(MouseKeyboardTest, WithoutAMouseNothingIsInstalled) {
  OpenScreen();
  machine_->SetMousePresent(false);
  MouseStart();
  EXPECT_FALSE(MousePresent());
  EXPECT_FALSE(CursorShown());
  EXPECT_EQ(TheCursorPosition().x, kCursorParkedX);
  EXPECT_EQ(TheCursorPosition().y, kCursorParkedY);
  EXPECT_EQ(machine_->ChangeCount(), 0u);  // nothing drawn
  machine_->ScriptMouseMove(1, 100, 100);
  machine_->Delay(5);
  EXPECT_FALSE(TheMouseState().pending);
}

TEST_F(MouseKeyboardTest, MouseStartSetsTheDriverUpAndShowsTheCursorInTheMiddle) {
  OpenScreen();
  MouseStart();
  ASSERT_TRUE(MousePresent());
  const MouseDriver& driver = machine_->Mouse();
  EXPECT_EQ(driver.MinX(), 0);
  // The driver counts eight units to a pixel: 623 * 8 = 4984 and 458 * 8 = 3664. The start
  // position is half of each pixel limit, rounded down to 311 and 229.
  EXPECT_EQ(driver.MaxX(), 4984);
  EXPECT_EQ(driver.MinY(), 0);
  EXPECT_EQ(driver.MaxY(), 3664);
  EXPECT_EQ(driver.X(), 311 * 8);
  EXPECT_EQ(driver.Y(), 229 * 8);
  EXPECT_EQ(driver.MickeysX(), 1);
  EXPECT_EQ(driver.MickeysY(), 1);
  EXPECT_EQ(driver.EventMask(), 0x1F);
  EXPECT_TRUE(driver.HasHandler());
  EXPECT_TRUE(CursorShown());
  EXPECT_EQ(TheCursorPosition().x, 311);
  EXPECT_EQ(TheCursorPosition().y, 229);
  EXPECT_NE(machine_->PixelAt(311 + 4, 229 + 3), 0);  // the arrow's tip
  EXPECT_FALSE(TheMouseState().pending);
}

TEST_F(MouseKeyboardTest, ThePointerGoesAsFarAsTheCursorBoxStaysOnTheScreen) {
  OpenScreen();
  MouseStart();
  machine_->ScriptMouseMove(1, 5000, 5000);
  machine_->Delay(2);
  EXPECT_TRUE(TheMouseState().pending);
  EXPECT_EQ(TheCursorPosition().x, 623);
  EXPECT_EQ(TheCursorPosition().y, 458);
  // One pixel of pointer movement moves the cursor by one pixel.
  machine_->ScriptMouseMove(3, 622, 457);
  // Script times are absolute: this second delay takes the clock from 2 to 4, past the move set
  // for 3.
  machine_->Delay(2);
  EXPECT_EQ(TheCursorPosition().x, 622);
  EXPECT_EQ(TheCursorPosition().y, 457);
  machine_->ScriptMouseMove(5, -40, -1);
  machine_->Delay(2);
  EXPECT_EQ(TheCursorPosition().x, 0);
  EXPECT_EQ(TheCursorPosition().y, 0);
}

TEST_F(MouseKeyboardTest, MouseStopRemovesTheCallback) {
  OpenScreen();
  MouseStart();
  MouseStop();
  EXPECT_FALSE(machine_->Mouse().HasHandler());
  machine_->ScriptMouseMove(1, 10, 10);
  machine_->Delay(2);
  EXPECT_FALSE(TheMouseState().pending);
  EXPECT_EQ(TheCursorPosition().x, 311);
}

TEST_F(MouseKeyboardTest, ReadKeyTakesOneWordPerCallAndNeverWaits) {
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(machine_->NowUs(), 0u);
  machine_->ScriptKey(0, kKeyDown);
  machine_->ScriptKey(0, kKeyEnter);
  machine_->ScriptKey(0, kKeyCtrlBreak);
  EXPECT_EQ(ReadKey(), kKeyDown);
  EXPECT_EQ(ReadKey(), kKeyEnter);
  EXPECT_EQ(ReadKey(), 0);  // Ctrl-Break's word is 0 like an empty buffer's
  // Tells a word of 0 that was taken from one left behind: Ctrl-Break's key has gone from the
  // buffer too.
  EXPECT_TRUE(machine_->KeyBuffer().Empty());
  EXPECT_EQ(machine_->NowUs(), 0u);
}

}  // namespace
}  // namespace zemrak
