// PictureBuffer: a hi-colour picture kept in the Arena at a position its owner remembers: an
// 8-byte Rect (its Bounds on the screen, B exclusive), then its pixels row by row. These are the
// operations that load, convert, draw, extract, save and darken such pictures, moving the data
// between the Arena and ordinary memory in bands of whole rows.
#pragma once

#include <cstdint>

#include "display/pixel.h"
#include "format/arena_model.h"
#include "format/rect.h"

namespace zemrak {

// Band sizes: a hi-colour band holds at most 31,996 bytes of pixels; a conversion band at most
// 32,000 index bytes; each conversion band buffer takes 64,778 bytes.
inline constexpr std::int32_t kPictureBandBytes = 31996;
inline constexpr std::int32_t kConvertBandBytes = 32000;
inline constexpr std::int32_t kConvertBufferBytes = 64778;
// The widest picture that can be moved in bands of whole hi-colour rows.
inline constexpr std::int32_t kMaxPictureWidth = kPictureBandBytes / 2;
// Where LoadPicture decompresses a stored picture, above the Arena's end.
inline constexpr std::int32_t kLoadGapBytes = 610000;

// Loads the stored IndexedPicture at `offset` of the data file and converts it; returns its
// position, the Arena's old end. The Arena then ends right after the converted picture.
std::int32_t LoadPicture(std::int32_t offset);

// Turns the IndexedPicture at `source` into a PictureBuffer with Bounds (0, 0, W, H) at
// `destination` and cuts the Arena back to the end of the new picture. A width of 0 or more than
// 15,998 pixels, or a picture that would not fit the Arena, ends the program as a damaged data
// file.
void ConvertPicture(std::int32_t source, std::int32_t destination);

// Draws the picture at its own Bounds on the screen.
void DrawPicture(std::int32_t position);
// Draws the picture at its Bounds moved by `offset`; its 0 pixels leave the screen unchanged.
void DrawPictureTransparent(std::int32_t position, Point offset);

// Fills `image` with the region (in the picture's own coordinates) and sizes it to the region.
// As rows are read from the picture's storage, a region past the right edge continues on the next
// row and one past the last row reads what follows the picture in the Arena. Pixels that would lie
// outside the Arena's block read as 0; an empty or inverted region gives a 0 x 0 image.
void ExtractRegion(std::int32_t position, Rect region, ImageBlock& image);

// Appends the screen rectangle as a PictureBuffer with those Bounds; returns its position.
std::int32_t SaveScreenRegion(Rect region);
// (The Arena bytes it takes: SavedRegionBytes, format/arena_model.h.)

// Appends a darkened copy (each 5-bit component halved) with the same Bounds; returns its position.
std::int32_t DerivePicture(std::int32_t position);

}  // namespace zemrak
