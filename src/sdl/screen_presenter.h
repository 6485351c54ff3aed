// The way of the 640 x 480 screen into a window's pixels, apart from any window: the screen's
// colours (0RRRRRGGGGGBBBBB, bit 15 kept in the screen memory but not shown) in the pixel format
// of the picture it is drawn into, the rectangle of the screen that changed since the last
// present, and the screen scaled to its place in the picture (screen_scaling.h: by a whole
// factor, or fitted sharp), the rest black.
#pragma once

#include <cstdint>
#include <vector>

#include "sdl/screen_scaling.h"

struct SDL_Surface;

namespace zemrak {

// A rectangle of screen or picture pixels; empty when its width or height is 0.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding every pixel in which two screens (kScreenWidth x kScreenHeight
// each) differ; empty when they are the same. Only the pixels inside `within` are compared.
PixelRect ChangedRectangle(const std::uint16_t* now, const std::uint16_t* before);
PixelRect ChangedRectangle(const std::uint16_t* now, const std::uint16_t* before,
                           const PixelRect& within);

// The pixels inside `within` in which two screens differ, as a few rectangles of rows one under
// the other (bands), each as narrow as its rows allow: a row joins the band above it unless that
// would take in many more unchanged pixels than a rectangle of its own costs.
std::vector<PixelRect> ChangedBands(const std::uint16_t* now, const std::uint16_t* before,
                                    const PixelRect& within);

// The smallest rectangle holding both (either alone when the other is empty).
PixelRect Union(const PixelRect& a, const PixelRect& b);

// A screen pixel as 0x00RRGGBB, its five bits of each colour widened to eight.
std::uint32_t ScreenColourRgb(std::uint16_t pixel);

class ScreenPresenter {
 public:
  ScreenPresenter();

  // How the screen fills a picture larger than it; a change draws the next picture whole.
  void SetFit(ScreenFit fit);
  ScreenFit Fit() const { return fit_; }

  // Draws what changed of the screen since the last draw (all of it, the borders black too, when
  // `whole` or the picture's size or format differs from the last one's, or nothing was drawn
  // yet) into the picture; answers the picture's rectangle that changed (empty for none): the
  // smallest one holding the rectangles Drawn() lists.
  PixelRect Render(const std::vector<std::uint16_t>& screen, SDL_Surface* picture, bool whole);
  // The picture's rectangles the last Render drew (none when nothing changed), each changed part
  // of the screen apart where they lie apart: what must reach the window.
  const std::vector<PixelRect>& Drawn() const { return drawn_; }
  // The next Render draws the whole picture.
  void Forget() { presented_.clear(); }
  // Says that the screen's pixels in `area` may have changed since the last draw. Once something
  // was said, the next Render looks for changes only in the areas said since the last draw (so a
  // small change costs its own pixels, not a look at the whole screen); without it, everywhere.
  void Touch(const PixelRect& area);

 private:
  // Where one placed column (or row) takes its colour from: the screen column `first`, blended
  // with the next one by `weight` 256ths (0: not at all).
  struct Source {
    int first = 0;
    int next = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Source> Sources(int placed, int screen, int factor, ScreenFit fit);
  // Draws the picture's pixels that show the screen's rectangle `changed`; answers them.
  PixelRect Draw(const std::vector<std::uint16_t>& screen, SDL_Surface* picture,
                 const PixelRect& changed);
  std::uint32_t PictureValue(const SDL_Surface* picture, std::uint32_t rgb) const;

  ScreenFit fit_ = ScreenFit::Whole;
  std::vector<std::uint32_t> colours_;          // 0RRRRRGGGGGBBBBB to the picture's format
  std::uint32_t format_ = 0;                    // the format colours_ was made for
  std::vector<std::uint16_t> presented_;        // the screen as last drawn; empty: none yet
  bool touched_said_ = false;                   // Touch was called since the last draw
  std::vector<PixelRect> touched_;              // the areas it named, a few, none inside another
  std::vector<PixelRect> drawn_;                // the picture's rectangles the last draw drew
  ScreenPlacement placed_;                      // where it was drawn
  ScreenFit placed_fit_ = ScreenFit::Whole;     // and how
  std::vector<Source> columns_;                 // the sources of each placed column
  std::vector<Source> rows_;                    // and row
  std::vector<int> first_column_, next_column_;  // the same, for searching
  std::vector<int> first_row_, next_row_;
  bool blended_ = false;  // some placed pixels blend two screen pixels
  int column_factor_ = 0;  // each screen column shown this many times over; 0: not all alike
};

}  // namespace zemrak
