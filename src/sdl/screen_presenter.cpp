#include "sdl/screen_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "machine/machine.h"

namespace zemrak {

PixelRect ChangedRectangle(const std::uint16_t* now, const std::uint16_t* before) {
  int x0 = kScreenWidth, x1 = 0, y0 = kScreenHeight, y1 = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint16_t* a = now + std::size_t(y) * kScreenWidth;
    const std::uint16_t* b = before + std::size_t(y) * kScreenWidth;
    if (std::equal(a, a + kScreenWidth, b)) continue;
    y0 = std::min(y0, y);
    y1 = y + 1;
    int first = 0, last = kScreenWidth - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last + 1);
  }
  if (y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::uint32_t ScreenColourRgb(std::uint16_t pixel) {
  const auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
  return (widen((pixel >> 10) & 0x1F) << 16) | (widen((pixel >> 5) & 0x1F) << 8) |
         widen(pixel & 0x1F);
}

ScreenPresenter::ScreenPresenter() : colours_(0x8000) {}

PixelRect ScreenPresenter::Render(const std::vector<std::uint16_t>& screen, SDL_Surface* picture,
                                  bool whole) {
  if (!picture || picture->w <= 0 || picture->h <= 0) return {};
  const ScreenPlacement place = PlaceScreen(picture->w, picture->h);
  whole = whole || presented_.size() != screen.size() || place != placed_ ||
          picture->format->format != format_;
  if (picture->format->format != format_) {
    format_ = picture->format->format;
    for (std::uint32_t p = 0; p < colours_.size(); ++p) {
      const std::uint32_t rgb = ScreenColourRgb(static_cast<std::uint16_t>(p));
      colours_[p] = SDL_MapRGB(picture->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
  }
  if (place != placed_) {
    placed_ = place;
    source_column_.resize(std::size_t(place.width));
    for (int c = 0; c < place.width; ++c) source_column_[c] = c * kScreenWidth / place.width;
    source_row_.resize(std::size_t(place.height));
    for (int r = 0; r < place.height; ++r) source_row_[r] = r * kScreenHeight / place.height;
  }

  const PixelRect changed = whole ? PixelRect{0, 0, kScreenWidth, kScreenHeight}
                                  : ChangedRectangle(screen.data(), presented_.data());
  if (changed.Empty()) return {};
  // The picture's pixels that show it.
  const auto first_at = [](const std::vector<int>& source, int from) {
    return int(std::lower_bound(source.begin(), source.end(), from) - source.begin());
  };
  const int dx0 = first_at(source_column_, changed.x);
  const int dx1 = first_at(source_column_, changed.x + changed.width);
  const int dy0 = first_at(source_row_, changed.y);
  const int dy1 = first_at(source_row_, changed.y + changed.height);

  if (whole) SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 0, 0, 0));
  if (SDL_MUSTLOCK(picture) && SDL_LockSurface(picture) != 0) return {};
  const int bytes_per_pixel = picture->format->BytesPerPixel;
  for (int dy = dy0; dy < dy1; ++dy) {
    const std::uint16_t* from = screen.data() + std::size_t(source_row_[dy]) * kScreenWidth;
    auto* row = static_cast<std::uint8_t*>(picture->pixels) +
                std::size_t(place.y + dy) * picture->pitch + std::size_t(place.x) * bytes_per_pixel;
    if (bytes_per_pixel == 4) {
      auto* to = reinterpret_cast<std::uint32_t*>(row);
      for (int dx = dx0; dx < dx1; ++dx) to[dx] = colours_[from[source_column_[dx]] & 0x7FFF];
    } else {
      for (int dx = dx0; dx < dx1; ++dx) {
        const std::uint32_t value = colours_[from[source_column_[dx]] & 0x7FFF];
        std::memcpy(row + std::size_t(dx) * bytes_per_pixel, &value, bytes_per_pixel);
      }
    }
  }
  if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
  presented_ = screen;
  if (whole) return {0, 0, picture->w, picture->h};
  return {place.x + dx0, place.y + dy0, dx1 - dx0, dy1 - dy0};
}

}  // namespace zemrak
