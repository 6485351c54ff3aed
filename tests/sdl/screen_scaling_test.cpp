#include "sdl/screen_scaling.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/mouse_driver.h"

namespace zemrak {
namespace {

TEST(ScreenScaling, TheFirstWindowIsTheLargestWholeFactorThatLeavesRoomAround) {
  struct Case {
    int usable_w, usable_h;
    WindowSize size;
  };
  const Case cases[] = {
      {1920, 1040, {1280, 960}},  // full HD less a panel: twice, 80 rows left for the frame
      {1920, 1080, {1280, 960}},
      {1920, 1000, {640, 480}},    // 40 rows are too few for a frame and the desktop around it
      {3840, 2100, {2560, 1920}},  // a 4K desktop less a panel: four times
      {3840, 2160, {2560, 1920}},
      {2560, 1400, {1280, 960}},  // three times would fill it to the edge
      {1366, 728, {640, 480}},
      {1280, 960, {640, 480}},  // twice only to the very edge
      {1279, 2000, {640, 480}},
      {640, 480, {640, 480}},  // no room around the screen's own size, but it fits
      {600, 480, {600, 450}},  // smaller than the screen: shrunk, proportions kept
      {800, 400, {533, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usable_w) + " x " + std::to_string(c.usable_h));
    EXPECT_EQ(DefaultWindowSize(c.usable_w, c.usable_h), c.size);
  }
}

TEST(ScreenScaling, ARememberedScaleWinsWhereItsWindowFits) {
  struct Case {
    int scale, usable_w, usable_h;
    WindowSize size;
  };
  const Case cases[] = {
      {1, 3840, 2100, {640, 480}},    {3, 3840, 2100, {1920, 1440}},
      {2, 1280, 960, {1280, 960}},   // to the very edge, as the reader left it
      {4, 1920, 1040, {1280, 960}},  // a smaller desktop now: the largest that fits
      {2, 600, 480, {600, 450}},      {0, 1920, 1040, {1280, 960}},  // none: the first rule
      {16, 3840, 2100, {2560, 1920}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " in " + std::to_string(c.usable_w) + " x " +
                 std::to_string(c.usable_h));
    EXPECT_EQ(RememberedWindowSize(c.scale, c.usable_w, c.usable_h), c.size);
  }
  EXPECT_EQ(WindowScale(1280, 960), 2);
  EXPECT_EQ(WindowScale(1919, 1500), 2);
  EXPECT_EQ(WindowScale(1920, 1440), 3);
  EXPECT_EQ(WindowScale(500, 400), 1);  // shrunk: kept as the smallest scale
}

TEST(ScreenScaling, TheScreenIsCentredAtAWholeFactorWithBlackBorders) {
  struct Case {
    int drawable_w, drawable_h;
    ScreenPlacement place;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},  // full screen on full HD
      {2560, 1920, {0, 0, 2560, 1920}},    // a high-density window of 1280 x 960 points
      {1000, 700, {180, 110, 640, 480}},   // resized: not yet room for twice
      {3000, 1000, {860, 20, 1280, 960}},
      {320, 480, {0, 120, 320, 240}},  // smaller than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawable_w) + " x " + std::to_string(c.drawable_h));
    EXPECT_EQ(PlaceScreen(c.drawable_w, c.drawable_h), c.place);
  }
}

TEST(ScreenScaling, FittedSharpTheScreenIsAsLargeAsItsProportionsAllow) {
  struct Case {
    int drawable_w, drawable_h;
    ScreenPlacement place;
    int factor;  // the whole factor it is drawn from before the linear step
  };
  const Case cases[] = {
      {1920, 1200, {160, 0, 1600, 1200}, 2},  // the height filled: no rows of black
      {1920, 1080, {240, 0, 1440, 1080}, 2},
      {1280, 960, {0, 0, 1280, 960}, 2},  // a whole factor: the same as whole
      {3840, 2160, {480, 0, 2880, 2160}, 4},
      {1000, 700, {33, 0, 933, 700}, 1},
      {320, 480, {0, 120, 320, 240}, 1},  // smaller than the screen: shrunk, as whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawable_w) + " x " + std::to_string(c.drawable_h));
    const ScreenPlacement place = PlaceScreen(c.drawable_w, c.drawable_h, ScreenFit::Sharp);
    EXPECT_EQ(place, c.place);
    EXPECT_EQ(PlacementFactor(place), c.factor);
  }
  // The pointer goes back through the same placement: 1600 columns show 640, 2.5 each.
  EXPECT_EQ(WindowToScreen(160, 0, 1920, 1200, 1920, 1200, ScreenFit::Sharp), (ScreenPoint{0, 0}));
  EXPECT_EQ(WindowToScreen(162, 2, 1920, 1200, 1920, 1200, ScreenFit::Sharp), (ScreenPoint{1, 1}));
  EXPECT_EQ(WindowToScreen(1759, 1199, 1920, 1200, 1920, 1200, ScreenFit::Sharp),
            (ScreenPoint{639, 479}));
  EXPECT_EQ(WindowToScreen(159, 0, 1920, 1200, 1920, 1200, ScreenFit::Sharp), (ScreenPoint{-1, 0}));
}

TEST(ScreenScaling, PointerPositionsMapBackThroughScaleAndLetterbox) {
  struct Case {
    const char* what;
    int x, y, window_w, window_h, drawable_w, drawable_h;
    ScreenPoint pixel;
  };
  const Case cases[] = {
      {"one to one", 100, 200, 640, 480, 640, 480, {100, 200}},
      {"twice, first cell", 0, 0, 1280, 960, 1280, 960, {0, 0}},
      {"twice, second half of a pixel", 201, 401, 1280, 960, 1280, 960, {100, 200}},
      {"twice, last pixel", 1279, 959, 1280, 960, 1280, 960, {639, 479}},
      {"full HD letterbox, first pixel", 320, 60, 1920, 1080, 1920, 1080, {0, 0}},
      {"full HD letterbox, left border", 319, 60, 1920, 1080, 1920, 1080, {-1, 0}},
      {"full HD letterbox, far right", 1919, 1079, 1920, 1080, 1920, 1080, {799, 509}},
      {"high density: points are half the pixels", 320, 240, 1280, 960, 2560, 1920, {160, 120}},
      {"high density, odd point", 641, 481, 1280, 960, 2560, 1920, {320, 240}},
      {"shrunk window: a point covers two pixels", 160, 120, 320, 240, 320, 240, {321, 241}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WindowToScreen(c.x, c.y, c.window_w, c.window_h, c.drawable_w, c.drawable_h),
              c.pixel);
  }
}

TEST(ScreenScaling, TheDriverConfinesMappedPositionsToTheCursorRange) {
  MouseDriver driver;
  driver.SetHorizontalRange(0, 4984);
  driver.SetVerticalRange(0, 3664);
  struct Case {
    int x, y;  // window coordinates in a full-HD full screen
    int units_x, units_y;
  };
  const Case cases[] = {
      {320, 60, 0, 0},           // the screen's corner
      {0, 0, 0, 0},              // the black border above and left
      {1919, 1079, 4984, 3664},  // far right and down: the box's corner at (623, 458)
      {320 + 2 * 623, 60 + 2 * 458, 4984, 3664},
      {320 + 2 * 622 + 1, 60 + 2 * 457 + 1, 622 * 8, 457 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    const ScreenPoint p = WindowToScreen(c.x, c.y, 1920, 1080, 1920, 1080);
    driver.PointerAt(p.x, p.y);
    EXPECT_EQ(driver.X(), c.units_x);
    EXPECT_EQ(driver.Y(), c.units_y);
  }
}

}  // namespace
}  // namespace zemrak
