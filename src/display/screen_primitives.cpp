#include "display/screen_primitives.h"

#include <algorithm>
#include <cstring>

#include "display/clip.h"
#include "display/cursor.h"
#include "display/screen.h"
#include "machine/machine.h"

namespace zemrak {
namespace {

// The screen is linear (no 64 KB window to select), so a row is one run of memory.
Pixel* ScreenRow(Pixel* screen, int y) { return screen + std::size_t(y) * kScreenRowPixels; }
const Pixel* ScreenRow(const Pixel* screen, int y) {
  return screen + std::size_t(y) * kScreenRowPixels;
}

// The columns [x0, x1) of a screen row split at the cursor box: [x0, a) and [b, x1) lie outside
// it, [a, b) under it. Rows that do not meet the box give a = b = x1.
struct RowSplit {
  int a, b;
};

RowSplit SplitAtCursor(int screen_y, int x0, int x1) {
  const CursorPosition cursor = TheCursorPosition();
  const int dy = screen_y - cursor.y;
  if (dy < 0 || dy >= kCursorHeight) return {x1, x1};
  const int a = std::clamp<int>(cursor.x, x0, x1);
  const int b = std::clamp<int>(cursor.x + kCursorWidth, x0, x1);
  return {a, b};
}

template <bool kSkipZero>
void CopyRun(const Pixel* source, Pixel* destination, int count) {
  if constexpr (kSkipZero) {
    for (int i = 0; i < count; ++i) {
      if (source[i] != kTransparent) destination[i] = source[i];
    }
  } else {
    if (count > 0) std::memcpy(destination, source, std::size_t(count) * sizeof(Pixel));
  }
}

// Copies the image to the screen at (x, y). When cursor-aware, the pixels under the cursor box go
// into CursorSave instead of the screen.
template <bool kSkipZero, bool kCursorAware>
void PutRows(int x, int y, const ImageBlock& image) {
  const ClippedRect r = ClipRect(x, y, image.Width(), image.Height(), kScreenWidth, kScreenHeight);
  if (r.Empty()) return;
  Pixel* screen = ScreenMemory();
  ImageBlock& save = CursorSave();
  const CursorPosition cursor = TheCursorPosition();
  // Rows [band_y0, band_y1) meet the cursor box; the others are whole runs.
  const int band_y0 = kCursorAware ? std::clamp<int>(cursor.y, r.y0, r.y1) : r.y1;
  const int band_y1 = kCursorAware ? std::clamp<int>(cursor.y + kCursorHeight, r.y0, r.y1) : r.y1;
  auto put_row = [&](int sy) {
    // Column sx of the screen is column sx - x of the image.
    const Pixel* source = image.Row(sy - y);
    Pixel* row = ScreenRow(screen, sy);
    const RowSplit split = kCursorAware ? SplitAtCursor(sy, r.x0, r.x1) : RowSplit{r.x1, r.x1};
    CopyRun<kSkipZero>(source + (r.x0 - x), row + r.x0, split.a - r.x0);
    if (split.a < split.b) {
      Pixel* saved = save.Row(sy - cursor.y);
      CopyRun<kSkipZero>(source + (split.a - x), saved + (split.a - cursor.x), split.b - split.a);
    }
    if (split.b < r.x1) CopyRun<kSkipZero>(source + (split.b - x), row + split.b, r.x1 - split.b);
  };
  // An opaque image as wide as the screen lies row after row like the screen itself, so the rows
  // outside the cursor box move as one run above it and one below.
  auto put_rows = [&](int from, int to) {
    if (!kSkipZero && x == 0 && image.Width() == kScreenWidth && from < to) {
      CopyRun<false>(image.Row(from - y), ScreenRow(screen, from), (to - from) * kScreenWidth);
      return;
    }
    for (int sy = from; sy < to; ++sy) put_row(sy);
  };
  put_rows(r.y0, band_y0);
  for (int sy = band_y0; sy < band_y1; ++sy) put_row(sy);
  put_rows(band_y1, r.y1);
  MarkScreenChanged(r.x0, r.y0, r.x1, r.y1);
}

template <bool kCursorAware>
void GetRows(int x, int y, std::uint16_t w, std::uint16_t h, ImageBlock& image) {
  image.SetSize(w, h);
  const ClippedRect r = ClipRect(x, y, w, h, kScreenWidth, kScreenHeight);
  if (r.Empty() || r.x0 != x || r.y0 != y || r.x1 != x + w || r.y1 != y + h) {
    ClearPixels(image.Pixels(), image.PixelCount());
  }
  if (r.Empty()) return;
  const Pixel* screen = ScreenMemory();
  const ImageBlock& save = CursorSave();
  const CursorPosition cursor = TheCursorPosition();
  for (int sy = r.y0; sy < r.y1; ++sy) {
    Pixel* destination = image.Row(sy - y);
    const Pixel* row = ScreenRow(screen, sy);
    const RowSplit split = kCursorAware ? SplitAtCursor(sy, r.x0, r.x1) : RowSplit{r.x1, r.x1};
    CopyRun<false>(row + r.x0, destination + (r.x0 - x), split.a - r.x0);
    if (split.a < split.b) {
      const Pixel* saved = save.Row(sy - cursor.y);
      CopyRun<false>(saved + (split.a - cursor.x), destination + (split.a - x), split.b - split.a);
    }
    if (split.b < r.x1) CopyRun<false>(row + split.b, destination + (split.b - x), r.x1 - split.b);
  }
}

void RedrawCursor() {
  if (!CursorShown()) return;
  const CursorPosition cursor = TheCursorPosition();
  RawPutImage(cursor.x, cursor.y, CursorSave());
  RawPutImageTransparent(cursor.x, cursor.y, CursorImage());
}

}  // namespace

void PutImage(std::int16_t x, std::int16_t y, const ImageBlock& image) {
  ScreenBusyScope busy;
  PutRows<false, true>(x, y, image);
  RedrawCursor();
}

void PutImageTransparent(std::int16_t x, std::int16_t y, const ImageBlock& image) {
  ScreenBusyScope busy;
  PutRows<true, true>(x, y, image);
  RedrawCursor();
}

void GetImage(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h, ImageBlock& image) {
  ScreenBusyScope busy;
  GetRows<true>(x, y, w, h, image);
}

bool ScreenShowsImage(std::int16_t x, std::int16_t y, const ImageBlock& image, int w, int h) {
  w = std::clamp<int>(w, 0, image.Width());
  h = std::clamp<int>(h, 0, image.Height());
  const auto all_transparent = [](const Pixel* pixels, int count) {
    return std::all_of(pixels, pixels + std::max(count, 0),
                       [](Pixel p) { return p == kTransparent; });
  };
  const auto same = [](const Pixel* a, const Pixel* b, int count) {
    return count <= 0 || std::memcmp(a, b, std::size_t(count) * sizeof(Pixel)) == 0;
  };
  // The image's columns [c0, c1) lie on the screen.
  const int c0 = std::clamp(-int{x}, 0, w);
  const int c1 = std::clamp(kScreenWidth - int{x}, c0, w);
  const Pixel* screen = ScreenMemory();
  const ImageBlock& save = CursorSave();
  const CursorPosition cursor = TheCursorPosition();
  for (int row = 0; row < h; ++row) {
    const Pixel* pixels = image.Row(row);
    const int sy = y + row;
    if (sy < 0 || sy >= kScreenHeight) {
      if (!all_transparent(pixels, w)) return false;
      continue;
    }
    if (!all_transparent(pixels, c0) || !all_transparent(pixels + c1, w - c1)) return false;
    const int x0 = x + c0, x1 = x + c1;
    const Pixel* screen_row = ScreenRow(screen, sy);
    const RowSplit split = SplitAtCursor(sy, x0, x1);
    if (!same(pixels + (x0 - x), screen_row + x0, split.a - x0)) return false;
    if (split.a < split.b &&
        !same(pixels + (split.a - x), save.Row(sy - cursor.y) + (split.a - cursor.x),
              split.b - split.a)) {
      return false;
    }
    if (!same(pixels + (split.b - x), screen_row + split.b, x1 - split.b)) return false;
  }
  return true;
}

void RawPutImage(std::int16_t x, std::int16_t y, const ImageBlock& image) {
  ScreenBusyScope busy;
  PutRows<false, false>(x, y, image);
}

void RawPutImageTransparent(std::int16_t x, std::int16_t y, const ImageBlock& image) {
  ScreenBusyScope busy;
  PutRows<true, false>(x, y, image);
}

void RawGetImage(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                 ImageBlock& image) {
  GetRows<false>(x, y, w, h, image);
}

}  // namespace zemrak
