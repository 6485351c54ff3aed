// The screen copies: an ImageBlock to or from the 640 x 480 screen. The cursor-aware ones keep the
// software cursor intact on top (pixels under the cursor box go to or come from CursorSave); the
// raw ones are the cursor's own plain copies. Every copy is clipped to the screen and to its image.
#pragma once

#include <cstdint>

#include "display/pixel.h"

namespace zemrak {

// Copies the whole image to the screen at (x, y), every pixel (0 included), then redraws the
// cursor on top when it is shown.
void PutImage(std::int16_t x, std::int16_t y, const ImageBlock& image);
// As PutImage, but source pixels equal to 0 leave the screen (and the saved background) unchanged.
void PutImageTransparent(std::int16_t x, std::int16_t y, const ImageBlock& image);
// Sizes the image w x h and reads the screen rectangle at (x, y) into it as the screen would look
// without the cursor. Pixels outside the screen read as 0.
void GetImage(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h, ImageBlock& image);
// Whether GetImage of the image's size at (x, y) would read the image's own pixels in the first
// `w` columns of its first `h` rows. It looks at the screen (and the cursor's saved background)
// in place, copying nothing.
bool ScreenShowsImage(std::int16_t x, std::int16_t y, const ImageBlock& image, int w, int h);

// Plain copies that ignore the cursor box; the puts raise ScreenBusy while they run.
void RawPutImage(std::int16_t x, std::int16_t y, const ImageBlock& image);
void RawPutImageTransparent(std::int16_t x, std::int16_t y, const ImageBlock& image);
void RawGetImage(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                 ImageBlock& image);

}  // namespace zemrak
