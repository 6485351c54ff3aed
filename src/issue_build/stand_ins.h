// Stand-ins for the damaged parts of a data file, made when it is written out as sources: each
// fits the place the sources give the part (a picture's size, an animation's frames), so that the
// sources build. Each function says what it changed, or nothing when the part fitted as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak {

// The sizes a picture may have in its place.
struct PicturePlace {
  int MinWidth = 1, MaxWidth = 640;
  int MinHeight = 1, MaxHeight = 480;
  std::size_t MaxPixels = 0;  // 0: no bound beyond the sides
};

// The picture cut to the place's largest size at its right and bottom and widened with index 0
// (black, transparent where the place draws transparently) to its smallest; nothing (a picture
// that cannot be read or has no pixels) becomes one of index 0 of the place's smallest size.
// `change` receives what was done, empty when the picture fitted.
IndexedPictureRecord FitPicture(const std::optional<IndexedPictureRecord>& picture,
                                const PicturePlace& place, std::string& change);

// The pixels of columns [left, left + width) and rows [top, top + height) of the picture.
IndexedPictureRecord CropPicture(const IndexedPictureRecord& picture, int left, int top, int width,
                                 int height);

// Animation frames fitted for the sources: every frame at least 200 x 160 and at most the canvas
// of `canvas_pixels`, the count from `min_frames` to 100 (frames beyond it left out, the last
// frame repeated up to it, black frames of 320 x 200 where none was decoded). `change` receives
// what was done.
std::vector<IndexedPictureRecord> FitAnimationFrames(std::vector<IndexedPictureRecord> frames,
                                                     std::size_t min_frames, std::string& change);

// A stored string with the codes of CR and LF, which the sources cannot hold in a title, as
// spaces; `changed` is set when there were any.
std::string WithoutLineEnds(std::string cp866, bool& changed);

}  // namespace zemrak
