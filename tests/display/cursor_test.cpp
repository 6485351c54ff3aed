// The screen copies together with the software cursor and the mouse callback.
#include "display/cursor.h"

#include <gtest/gtest.h>

#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "support/headless_screen.h"

namespace zemrak {
namespace {

using test_support::HeadlessScreen;

// Neither value is 0 or one of the arrow's three colours, so a screen pixel tells whether it came
// from the background, a copy or the arrow.
constexpr Pixel kOld = 0x1111;
constexpr Pixel kNew = 0x2222;

ImageBlock Filled(std::uint16_t w, std::uint16_t h, Pixel colour) {
  ImageBlock image(w, h);
  FillImageRect(0, 0, colour, w, h, image);
  return image;
}

// Driver units for a pixel position.
std::int16_t Units(int pixels) { return static_cast<std::int16_t>(pixels * 8); }

// Gives each test its own headless screen, painted with kOld before the test body runs. No cursor
// is installed yet, so a test that needs one calls InstallCursor itself, after any change it wants
// in the saved background.
class CursorTest : public testing::Test {
 protected:
  // Writes the screen memory directly, so neither the cursor nor the busy counter takes part in
  // the setup.
  void SetUp() override { std::fill(screen().begin(), screen().end(), kOld); }
  std::span<std::uint16_t> screen() { return scope.screen(); }
  Pixel At(int x, int y) { return scope.At(x, y); }
  // Expects the cursor box at (cx, cy) to show the arrow over `background`.
  void ExpectCursorAt(int cx, int cy, Pixel background) {
    for (int y = 0; y < kCursorHeight; ++y) {
      for (int x = 0; x < kCursorWidth; ++x) {
        const Pixel arrow = CursorImage().At(x, y);
        // A 0 in the arrow is transparent, so the background is expected there. A failed ASSERT
        // leaves only this helper; the calling test carries on.
        ASSERT_EQ(At(cx + x, cy + y), arrow != 0 ? arrow : background) << x << "," << y;
      }
    }
  }
  // The callback takes positions in eighths of a pixel, so Move(100, 50) passes 800 and 400. The
  // last column, 639, gives 5112, well inside 16 bits.
  void Move(int x, int y) { MouseCallback(kMouseMoved, Units(x), Units(y)); }

  HeadlessScreen scope;
};

// Other tests build on these numbers: with the box at (311, 229), the tip lies at screen pixel
// (315, 232).
TEST_F(CursorTest, TheArrowHasItsTipAtColumnFourRowThree) {
  const ImageBlock& arrow = CursorImage();
  ASSERT_EQ(arrow.Width(), 17);
  ASSERT_EQ(arrow.Height(), 22);
  EXPECT_NE(arrow.At(4, 3), 0);
  for (int y = 0; y < 22; ++y) {
    for (int x = 0; x < 17; ++x) {
      const Pixel p = arrow.At(x, y);
      // Only the transparent 0 and three colours may occur.
      EXPECT_TRUE(p == 0 || p == 0x7FFF || p == 0x5EF7 || p == 0x6318) << x << "," << y;
      if (y < 3 || x < 4) {
        EXPECT_EQ(p, 0) << x << "," << y;  // nothing above or left of the tip
      }
    }
  }
}

TEST_F(CursorTest, WithoutACursorEveryPixelIsWrittenAndNothingIsRedrawn) {
  // Column 10000 is far beyond the 640 columns, so the box of a cursor that is not installed meets
  // no copy.
  EXPECT_EQ(TheCursorPosition().x, 10000);
  EXPECT_FALSE(CursorShown());
  PutImage(0, 0, Filled(640, 480, kNew));
  for (Pixel p : screen()) ASSERT_EQ(p, kNew);
  // The whole copy counts as one change of the screen; a redraw of the cursor would show up as
  // more.
  EXPECT_EQ(scope.machine().ChangeCount(), 1u);
  EXPECT_EQ(ScreenBusy(), 0);
  // A callback before the cursor is installed records nothing.
  Move(10, 10);
  EXPECT_FALSE(TheMouseState().pending);
}

TEST_F(CursorTest, InstallSavesTheBackgroundAndDrawsTheArrow) {
  // Must come before InstallCursor, which saves what lies under the box. The odd value marks the
  // one pixel that the tip covers: 311 + 4 = 315 and 229 + 3 = 232.
  scope.At(315, 232) = 0x0F0F;  // under the tip
  InstallCursor();
  EXPECT_TRUE(CursorShown());
  // The box starts centred on the screen: (640 - 17) / 2 = 311, rounded down, and (480 - 22) / 2 =
  // 229.
  EXPECT_EQ(TheCursorPosition().x, 311);
  EXPECT_EQ(TheCursorPosition().y, 229);
  // CursorSave is addressed from the box's own corner, not by screen position.
  EXPECT_EQ(CursorSave().At(4, 3), 0x0F0F);
  EXPECT_EQ(CursorSave().At(0, 0), kOld);
  EXPECT_EQ(At(315, 232), CursorImage().At(4, 3));
  EXPECT_EQ(At(311, 229), kOld);  // transparent corner of the arrow
}

// A copy under the cursor has to reach the saved background too. If only the screen changed, the
// move would put the old kOld pixels back.
TEST_F(CursorTest, ACopyOverTheCursorKeepsItOnTopAndAMoveRevealsTheNewPicture) {
  InstallCursor();
  PutImage(0, 0, Filled(640, 480, kNew));
  ExpectCursorAt(311, 229, kNew);
  EXPECT_EQ(At(310, 229), kNew);
  Move(100, 50);
  ExpectCursorAt(100, 50, kNew);
  // The new box ends at (116, 71), so it does not overlap the old one and every pixel here must be
  // restored background.
  for (int y = 229; y < 229 + 22; ++y) {
    for (int x = 311; x < 311 + 17; ++x) ASSERT_EQ(At(x, y), kNew) << x << "," << y;
  }
}

TEST_F(CursorTest, ATransparentCopyLeavesTheSavedBackgroundWhereItsPixelsAreZero) {
  InstallCursor();
  // Opaque left half, transparent right half, over the whole cursor box.
  ImageBlock image = Filled(40, 40, kNew);
  // Image columns 20 to 39 become 0. With the image at x = 300 they start at screen column 320,
  // which splits the box into nine copied columns (311 to 319) and eight untouched ones (320 to
  // 327).
  FillImageRect(20, 0, 0, 20, 40, image);
  PutImageTransparent(300, 220, image);
  // Moving away restores the saved pixels, which makes the content of the save visible on the
  // screen.
  Move(0, 0);
  for (int y = 229; y < 229 + 22; ++y) {
    for (int x = 311; x < 311 + 17; ++x) {
      ASSERT_EQ(At(x, y), x < 320 ? kNew : kOld) << x << "," << y;
    }
  }
}

// Copies at many places around the cursor box, against a model of the screen without the cursor:
// the screen must show the model with the arrow on top, CursorSave the model under the box.
TEST_F(CursorTest, CopiesAroundTheCursorBoxMatchAScreenWithoutIt) {
  // Taken before InstallCursor, so the model never contains the arrow.
  std::vector<Pixel> model(screen().begin(), screen().end());
  InstallCursor();
  struct Case {
    int x, y, w, h;
  };
  // The cases meet the box, columns 311 to 327 and rows 229 to 250, in different ways: its two
  // left columns, its top row only, wholly inside, its lower part, its upper part, two rows
  // running off the right edge, its last row from off the left edge, and its three right columns.
  const Case cases[] = {
      {300, 220, 13, 30}, {320, 225, 30, 5}, {315, 235, 3, 3},   {290, 240, 60, 40},
      {0, 0, 640, 240},   {5, 230, 640, 2},  {-10, 250, 400, 1}, {325, 200, 10, 100},
  };
  // Numbers the copies so that each writes other values than the one before; a copy that left old
  // pixels behind would be noticed.
  int n = 0;
  for (const Case& c : cases) {
    for (bool transparent : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h
                                      << (transparent ? " transparent" : ""));
      ++n;
      ImageBlock image(static_cast<std::uint16_t>(c.w), static_cast<std::uint16_t>(c.h));
      for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
          // Opaque values start at 1000, so a 0 occurs only where the transparent round puts one,
          // on every third diagonal.
          image.At(x, y) = (transparent && (x + y) % 3 == 0) ? 0 : Pixel(n * 1000 + x + 7 * y);
        }
      }
      for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
          const int sx = c.x + x, sy = c.y + y;
          if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480) continue;
          // The plain copy writes every pixel and the transparent one skips 0. The model keeps the
          // result of all earlier copies, so an error in the saved background also carries into
          // later checks.
          if (image.At(x, y) != 0 || !transparent) model[sy * 640 + sx] = image.At(x, y);
        }
      }
      if (transparent) {
        PutImageTransparent(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), image);
      } else {
        PutImage(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), image);
      }
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          Pixel expected = model[y * 640 + x];
          const int bx = x - 311, by = y - 229;
          if (bx >= 0 && bx < 17 && by >= 0 && by < 22) {
            // Checked under the whole box, including the pixels that the arrow hides on the
            // screen.
            ASSERT_EQ(CursorSave().At(bx, by), expected) << x << "," << y;
            if (CursorImage().At(bx, by) != 0) expected = CursorImage().At(bx, by);
          }
          ASSERT_EQ(At(x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(CursorTest, GetImageReturnsThePictureWithoutTheCursor) {
  PutImage(0, 0, Filled(640, 480, kNew));
  InstallCursor();
  // This constructor takes only a capacity in pixels; GetImage sets the width and height checked
  // below.
  ImageBlock image(40 * 40);
  GetImage(300, 220, 40, 40, image);
  ASSERT_EQ(image.Width(), 40);
  ASSERT_EQ(image.Height(), 40);
  for (int i = 0; i < 40 * 40; ++i) ASSERT_EQ(image.Pixels()[i], kNew) << i;
  RawGetImage(300, 220, 40, 40, image);  // the raw read sees the arrow
  // Image pixel (15, 12) is screen pixel (315, 232), the tip.
  EXPECT_EQ(image.At(15, 12), CursorImage().At(4, 3));
}

// ScreenShowsImage answers what comparing with GetImage's copy would, around the cursor box and
// at the screen's edges: an image read there matches, and a change to any pixel in the compared
// columns and rows is seen (off the screen, where GetImage reads 0, as well), beyond them not.
TEST_F(CursorTest, ScreenShowsImageTellsWhatAReadWouldShow) {
  // Neighbouring pixels differ, and because 7 is odd no value repeats within 65,536 consecutive
  // pixels, so a comparison shifted by a column or a row fails.
  for (int i = 0; i < 640 * 480; ++i) screen()[i] = Pixel(i * 7 + 1);
  InstallCursor();  // its box at (311, 229), 17 x 22
  struct Case {
    int x, y, w, h;
  };
  // The first three and the last meet the cursor box, the fourth stays clear of it, and the fifth
  // to seventh reach over the left and bottom, the right and top, and the right edge.
  const Case cases[] = {
      {300, 220, 40, 40}, {311, 229, 17, 22}, {320, 200, 8, 100}, {0, 0, 200, 160},
      {-5, 470, 30, 20},  {630, -4, 20, 10},  {600, 240, 60, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const auto x = static_cast<std::int16_t>(c.x), y = static_cast<std::int16_t>(c.y);
    ImageBlock image(std::size_t(c.w) * c.h);
    GetImage(x, y, static_cast<std::uint16_t>(c.w), static_cast<std::uint16_t>(c.h), image);
    EXPECT_TRUE(ScreenShowsImage(x, y, image, c.w, c.h));
    for (int py = 0; py < c.h; ++py) {
      for (int px = 0; px < c.w; ++px) {
        const Pixel kept = image.At(px, py);
        // XOR with a non-zero constant changes any value, so the altered pixel surely differs. The
        // old value is put back below, which keeps one difference at a time.
        image.At(px, py) = Pixel(kept ^ 0x2AAA);
        ASSERT_FALSE(ScreenShowsImage(x, y, image, c.w, c.h)) << px << "," << py;
        // Outside the compared columns and rows a change does not count.
        ASSERT_EQ(ScreenShowsImage(x, y, image, px, c.h), true) << px << "," << py;
        // Comparing py rows stops just above the changed pixel. For py = 0 nothing is compared,
        // and that counts as a match.
        ASSERT_EQ(ScreenShowsImage(x, y, image, c.w, py), true) << px << "," << py;
        image.At(px, py) = kept;
      }
    }
  }
}

TEST_F(CursorTest, CopiesAreClippedToTheScreen) {
  InstallCursor();
  // 640 - 17 = 623 and 480 - 22 = 458, so the box just fits into the bottom right corner, where
  // the second copy below meets it.
  Move(623, 458);
  // Five columns and three rows fall off the screen, which leaves columns 0 to 4 and rows 0 to 6.
  PutImage(-5, -3, Filled(10, 10, kNew));
  PutImage(635, 476, Filled(10, 10, kNew));
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool top_left = x < 5 && y < 7;
      const bool bottom_right = x >= 635 && y >= 476;
      const bool in_box = x >= 623 && y >= 458;
      Pixel expected = (top_left || bottom_right) ? kNew : kOld;
      if (in_box && CursorImage().At(x - 623, y - 458) != 0) {
        expected = CursorImage().At(x - 623, y - 458);
      }
      ASSERT_EQ(At(x, y), expected) << x << "," << y;
    }
  }
  ImageBlock image(10 * 10);
  GetImage(-5, 475, 10, 10, image);  // off-screen pixels read as 0
  EXPECT_EQ(image.At(0, 0), 0);
  // Image column 5 is screen column 0 and image row 0 is screen row 475; image row 5 is already
  // row 480, below the screen.
  EXPECT_EQ(image.At(5, 0), kOld);
  EXPECT_EQ(image.At(5, 5), 0);
  // Both copies lie wholly off the screen, the second in rows -20 to -11. They too must leave the
  // busy counter at 0.
  PutImage(700, 0, image);
  PutImage(0, -20, image);
  EXPECT_EQ(ScreenBusy(), 0);
}

// The event is lost, not kept for later: after the counter is back at 0, the position, the press
// and the pending flag are still unchanged.
TEST_F(CursorTest, AnEventWhileTheScreenIsBusyIsDropped) {
  InstallCursor();
  RaiseScreenBusy();
  MouseCallback(kMouseMoved | kMouseLeftPressed, Units(50), Units(60));
  LowerScreenBusy();
  EXPECT_FALSE(TheMouseState().pending);
  EXPECT_EQ(TheMouseState().pressed, 0);
  EXPECT_EQ(TheCursorPosition().x, 311);
  MouseCallback(kMouseMoved, Units(50), Units(60));
  EXPECT_TRUE(TheMouseState().pending);
  EXPECT_EQ(TheCursorPosition().x, 50);
  EXPECT_EQ(TheCursorPosition().y, 60);
  EXPECT_EQ(ScreenBusy(), 0);
}

// The recorded button is 1 for left and 2 for right. A release clears the press, and when one
// event carries both buttons the left one is recorded.
TEST_F(CursorTest, PressesAndReleasesAreRecorded) {
  InstallCursor();
  MouseCallback(kMouseRightPressed, Units(1), Units(2));
  EXPECT_EQ(TheMouseState().pressed, 2);
  EXPECT_EQ(TheMouseState().released, 0);
  MouseCallback(kMouseRightReleased, Units(1), Units(2));
  EXPECT_EQ(TheMouseState().pressed, 0);
  EXPECT_EQ(TheMouseState().released, 2);
  MouseCallback(kMouseLeftPressed | kMouseRightPressed, Units(1), Units(2));  // left first
  EXPECT_EQ(TheMouseState().pressed, 1);
  MouseCallback(kMouseLeftReleased | kMouseRightReleased, Units(1), Units(2));
  EXPECT_EQ(TheMouseState().released, 1);
  EXPECT_EQ(TheCursorPosition().x, 1);
  EXPECT_EQ(TheCursorPosition().y, 2);
}

TEST_F(CursorTest, DoubleClicksFollowTheTimerClock) {
  // Timer clock periods in a second. The limit tested below, 600000 periods, is therefore about
  // half a second.
  constexpr std::uint32_t kSecond = 1193182;
  struct Press {
    // One press bit. The loop shifts it left by one to get the release bit of the same button.
    std::uint16_t bits;
    std::uint32_t time;
    bool double_click;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  // The limit is inclusive: 600005 - 5 = 600000 still counts. A press of the other button breaks
  // the pair, though the left presses are only 99000 periods apart. Over the wrap, 0x100 -
  // 0xFFFFFF00 is 0x200 in 32-bit unsigned arithmetic, a short gap. A third quick press counts as
  // a double click again.
  const Case cases[] = {
      {"two left presses 0.4 s apart",
       {{kMouseLeftPressed, 1000, false}, {kMouseLeftPressed, 1000 + kSecond * 4 / 10, true}}},
      {"two left presses 0.6 s apart",
       {{kMouseLeftPressed, 1000, false}, {kMouseLeftPressed, 1000 + kSecond * 6 / 10, false}}},
      {"exactly 600000 periods",
       {{kMouseLeftPressed, 5, false}, {kMouseLeftPressed, 600005, true}}},
      {"600001 periods", {{kMouseLeftPressed, 5, false}, {kMouseLeftPressed, 600006, false}}},
      {"left, right, left",
       {{kMouseLeftPressed, 1000, false},
        {kMouseRightPressed, 50000, false},
        {kMouseLeftPressed, 100000, false}}},
      {"over the clock's wrap",
       {{kMouseRightPressed, 0xFFFFFF00u, false}, {kMouseRightPressed, 0x100, true}}},
      {"a third press",
       {{kMouseLeftPressed, 10, false},
        {kMouseLeftPressed, 20, true},
        {kMouseLeftPressed, 30, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts afresh, as its first press must never pair with a press of the case before.
    ResetCursor();
    InstallCursor();
    for (const Press& press : c.presses) {
      // The clock has to be set before the callback, which takes the time of the press from it.
      scope.machine().SetTimerClock(press.time);
      MouseCallback(press.bits, Units(5), Units(5));
      EXPECT_EQ(TheMouseState().double_click, press.double_click) << press.time;
      // A release in between changes nothing about the next press's double click.
      MouseCallback(press.bits << 1, Units(5), Units(5));
      EXPECT_FALSE(TheMouseState().double_click);
    }
  }
}

}  // namespace
}  // namespace zemrak
