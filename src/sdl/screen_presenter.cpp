/*
 * Draws the 16-bit screen memory into an SDL surface, scaled to the placement PlaceScreen picks,
 * and redraws just what differs from the last draw. Touch collects the areas that may have
 * changed; Render compares them with presented_, the screen as last drawn, cuts the differences
 * into bands and hands each to Draw. The colour table and the column and row sources are kept
 * between draws and remade when the surface's format, the placement or the fit changes. A first
 * draw, a new fit or a failed lock leads to a draw of the whole picture.
 */
#include "sdl/screen_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "machine/machine.h"

namespace zemrak {

// Both pointers must hold a full screen of kScreenWidth x kScreenHeight pixels, row after row.
PixelRect ChangedRectangle(const std::uint16_t* now, const std::uint16_t* before) {
  return ChangedRectangle(now, before, {0, 0, kScreenWidth, kScreenHeight});
}

// The smallest rectangle holding every differing pixel inside `within`, which may reach past the
// screen and is clipped first. Pixels are compared as raw 16-bit values, so a change of bit 15
// alone counts although it is not shown.
PixelRect ChangedRectangle(const std::uint16_t* now, const std::uint16_t* before,
                           const PixelRect& within) {
  const int from_x = std::max(within.x, 0);
  const int to_x = std::min(within.x + within.width, kScreenWidth);
  const int from_y = std::max(within.y, 0);
  const int to_y = std::min(within.y + within.height, kScreenHeight);
  int x0 = kScreenWidth, x1 = 0, y0 = kScreenHeight, y1 = 0;
  for (int y = from_y; y < to_y && from_x < to_x; ++y) {
    const std::uint16_t* a = now + std::size_t(y) * kScreenWidth;
    const std::uint16_t* b = before + std::size_t(y) * kScreenWidth;
    if (std::equal(a + from_x, a + to_x, b + from_x)) continue;
    y0 = std::min(y0, y);
    y1 = y + 1;
    // The row is known to differ between from_x and to_x, so both scans stop at a differing pixel
    // and need no bounds check.
    int first = from_x, last = to_x - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last + 1);
  }
  // Without a differing row y0 and y1 keep their starting values, kScreenHeight and 0, and the
  // answer is the empty rectangle.
  if (y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// What one more rectangle to draw and show costs, in unchanged screen pixels drawn instead.
constexpr long long kBandCostPixels = 1024;
// At most this many bands for one area; the last takes in the rest.
constexpr std::size_t kMostBands = 16;

// Computed in 64 bits; an empty rectangle counts as nothing, whatever its fields hold.
long long Area(const PixelRect& r) { return r.Empty() ? 0 : 1LL * r.width * r.height; }

}  // namespace

// Walks the rows downwards and lets one band grow while that is cheap, so the bands come out in
// order from top to bottom and share no row. Two changes far apart thus do not cost the unchanged
// pixels between them.
std::vector<PixelRect> ChangedBands(const std::uint16_t* now, const std::uint16_t* before,
                                    const PixelRect& within) {
  const int from_x = std::max(within.x, 0);
  const int to_x = std::min(within.x + within.width, kScreenWidth);
  const int from_y = std::max(within.y, 0);
  const int to_y = std::min(within.y + within.height, kScreenHeight);
  std::vector<PixelRect> bands;
  PixelRect band;
  for (int y = from_y; y < to_y && from_x < to_x; ++y) {
    const std::uint16_t* a = now + std::size_t(y) * kScreenWidth;
    const std::uint16_t* b = before + std::size_t(y) * kScreenWidth;
    if (std::equal(a + from_x, a + to_x, b + from_x)) continue;
    int first = from_x, last = to_x - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    const PixelRect row{first, y, last + 1 - first, 1};
    const PixelRect joined = Union(band, row);
    // The joined rectangle's extra pixels decide. Two 10-pixel changes in the same columns, 120
    // rows apart, join into 10 x 121 = 1210 pixels, 1190 more than the changes themselves: above
    // 1024, so a new band starts. At 50 rows apart the extra is 510 - 20 = 490 and they stay
    // together. Once 15 bands are finished, the 16th takes every later row at any cost.
    if (band.Empty() || bands.size() + 1 >= kMostBands ||
        Area(joined) - Area(band) - Area(row) <= kBandCostPixels) {
      band = joined;
    } else {
      bands.push_back(band);
      band = row;
    }
  }
  if (!band.Empty()) bands.push_back(band);
  return bands;
}

// An empty side is left out rather than joined, so its position does not stretch the result. That
// lets callers start from a default rectangle and add to it in a loop.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Takes five bits each of red, green and blue, red highest, and gives 0x00RRGGBB. The top three
// bits of each are repeated below, so that the full range is reached: 31 becomes 248 + 7 = 255, 16
// becomes 128 + 4 = 132, and 0 stays 0.
std::uint32_t ScreenColourRgb(std::uint16_t pixel) {
  const auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
  return (widen((pixel >> 10) & 0x1F) << 16) | (widen((pixel >> 5) & 0x1F) << 8) |
         widen(pixel & 0x1F);
}

namespace {

// a and b (0x00RRGGBB) blended: b by `weight` 256ths.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  // `weight` must lie in 0 to 256, else this wraps round; at 0 the result is exactly a.
  const std::uint32_t keep = 256 - weight;
  // Red and blue share one multiplication: blue's sum is at most 255 * 256 = 65280, which stays
  // below red's bits at 16 and up, and red's still fits in 32 bits. The mask drops the fractions
  // left by the shift.
  const std::uint32_t red_blue =
      (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const std::uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return red_blue | green;
}

}  // namespace

// One entry for each 15-bit colour. The values depend on the surface's pixel format, so Render
// fills them in.
ScreenPresenter::ScreenPresenter() : colours_(0x8000) {}

namespace {

// At most this many areas are kept apart between two draws; more are merged.
constexpr std::size_t kMostTouchedAreas = 8;

// Equal rectangles contain each other, so touching the same area twice adds nothing.
bool Contains(const PixelRect& outer, const PixelRect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

PixelRect OnScreen(const PixelRect& r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, kScreenWidth);
  const int y1 = std::min(r.y + r.height, kScreenHeight);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Keeps a short list in which no area contains another. The areas are hints of where to look:
// Render still compares the pixels in them.
void ScreenPresenter::Touch(const PixelRect& area) {
  // Set before the area is clipped: touching an empty or off-screen area also says where changes
  // are, namely nowhere, and the next Render does not fall back to comparing the whole screen.
  touched_said_ = true;
  PixelRect adding = OnScreen(area);
  if (adding.Empty()) return;
  for (;;) {
    if (std::any_of(touched_.begin(), touched_.end(),
                    [&adding](const PixelRect& r) { return Contains(r, adding); })) {
      return;
    }
    // Areas swallowed by the new one go first, which may already make room without a merge.
    std::erase_if(touched_, [&adding](const PixelRect& r) { return Contains(adding, r); });
    if (touched_.size() < kMostTouchedAreas) break;
    // Too many apart: the new one joins the area that grows least by it, and the union is added
    // anew (it may now hold others).
    auto least = touched_.begin();
    // Below zero means no area measured yet; a real growth is at least 0, since the union covers
    // the area it started from.
    long long least_growth = -1;
    for (auto it = touched_.begin(); it != touched_.end(); ++it) {
      const long long growth = Area(Union(*it, adding)) - Area(*it);
      if (least_growth < 0 || growth < least_growth) {
        least = it;
        least_growth = growth;
      }
    }
    adding = Union(*least, adding);
    // One place is now free, so the next pass ends the loop.
    touched_.erase(least);
  }
  touched_.push_back(adding);
}

void ScreenPresenter::SetFit(ScreenFit fit) {
  // An emptied presented_ no longer matches the screen's size, which makes Render draw everything.
  // The same fit again changes nothing, so this can be called before each draw without losing the
  // partial redraws.
  if (fit != fit_) presented_.clear();
  fit_ = fit;
}

// For one axis, tells which screen pixels each placed pixel is made from: `first`, `next`, and the
// share of `next` in 256ths. Render calls it once for the columns and once for the rows. Both
// indices rise or stay level along the result, which Draw's binary searches need.
std::vector<ScreenPresenter::Source> ScreenPresenter::Sources(int placed, int screen, int factor,
                                                              ScreenFit fit) {
  std::vector<Source> sources(static_cast<std::size_t>(placed));
  if (fit == ScreenFit::Whole || placed <= screen || placed == screen * factor) {
    // Each placed pixel shows one screen pixel.
    for (int i = 0; i < placed; ++i) {
      // Multiplied before dividing, in 64 bits. With 640 pixels placed on 1280, placed pixels 10
      // and 11 both give 5.
      const int from = static_cast<int>(static_cast<long long>(i) * screen / placed);
      sources[std::size_t(i)] = {from, from, 0};
    }
    return sources;
  }
  // The screen at the whole factor (each pixel `factor` times), then scaled linearly to `placed`:
  // the centre of placed pixel i lies at (i + 1/2) * large / placed - 1/2 in the large picture.
  const long long large = static_cast<long long>(screen) * factor;
  // Example: 640 pixels at factor 2 (large = 1280) placed on 960. Pixel 1: 3 * 1280 * 256 / 960 =
  // 1024, less 256 and halved is 384, so left is 1 with 128 over; large pixels 1 and 2 are screen
  // pixels 0 and 1, blended half and half. Pixel 2 gives 725: large pixels 2 and 3, both screen
  // pixel 1, so no blend.
  for (int i = 0; i < placed; ++i) {
    // In 256ths of a large pixel.
    const long long at = ((2LL * i + 1) * large * 256 / placed - 256) / 2;
    // The centre of an outermost pixel can fall outside the large picture, below 0 for instance
    // when `placed` exceeds `large`; it then takes the edge pixel.
    const long long clamped = std::clamp<long long>(at, 0, (large - 1) * 256);
    const long long left = clamped / 256;
    const long long right = std::min(left + 1, large - 1);
    Source& s = sources[std::size_t(i)];
    s.first = static_cast<int>(left / factor);
    s.next = static_cast<int>(right / factor);
    // Two copies of one screen pixel need no blending; weight 0 lets Draw take the colour from its
    // table.
    s.weight = s.next == s.first ? 0 : static_cast<std::uint32_t>(clamped % 256);
  }
  return sources;
}

std::uint32_t ScreenPresenter::PictureValue(const SDL_Surface* picture, std::uint32_t rgb) const {
  const SDL_PixelFormat* f = picture->format;
  // With four bytes and no bits lost per colour, shifting the parts into place is enough, and
  // Amask makes the pixel opaque. Other formats go through SDL_MapRGB, which also handles palettes
  // and narrower colours.
  if (f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) {
    return (((rgb >> 16) & 0xFF) << f->Rshift) | (((rgb >> 8) & 0xFF) << f->Gshift) |
           ((rgb & 0xFF) << f->Bshift) | f->Amask;
  }
  return SDL_MapRGB(f, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Answers the bounding rectangle of what was drawn, in picture pixels, or an empty one when
// nothing was; drawn_ holds the separate rectangles. `whole` forces a full draw.
PixelRect ScreenPresenter::Render(const std::vector<std::uint16_t>& screen, SDL_Surface* picture,
                                  bool whole) {
  drawn_.clear();
  // Leaves the touched areas and presented_ as they were, so the changes still wait for the next
  // draw.
  if (!picture || picture->w <= 0 || picture->h <= 0) return {};
  const ScreenPlacement place = PlaceScreen(picture->w, picture->h, fit_);
  // Must be worked out before the format and placement kept below are updated, or their change
  // would go unnoticed and old pixels would stay in the picture.
  whole = whole || presented_.size() != screen.size() || place != placed_ || fit_ != placed_fit_ ||
          picture->format->format != format_;
  if (picture->format->format != format_) {
    format_ = picture->format->format;
    for (std::uint32_t p = 0; p < colours_.size(); ++p) {
      colours_[p] = PictureValue(picture, ScreenColourRgb(static_cast<std::uint16_t>(p)));
    }
  }
  if (place != placed_ || fit_ != placed_fit_ || columns_.empty()) {
    placed_ = place;
    placed_fit_ = fit_;
    const int factor = PlacementFactor(place);
    columns_ = Sources(place.width, kScreenWidth, factor, fit_);
    rows_ = Sources(place.height, kScreenHeight, factor, fit_);
    // Draw searches and indexes these plain index lists instead of the full Source records.
    const auto split = [](const std::vector<Source>& sources, std::vector<int>& first,
                          std::vector<int>& next) {
      first.resize(sources.size());
      next.resize(sources.size());
      for (std::size_t i = 0; i < sources.size(); ++i) {
        first[i] = sources[i].first;
        next[i] = sources[i].next;
      }
    };
    split(columns_, first_column_, next_column_);
    // 0 means the width is not a whole multiple, and Draw uses the column list instead of its
    // doubling shortcut.
    column_factor_ = place.width == kScreenWidth * factor ? factor : 0;
    split(rows_, first_row_, next_row_);
    const auto weighted = [](const Source& source) { return source.weight != 0; };
    blended_ = std::any_of(columns_.begin(), columns_.end(), weighted) ||
               std::any_of(rows_.begin(), rows_.end(), weighted);
  }

  const PixelRect everywhere{0, 0, kScreenWidth, kScreenHeight};
  std::vector<PixelRect> changes;
  if (whole) {
    changes.push_back(everywhere);
  } else {
    // Without a Touch since the last draw the whole screen is compared; with one, just the listed
    // areas, possibly none. A change outside them still differs from presented_ and is found once
    // a later draw looks there.
    for (const PixelRect& area : touched_said_ ? touched_ : std::vector<PixelRect>{everywhere}) {
      const std::vector<PixelRect> bands = ChangedBands(screen.data(), presented_.data(), area);
      changes.insert(changes.end(), bands.begin(), bands.end());
    }
  }
  // What was said is looked at now; what is said from here on belongs to the next draw.
  touched_said_ = false;
  touched_.clear();
  std::erase_if(changes, [](const PixelRect& r) { return r.Empty(); });
  // Changes that overlap are drawn as one.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    for (std::size_t j = i + 1; j < changes.size(); ++j) {
      const PixelRect both = Union(changes[i], changes[j]);
      // Joined when the union costs no more than both drawn apart. Two 10 x 10 squares shifted
      // sideways by 5 make 150 against 200 and join; touching by one corner pixel they make 19 x
      // 19 = 361 and stay two, that pixel being drawn twice.
      if (Area(both) <= Area(changes[i]) + Area(changes[j])) {
        changes[i] = both;
        changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(j));
        j = i;  // look at the others again against the larger one
      }
    }
  }
  if (changes.empty()) return {};

  if (whole) {
    // Black around the screen, which covers the rest.
    const std::uint32_t black = SDL_MapRGB(picture->format, 0, 0, 0);
    // Above, below, left and right of the screen; a side without room has a size of 0 or less and
    // is skipped.
    const SDL_Rect borders[] = {
        {0, 0, picture->w, place.y},
        {0, place.y + place.height, picture->w, picture->h - place.y - place.height},
        {0, place.y, place.x, place.height},
        {place.x + place.width, place.y, picture->w - place.x - place.width, place.height}};
    for (const SDL_Rect& border : borders) {
      if (border.w > 0 && border.h > 0) SDL_FillRect(picture, &border, black);
    }
  }
  if (SDL_MUSTLOCK(picture) && SDL_LockSurface(picture) != 0) {
    presented_.clear();  // nothing was drawn: the next draw draws everything
    return {};
  }
  for (const PixelRect& changed : changes) drawn_.push_back(Draw(screen, picture, changed));
  if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
  if (whole) {
    presented_ = screen;
    // The borders were painted too, so the whole picture is reported, not just the screen's place
    // in it.
    drawn_ = {{0, 0, picture->w, picture->h}};
  } else {
    // Only the changed rectangles differ from the screen as last drawn.
    for (const PixelRect& changed : changes) {
      // presented_ has the screen's size here, since a difference in size would have made the draw
      // whole.
      for (int y = changed.y; y < changed.y + changed.height; ++y) {
        const std::size_t first = std::size_t(y) * kScreenWidth + std::size_t(changed.x);
        std::copy_n(screen.begin() + static_cast<std::ptrdiff_t>(first), changed.width,
                    presented_.begin() + static_cast<std::ptrdiff_t>(first));
      }
    }
  }
  PixelRect all;
  for (const PixelRect& r : drawn_) all = Union(all, r);
  return all;
}

// Redraws the picture pixels that depend on `changed` and answers their rectangle. It relies on
// Render having made the colours and sources ready and locked the picture if need be. In a
// shrunken picture a changed pixel may not appear at all, and the rectangle is then empty.
PixelRect ScreenPresenter::Draw(const std::vector<std::uint16_t>& screen, SDL_Surface* picture,
                                const PixelRect& changed) {
  const ScreenPlacement& place = placed_;
  // The picture's pixels that show it: from the first whose blend reaches into it to the last
  // that starts inside it.
  const auto first_at = [](const std::vector<int>& source, int from) {
    return int(std::lower_bound(source.begin(), source.end(), from) - source.begin());
  };
  // The start is sought in `next` and the end in `first`, so pixels blended with a changed
  // neighbour are redrawn too. With 640 placed on 960 and a blended fit, a change of screen pixel
  // 1 redraws picture pixels 1 and 2, where pixel 1 is half screen pixel 0.
  const int dx0 = first_at(next_column_, changed.x);
  const int dx1 = first_at(first_column_, changed.x + changed.width);
  const int dy0 = first_at(next_row_, changed.y);
  const int dy1 = first_at(first_row_, changed.y + changed.height);
  const int bytes_per_pixel = picture->format->BytesPerPixel;
  const auto colour = [&screen](int x, int y) {
    return ScreenColourRgb(screen[std::size_t(y) * kScreenWidth + std::size_t(x)] & 0x7FFF);
  };
  const auto picture_row = [&](int dy) {
    // The pitch is in bytes and may exceed the width of the visible pixels, so rows are stepped by
    // it.
    return static_cast<std::uint8_t*>(picture->pixels) +
           std::size_t(place.y + dy) * picture->pitch + std::size_t(place.x) * bytes_per_pixel;
  };
  for (int dy = dy0; dy < dy1; ++dy) {
    const Source& row_source = rows_[std::size_t(dy)];
    auto* row = picture_row(dy);
    // A row made from the same screen rows as the one above it is a copy of that one.
    const auto same_as = [&row_source](const Source& above) {
      return above.first == row_source.first && above.next == row_source.next &&
             above.weight == row_source.weight;
    };
    // The row above must belong to this call: its pixels are then up to date from dx0 to dx1, and
    // at dy 0 there is no row above.
    if (dy > dy0 && same_as(rows_[std::size_t(dy - 1)])) {
      std::memcpy(row + std::size_t(dx0) * bytes_per_pixel,
                  picture_row(dy - 1) + std::size_t(dx0) * bytes_per_pixel,
                  std::size_t(dx1 - dx0) * bytes_per_pixel);
      continue;
    }
    const std::uint16_t* from = screen.data() + std::size_t(row_source.first) * kScreenWidth;
    if (!blended_ && bytes_per_pixel == 4) {
      // Each picture pixel one screen pixel's colour: the common case, kept tight.
      auto* to = reinterpret_cast<std::uint32_t*>(row);
      // Both ends must be even, as the loop writes pairs: picture pixels 10 and 11 from screen
      // pixel 5.
      if (column_factor_ == 2 && dx0 % 2 == 0 && dx1 % 2 == 0) {
        // Twice as large (the usual window): each screen pixel's colour looked up once.
        for (int dx = dx0; dx < dx1; dx += 2) {
          to[dx] = to[dx + 1] = colours_[from[dx / 2] & 0x7FFF];
        }
        continue;
      }
      for (int dx = dx0; dx < dx1; ++dx) to[dx] = colours_[from[first_column_[dx]] & 0x7FFF];
      continue;
    }
    for (int dx = dx0; dx < dx1; ++dx) {
      const Source& column_source = columns_[std::size_t(dx)];
      std::uint32_t value;
      if (column_source.weight == 0 && row_source.weight == 0) {
        value = colours_[from[column_source.first] & 0x7FFF];
      } else {
        // Bit 15 is kept in the screen memory but not shown.
        const std::uint32_t top =
            Blend(colour(column_source.first, row_source.first),
                  colour(column_source.next, row_source.first), column_source.weight);
        const std::uint32_t bottom =
            Blend(colour(column_source.first, row_source.next),
                  colour(column_source.next, row_source.next), column_source.weight);
        // A blend can give colours outside the table's 32768, so its value is worked out for the
        // pixel.
        value = PictureValue(picture, Blend(top, bottom, row_source.weight));
      }
      if (bytes_per_pixel == 4) {
        reinterpret_cast<std::uint32_t*>(row)[dx] = value;
      } else {
        std::memcpy(row + std::size_t(dx) * bytes_per_pixel, &value, bytes_per_pixel);
      }
    }
  }
  // dx and dy count from the screen's place in the picture; adding its corner gives surface
  // coordinates, as the window update needs.
  return {place.x + dx0, place.y + dy0, dx1 - dx0, dy1 - dy0};
}

}  // namespace zemrak
