// The image primitives: drawing into an ImageBlock in ordinary memory (sizing, fills, darkening,
// mirroring, overlays, conversion from 256-colour pictures). They never allocate.
//
// Every rectangle is clipped to its images: a pixel outside the source or the destination is
// neither read nor written, whatever rectangle a caller or a data file produces.
#pragma once

#include <cstdint>

#include "display/pixel.h"
#include "format/indexed_picture.h"

namespace zemrak {

// Writes the header; the pixels stay as they are. A size beyond the image's capacity ends the
// program as a damaged data file.
void SetImageSize(std::uint16_t w, std::uint16_t h, ImageBlock& image);

// Sets the w x h rectangle at (x, y) to colour.
void FillImageRect(std::int16_t x, std::int16_t y, Pixel colour, std::uint16_t w, std::uint16_t h,
                   ImageBlock& image);

// Halves every 5-bit component of each pixel in the w x h rectangle at (x, y); bit 15 is cleared.
void DarkenImage(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                 ImageBlock& image);
// One pixel through DarkenImage.
constexpr Pixel DarkenPixel(Pixel p) {
  return static_cast<Pixel>(((p & 0x7800) >> 1) | ((p & 0x03C0) >> 1) | ((p & 0x001F) >> 1));
}

// The destination takes the source's size and each source row reversed left to right.
void MirrorImage(const ImageBlock& source, ImageBlock& destination);

// Copies every non-zero source pixel to the same storage position of the destination, whose
// header is left alone (it has the source's size).
void OverlayImage(const ImageBlock& source, ImageBlock& destination);

// The hi-colour value of a palette entry: each 8-bit component's top five bits.
constexpr Pixel PaletteToPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<Pixel>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Converts the w x h rectangle at (sx, sy) of the source into pixels at (dx, dy) of the
// destination.
void ConvertIndexedRegion(std::int16_t sx, std::int16_t sy, std::int16_t dx, std::int16_t dy,
                          std::uint16_t w, std::uint16_t h, const IndexedPicture& source,
                          ImageBlock& destination);
// As ConvertIndexedRegion, but source index 0 leaves the destination pixel unchanged.
void ConvertIndexedRegionTransparent(std::int16_t sx, std::int16_t sy, std::int16_t dx,
                                     std::int16_t dy, std::uint16_t w, std::uint16_t h,
                                     const IndexedPicture& source, ImageBlock& destination);

}  // namespace zemrak
