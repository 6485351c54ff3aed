// The screen presenter without a window: pictures made in memory, in the pixel formats windows
// come in, read back pixel by pixel.
#include "sdl/screen_presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace zemrak {
namespace {

using Screen = std::vector<std::uint16_t>;

Screen BlankScreen() { return Screen(std::size_t{kScreenWidth} * kScreenHeight, 0); }

std::uint16_t& At(Screen& screen, int x, int y) {
  return screen[std::size_t(y) * kScreenWidth + std::size_t(x)];
}

// Every pixel tells where it is; some carry bit 15, which is stored but never shown.
Screen PatternScreen() {
  Screen screen = BlankScreen();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      At(screen, x, y) = static_cast<std::uint16_t>(((x * 31 / 639) << 10) | ((y * 31 / 479) << 5) |
                                                    ((x + y) & 0x1F) | ((x % 3 == 0) << 15));
    }
  }
  return screen;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Picture MakePicture(int width, int height, std::uint32_t format) {
  Picture picture(SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, format));
  EXPECT_NE(picture, nullptr) << SDL_GetError();
  return picture;
}

// The picture's pixel as 0x00RRGGBB.
std::uint32_t RgbAt(SDL_Surface* picture, int x, int y) {
  const int bpp = picture->format->BytesPerPixel;
  std::uint32_t value = 0;
  std::memcpy(&value,
              static_cast<const std::uint8_t*>(picture->pixels) + std::size_t(y) * picture->pitch +
                  std::size_t(x) * bpp,
              bpp);
  std::uint8_t r = 0, g = 0, b = 0;
  SDL_GetRGB(value, picture->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// What the picture must show at (x, y) for the screen placed at `place`: black outside it.
std::uint32_t Expected(const Screen& screen, const ScreenPlacement& place, int x, int y) {
  if (x < place.x || y < place.y || x >= place.x + place.width || y >= place.y + place.height) {
    return 0;
  }
  const int sx = (x - place.x) * kScreenWidth / place.width;
  const int sy = (y - place.y) * kScreenHeight / place.height;
  return ScreenColourRgb(screen[std::size_t(sy) * kScreenWidth + std::size_t(sx)] & 0x7FFF);
}

// A colour as the picture's format holds it (fewer bits of each colour in some).
std::uint32_t InFormat(SDL_Surface* picture, std::uint32_t rgb) {
  std::uint8_t r = 0, g = 0, b = 0;
  SDL_GetRGB(SDL_MapRGB(picture->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF),
             picture->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// The first pixel of the picture that differs from the screen's placement, or "" for none.
std::string FirstWrongPixel(const Screen& screen, SDL_Surface* picture) {
  const ScreenPlacement place = PlaceScreen(picture->w, picture->h);
  for (int y = 0; y < picture->h; ++y) {
    for (int x = 0; x < picture->w; ++x) {
      if (RgbAt(picture, x, y) != InFormat(picture, Expected(screen, place, x, y))) {
        return std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "";
}

TEST(ScreenPresenter, TheChangedRectangleHoldsEveryChangedPixelAndNoMore) {
  struct Change {
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    PixelRect rect;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{17, 33}}, {17, 33, 1, 1}},
      {"the corners", {{0, 0}, {639, 479}}, {0, 0, 640, 480}},
      {"a diagonal pair", {{600, 10}, {20, 300}}, {20, 10, 581, 291}},
      {"one row, two ends", {{5, 200}, {400, 200}}, {5, 200, 396, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Screen before = BlankScreen();
    Screen now = before;
    for (const Change& change : c.changes) At(now, change.x, change.y) = 0x8000;  // bit 15 only
    EXPECT_EQ(ChangedRectangle(now.data(), before.data()), c.rect);
  }
}

TEST(ScreenPresenter, DrawsTheScreenScaledInEveryPixelFormatAndThenOnlyWhatChanged) {
  struct Case {
    int width, height;
    std::uint32_t format;
  };
  const Case cases[] = {
      {640, 480, SDL_PIXELFORMAT_RGB888},   {1280, 960, SDL_PIXELFORMAT_ARGB8888},
      {1400, 1000, SDL_PIXELFORMAT_BGR888}, {700, 500, SDL_PIXELFORMAT_RGB24},
      {660, 480, SDL_PIXELFORMAT_RGB565},   {500, 400, SDL_PIXELFORMAT_RGB888},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " +
                 SDL_GetPixelFormatName(c.format));
    const Picture picture = MakePicture(c.width, c.height, c.format);
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture.get(), nullptr, SDL_MapRGB(picture->format, 0x55, 0x66, 0x77));
    ScreenPresenter presenter;
    Screen screen = PatternScreen();
    EXPECT_EQ(presenter.Render(screen, picture.get(), false),
              (PixelRect{0, 0, c.width, c.height}));
    EXPECT_EQ(FirstWrongPixel(screen, picture.get()), "");

    EXPECT_EQ(presenter.Render(screen, picture.get(), false), PixelRect{});  // nothing changed

    At(screen, 100, 50) ^= 0x7FFF;
    At(screen, 101, 52) ^= 0x7FFF;
    const ScreenPlacement place = PlaceScreen(c.width, c.height);
    const PixelRect changed = presenter.Render(screen, picture.get(), false);
    // Exactly the picture's pixels that show screen columns 100-101 and rows 50-52.
    int columns = 0, rows = 0, first_column = -1, first_row = -1;
    for (int x = 0; x < place.width; ++x) {
      const int sx = x * kScreenWidth / place.width;
      if (sx >= 100 && sx <= 101 && columns++ == 0) first_column = place.x + x;
    }
    for (int y = 0; y < place.height; ++y) {
      const int sy = y * kScreenHeight / place.height;
      if (sy >= 50 && sy <= 52 && rows++ == 0) first_row = place.y + y;
    }
    EXPECT_EQ(changed, (PixelRect{first_column, first_row, columns, rows}));
    EXPECT_EQ(FirstWrongPixel(screen, picture.get()), "");
    // What was drawn is remembered, the changed rows with the rest.
    EXPECT_EQ(presenter.Render(screen, picture.get(), false), PixelRect{});

    // Asked to draw whole (the window was uncovered): the borders too.
    SDL_FillRect(picture.get(), nullptr, SDL_MapRGB(picture->format, 0x55, 0x66, 0x77));
    EXPECT_EQ(presenter.Render(screen, picture.get(), true), (PixelRect{0, 0, c.width, c.height}));
    EXPECT_EQ(FirstWrongPixel(screen, picture.get()), "");
    presenter.Forget();
    SDL_FillRect(picture.get(), nullptr, SDL_MapRGB(picture->format, 0x55, 0x66, 0x77));
    EXPECT_EQ(presenter.Render(screen, picture.get(), false),
              (PixelRect{0, 0, c.width, c.height}));
    EXPECT_EQ(FirstWrongPixel(screen, picture.get()), "");
  }
}

// Whether the two pictures (of one size and format) hold the same bytes; "" or the first row
// that differs.
std::string FirstDifferentRow(SDL_Surface* a, SDL_Surface* b) {
  const int row_bytes = a->w * a->format->BytesPerPixel;
  for (int y = 0; y < a->h; ++y) {
    if (std::memcmp(static_cast<const std::uint8_t*>(a->pixels) + std::size_t(y) * a->pitch,
                    static_cast<const std::uint8_t*>(b->pixels) + std::size_t(y) * b->pitch,
                    std::size_t(row_bytes)) != 0) {
      return std::to_string(y);
    }
  }
  return "";
}

TEST(ScreenPresenter, AScreenChangedWhereItWasSaidIsDrawnAsAWholeDrawWouldDrawIt) {
  struct Area {
    int x, y, width, height;
  };
  struct Case {
    const char* what;
    std::vector<Area> changed;  // each area's pixels changed and said (Touch)
    std::vector<Area> said;     // said too, but left as they were
    std::size_t rectangles;     // the picture's rectangles drawn
  };
  const Case cases[] = {
      {"a few rows", {{0, 200, 640, 3}}, {}, 1},
      {"a small item", {{448, 345, 192, 135}}, {}, 1},
      {"an item and the pointer redrawn as it was", {{448, 345, 192, 135}}, {{600, 60, 17, 22}}, 1},
      {"two items apart", {{1, 312, 200, 160}, {448, 345, 192, 135}}, {}, 2},
      {"overlapping", {{100, 100, 50, 50}, {120, 120, 50, 50}}, {}, 1},
      {"one inside another", {{100, 100, 200, 200}, {150, 150, 10, 10}}, {}, 1},
      {"the screen's edges, and beyond", {{-20, -20, 40, 40}, {630, 470, 40, 40}}, {}, 2},
      {"more areas than are kept apart",
       {{0, 0, 8, 8},
        {60, 0, 8, 8},
        {120, 0, 8, 8},
        {180, 0, 8, 8},
        {240, 0, 8, 8},
        {300, 0, 8, 8},
        {360, 0, 8, 8},
        {420, 0, 8, 8},
        {480, 0, 8, 8},
        {540, 400, 8, 8},
        {600, 470, 40, 10}},
       {},
       0},
      {"said, nothing changed", {}, {{0, 0, 640, 480}}, 0},
  };
  struct Picturing {
    int width, height;
    std::uint32_t format;
    ScreenFit fit;
  };
  const Picturing picturings[] = {
      {1280, 960, SDL_PIXELFORMAT_RGB888, ScreenFit::Whole},
      {1920, 1200, SDL_PIXELFORMAT_RGB888, ScreenFit::Whole},
      {1920, 1200, SDL_PIXELFORMAT_ARGB8888, ScreenFit::Sharp},
      {640, 480, SDL_PIXELFORMAT_RGB565, ScreenFit::Whole},
      {700, 500, SDL_PIXELFORMAT_RGB24, ScreenFit::Sharp},
  };
  for (const Picturing& p : picturings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height) + " " +
                   SDL_GetPixelFormatName(p.format) + (p.fit == ScreenFit::Sharp ? " sharp" : "") +
                   ": " + c.what);
      const Picture partly = MakePicture(p.width, p.height, p.format);
      const Picture whole = MakePicture(p.width, p.height, p.format);
      ASSERT_NE(partly, nullptr);
      ASSERT_NE(whole, nullptr);
      ScreenPresenter presenter;
      presenter.SetFit(p.fit);
      Screen screen = PatternScreen();
      presenter.Render(screen, partly.get(), false);
      for (const Area& a : c.changed) {
        for (int y = std::max(a.y, 0); y < std::min(a.y + a.height, kScreenHeight); ++y) {
          for (int x = std::max(a.x, 0); x < std::min(a.x + a.width, kScreenWidth); ++x) {
            At(screen, x, y) ^= 0x5A5A;
          }
        }
        presenter.Touch({a.x, a.y, a.width, a.height});
      }
      for (const Area& a : c.said) presenter.Touch({a.x, a.y, a.width, a.height});
      const PixelRect bounds = presenter.Render(screen, partly.get(), false);
      if (c.rectangles > 0) {
        EXPECT_EQ(presenter.Drawn().size(), c.rectangles);
      }
      EXPECT_EQ(presenter.Drawn().empty(), c.changed.empty());
      EXPECT_EQ(bounds.Empty(), c.changed.empty());
      for (const PixelRect& r : presenter.Drawn()) {
        EXPECT_EQ(Union(bounds, r), bounds);
      }
      ScreenPresenter fresh;
      fresh.SetFit(p.fit);
      fresh.Render(screen, whole.get(), false);
      EXPECT_EQ(FirstDifferentRow(partly.get(), whole.get()), "");
      // Nothing is left over for the next draw.
      EXPECT_EQ(presenter.Render(screen, partly.get(), false), PixelRect{});
    }
  }
}

TEST(ScreenPresenter, OnlyTheAreasSaidAreLookedAtOnceSomethingWasSaid) {
  const Picture picture = MakePicture(1280, 960, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(picture, nullptr);
  ScreenPresenter presenter;
  Screen screen = PatternScreen();
  presenter.Render(screen, picture.get(), false);
  At(screen, 10, 10) ^= 0x7FFF;
  At(screen, 500, 400) ^= 0x7FFF;
  presenter.Touch({500, 400, 1, 1});
  EXPECT_EQ(presenter.Render(screen, picture.get(), false), (PixelRect{1000, 800, 2, 2}));
  // Nothing said: everywhere, and the pixel at (10, 10) is found.
  EXPECT_EQ(presenter.Render(screen, picture.get(), false), (PixelRect{20, 20, 2, 2}));
  EXPECT_EQ(FirstWrongPixel(screen, picture.get()), "");
  // What was said before a draw that could not draw (no picture) is kept for the next one.
  At(screen, 300, 200) ^= 0x7FFF;
  presenter.Touch({300, 200, 1, 1});
  EXPECT_EQ(presenter.Render(screen, nullptr, false), PixelRect{});
  EXPECT_TRUE(presenter.Drawn().empty());
  EXPECT_EQ(presenter.Render(screen, picture.get(), false), (PixelRect{600, 400, 2, 2}));
  EXPECT_EQ(FirstWrongPixel(screen, picture.get()), "");
}

TEST(ScreenPresenter, APictureOfAnotherSizeOrFormatIsDrawnWhole) {
  ScreenPresenter presenter;
  const Screen screen = PatternScreen();
  const Picture small = MakePicture(640, 480, SDL_PIXELFORMAT_RGB888);
  const Picture large = MakePicture(1280, 960, SDL_PIXELFORMAT_RGB888);
  const Picture other = MakePicture(1280, 960, SDL_PIXELFORMAT_RGB565);
  presenter.Render(screen, small.get(), false);
  EXPECT_EQ(presenter.Render(screen, large.get(), false), (PixelRect{0, 0, 1280, 960}));
  EXPECT_EQ(FirstWrongPixel(screen, large.get()), "");
  EXPECT_EQ(presenter.Render(screen, other.get(), false), (PixelRect{0, 0, 1280, 960}));
  EXPECT_EQ(FirstWrongPixel(screen, other.get()), "");
  EXPECT_EQ(presenter.Render(screen, nullptr, false), PixelRect{});
}

// The sharp fit worked out the long way, as its description says: the screen made `factor` times
// larger by repeating pixels, then each picture pixel's centre looked up in that large picture and
// its colour interpolated linearly between the four large pixels around it.
std::uint32_t SharpReference(const Screen& screen, const ScreenPlacement& place, int x, int y) {
  if (x < place.x || y < place.y || x >= place.x + place.width || y >= place.y + place.height) {
    return 0;
  }
  const int factor = PlacementFactor(place);
  const auto axis = [factor](int i, int placed, int size, int& a, int& b, double& f) {
    const double large = double(size) * factor;
    const double u = std::clamp((i + 0.5) * large / placed - 0.5, 0.0, large - 1);
    const int left = int(u);
    f = u - left;
    a = left / factor;
    b = std::min(left + 1, int(large) - 1) / factor;
  };
  int x0, x1, y0, y1;
  double fx, fy;
  axis(x - place.x, place.width, kScreenWidth, x0, x1, fx);
  axis(y - place.y, place.height, kScreenHeight, y0, y1, fy);
  const auto at = [&screen](int sx, int sy, int shift) {
    return double((ScreenColourRgb(screen[std::size_t(sy) * kScreenWidth + sx] & 0x7FFF) >> shift) &
                  0xFF);
  };
  std::uint32_t rgb = 0;
  for (int shift : {16, 8, 0}) {
    const double top = at(x0, y0, shift) * (1 - fx) + at(x1, y0, shift) * fx;
    const double bottom = at(x0, y1, shift) * (1 - fx) + at(x1, y1, shift) * fx;
    rgb |= std::uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << shift;
  }
  return rgb;
}

// The first pixel further than `tolerance` in a colour from the sharp fit's reference.
std::string FirstPixelOffTheSharpFit(const Screen& screen, SDL_Surface* picture, int tolerance) {
  const ScreenPlacement place = PlaceScreen(picture->w, picture->h, ScreenFit::Sharp);
  for (int y = 0; y < picture->h; ++y) {
    for (int x = 0; x < picture->w; ++x) {
      const std::uint32_t got = RgbAt(picture, x, y);
      const std::uint32_t want = SharpReference(screen, place, x, y);
      for (int shift : {16, 8, 0}) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) {
          return std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
  }
  return "";
}

TEST(ScreenPresenter, FittedSharpTheScreenFillsTheHeightBlendedOnlyBetweenPixels) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1920, 1200}, Case{1000, 700}, Case{2000, 1500}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Picture picture = MakePicture(c.width, c.height, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(picture, nullptr);
    ScreenPresenter presenter;
    presenter.SetFit(ScreenFit::Sharp);
    Screen screen = PatternScreen();
    EXPECT_EQ(presenter.Render(screen, picture.get(), false), (PixelRect{0, 0, c.width, c.height}));
    EXPECT_EQ(FirstPixelOffTheSharpFit(screen, picture.get(), 2), "");

    // A changed pixel redraws the picture pixels its colour is blended into, and those only.
    At(screen, 320, 240) ^= 0x7FFF;
    const PixelRect changed = presenter.Render(screen, picture.get(), false);
    EXPECT_FALSE(changed.Empty());
    EXPECT_LE(changed.width, 2 + c.width / kScreenWidth + 1);
    EXPECT_LE(changed.height, 2 + c.height / kScreenHeight + 1);
    EXPECT_EQ(FirstPixelOffTheSharpFit(screen, picture.get(), 2), "");
  }

  // Inside a large pixel nothing is blended: on 1920 x 1200 (twice, then 1.25 times) the middle
  // column of the three or four that show a screen column has its colour exactly.
  const Picture picture = MakePicture(1920, 1200, SDL_PIXELFORMAT_RGB888);
  ScreenPresenter presenter;
  presenter.SetFit(ScreenFit::Sharp);
  Screen screen = BlankScreen();
  At(screen, 1, 1) = 0x7FFF;
  presenter.Render(screen, picture.get(), false);
  EXPECT_EQ(RgbAt(picture.get(), 160 + 3, 3), 0xFFFFFFu);
  EXPECT_EQ(RgbAt(picture.get(), 160 + 0, 0), 0u);
  EXPECT_EQ(RgbAt(picture.get(), 159, 600), 0u);  // the border stays black

  // At a whole factor the sharp fit is the whole one, pixel for pixel.
  const Picture exact = MakePicture(1280, 960, SDL_PIXELFORMAT_RGB888);
  presenter.Render(PatternScreen(), exact.get(), false);
  EXPECT_EQ(FirstWrongPixel(PatternScreen(), exact.get()), "");
}

}  // namespace
}  // namespace zemrak
