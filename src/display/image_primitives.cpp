/*
 * Draws into off-screen images held in ordinary memory. The rectangle operations first clip to
 * half-open ranges and leave early when nothing remains, so their row loops need no bounds checks.
 * Darkening, overlaying and opaque conversion handle eight pixels at a time, then finish the
 * remainder singly with the same result. Both palette conversions share one template, whose flag
 * decides whether index 0 is skipped.
 */
#include "display/image_primitives.h"

#include <algorithm>
#include <cstring>

#include "display/clip.h"

namespace zemrak {

void SetImageSize(std::uint16_t w, std::uint16_t h, ImageBlock& image) { image.SetSize(w, h); }

void FillImageRect(std::int16_t x, std::int16_t y, Pixel colour, std::uint16_t w, std::uint16_t h,
                   ImageBlock& image) {
  // A negative corner shortens the rectangle instead of shifting it: x = -3 with w = 10 leaves
  // columns 0 to 6.
  const ClippedRect r = ClipRect(x, y, w, h, image.Width(), image.Height());
  if (r.Empty()) return;
  for (int row = r.y0; row < r.y1; ++row) {
    std::fill(image.Row(row) + r.x0, image.Row(row) + r.x1, colour);
  }
}

void DarkenImage(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                 ImageBlock& image) {
  const ClippedRect r = ClipRect(x, y, w, h, image.Width(), image.Height());
  if (r.Empty()) return;
  for (int row = r.y0; row < r.y1; ++row) {
    Pixel* p = image.Row(row);
    int col = r.x0;
    for (; col + int{kPixelLanes} <= r.x1; col += int{kPixelLanes}) {
      const PixelLanes lanes = LoadLanes(p + col);
      // Each mask drops the lowest bit of its component, which the shift would otherwise push into
      // the neighbouring one; 0x7FFF becomes 0x3DEF, every component going from 31 to 15.
      StoreLanes(((lanes & 0x7800) >> 1) | ((lanes & 0x03C0) >> 1) | ((lanes & 0x001F) >> 1),
                 p + col);
    }
    for (; col < r.x1; ++col) p[col] = DarkenPixel(p[col]);
  }
}

void MirrorImage(const ImageBlock& source, ImageBlock& destination) {
  destination.SetSize(source.Width(), source.Height());
  const int w = source.Width();
  // std::reverse_copy must not have overlapping ranges, so an image mirrored onto itself is
  // reversed in place.
  if (&source == &destination) {
    for (int row = 0; row < source.Height(); ++row) {
      std::reverse(destination.Row(row), destination.Row(row) + w);
    }
    return;
  }
  for (int row = 0; row < source.Height(); ++row) {
    std::reverse_copy(source.Row(row), source.Row(row) + w, destination.Row(row));
  }
}

void OverlayImage(const ImageBlock& source, ImageBlock& destination) {
  // Storage order, as the images share their size; a destination of another size is written
  // only as far as its own pixels go.
  const std::size_t count = std::min(source.PixelCount(), destination.PixelCount());
  const Pixel* s = source.Pixels();
  Pixel* d = destination.Pixels();
  std::size_t i = 0;
  for (; i + kPixelLanes <= count; i += kPixelLanes) {
    const PixelLanes over = LoadLanes(s + i);
    // The comparison yields a vector of signed lanes, hence the cast; lanes of all ones mark
    // transparent source pixels, where the destination's value is kept.
    const auto see_through = reinterpret_cast<PixelLanes>(over == PixelLanes{} + kTransparent);
    StoreLanes((LoadLanes(d + i) & see_through) | (over & ~see_through), d + i);
  }
  for (; i < count; ++i) {
    if (s[i] != kTransparent) d[i] = s[i];
  }
}

namespace {

template <bool kTransparentIndexZero>
void ConvertRegion(int sx, int sy, int dx, int dy, int w, int h, const IndexedPicture& source,
                   ImageBlock& destination) {
  // One offset range serves both images: with sx = -2, dx = -5 and w = 10, columns start at offset
  // 5, the first inside both.
  const ClippedRect r = ClipOffsets(sx, sy, source.Width(), source.Height(), dx, dy,
                                    destination.Width(), destination.Height(), w, h);
  if (r.Empty()) return;
  Pixel table[256];
  const auto palette = source.Palette();
  for (int k = 0; k < 256; ++k) {
    table[k] = PaletteToPixel(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]);
  }
  const int count = r.x1 - r.x0;
  for (int row = r.y0; row < r.y1; ++row) {
    const std::uint8_t* s = source.Row(sy + row) + (sx + r.x0);
    Pixel* d = destination.Row(dy + row) + (dx + r.x0);
    int i = 0;
    // A lane store writes all eight pixels, so the transparent variant must go one by one to leave
    // skipped pixels untouched.
    if constexpr (!kTransparentIndexZero) {
      for (; i + int{kPixelLanes} <= count; i += int{kPixelLanes}) {
        StoreLanes(LookUpLanes(s + i, table), d + i);
      }
    }
    for (; i < count; ++i) {
      const std::uint8_t k = s[i];
      // The index is tested, not the colour: another index whose palette entry is black still
      // writes pixel 0.
      if (kTransparentIndexZero && k == 0) continue;
      d[i] = table[k];
    }
  }
}

}  // namespace

void ConvertIndexedRegion(std::int16_t sx, std::int16_t sy, std::int16_t dx, std::int16_t dy,
                          std::uint16_t w, std::uint16_t h, const IndexedPicture& source,
                          ImageBlock& destination) {
  ConvertRegion<false>(sx, sy, dx, dy, w, h, source, destination);
}

void ConvertIndexedRegionTransparent(std::int16_t sx, std::int16_t sy, std::int16_t dx,
                                     std::int16_t dy, std::uint16_t w, std::uint16_t h,
                                     const IndexedPicture& source, ImageBlock& destination) {
  ConvertRegion<true>(sx, sy, dx, dy, w, h, source, destination);
}

}  // namespace zemrak
