/*
 * Makes pictures, animation frames and texts fit the limits their place sets, changing them only
 * where needed. FitPicture and FitAnimationFrames work out a size and leave the copying to
 * CropPicture, which both cuts and widens. Each clears the caller's change text first, so an empty
 * text afterwards means that nothing was reported as changed.
 */
#include "issue_build/stand_ins.h"

#include <algorithm>

#include "format/data_file_header.h"
#include "format/flic_records.h"
#include "issue_build/flc_encoder.h"

namespace zemrak {

namespace {

std::string Size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// Copies the window that starts at left, top. Parts of it outside the picture keep index 0, so a
// left of -2 leaves two columns of 0 before the picture's first one. Width and height must not be
// negative and must fit 16 bits.
IndexedPictureRecord CropPicture(const IndexedPictureRecord& picture, int left, int top, int width,
                                 int height) {
  IndexedPictureRecord out;
  out.Width = static_cast<std::uint16_t>(width);
  out.Height = static_cast<std::uint16_t>(height);
  out.Palette = picture.Palette;
  out.Indices.assign(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = left + x, sy = top + y;
      if (sx >= 0 && sy >= 0 && sx < picture.Width && sy < picture.Height) {
        out.Indices[std::size_t(y) * std::size_t(width) + std::size_t(x)] = picture.At(sx, sy);
      }
    }
  }
  return out;
}

IndexedPictureRecord FitPicture(const std::optional<IndexedPictureRecord>& picture,
                                const PicturePlace& place, std::string& change) {
  change.clear();
  if (!picture || picture->Width == 0 || picture->Height == 0) {
    IndexedPictureRecord blank;
    blank.Width = static_cast<std::uint16_t>(place.MinWidth);
    blank.Height = static_cast<std::uint16_t>(place.MinHeight);
    blank.Indices.assign(std::size_t(blank.Width) * blank.Height, 0);
    change = std::string(picture ? "it has no pixels" : "it cannot be read") + "; a black " +
             Size(blank.Width, blank.Height) + " picture stands in";
    return blank;
  }
  // Each side is brought into its range separately: a short one is widened and a long one cut.
  // std::clamp needs the minimum to be no larger than the maximum.
  int width = std::clamp<int>(picture->Width, place.MinWidth, place.MaxWidth);
  int height = std::clamp<int>(picture->Height, place.MinHeight, place.MaxHeight);
  // A limit of 0 means none. The width is kept and the height gives way: 640 x 480 under a limit
  // of 64000 becomes 640 x 100.
  if (place.MaxPixels != 0 && std::size_t(width) * std::size_t(height) > place.MaxPixels) {
    height = std::max(1, static_cast<int>(place.MaxPixels / std::size_t(width)));
    // Reached only when a single row is already too long. With a width of 300 and a limit of 200
    // the height is raised from 0 to 1, and the width is then cut to 200.
    if (std::size_t(width) * std::size_t(height) > place.MaxPixels) {
      width = static_cast<int>(place.MaxPixels);
    }
  }
  if (width == picture->Width && height == picture->Height) return *picture;
  change = "it is " + Size(picture->Width, picture->Height) + " pixels; its top-left " +
           Size(width, height) + " stand in" +
           (width > picture->Width || height > picture->Height ? ", widened with black" : "");
  return CropPicture(*picture, 0, 0, width, height);
}

// Works in a fixed order: first one size for all frames, then the upper limit on their number,
// then the lower one. The blank frames therefore come in only when there was nothing to resize.
std::vector<IndexedPictureRecord> FitAnimationFrames(std::vector<IndexedPictureRecord> frames,
                                                     std::size_t min_frames, std::string& change) {
  change.clear();
  std::vector<std::string> changes;
  if (!frames.empty()) {
    // One size for all: the first frame's, within the sides and the largest frame.
    const IndexedPictureRecord& first = frames.front();
    int width = std::max<int>(first.Width, kAnimationFrameWidth);
    int height = std::max<int>(first.Height, kAnimationFrameHeight);
    // Widening small sides may push the area over the limit; both sides are then held to the
    // canvas size.
    if (std::size_t(width) * std::size_t(height) > kFlicMaxPixels) {
      width = std::min(width, int{kFlcCanvasWidth});
      height = std::min(height, int{kFlcCanvasHeight});
    }
    if (width != first.Width || height != first.Height) {
      changes.push_back("its frames of " + Size(first.Width, first.Height) + " pixels are cut or "
                        "widened with black to " + Size(width, height));
    }
    for (auto& frame : frames) {
      if (frame.Width != width || frame.Height != height) {
        frame = CropPicture(frame, 0, 0, width, height);
      }
    }
  }
  if (frames.size() > kAnimationMaxFrames) {
    // The message is made before the resize, while the original count is still there.
    changes.push_back("it has " + std::to_string(frames.size()) + " frames; the first " +
                      std::to_string(kAnimationMaxFrames) + " are kept");
    frames.resize(kAnimationMaxFrames);
  }
  if (frames.size() < min_frames) {
    if (frames.empty()) {
      IndexedPictureRecord blank;
      blank.Width = kFlcCanvasWidth;
      blank.Height = kFlcCanvasHeight;
      blank.Indices.assign(std::size_t(blank.Width) * blank.Height, 0);
      frames.assign(min_frames, blank);
      changes.push_back("no frame can be decoded; " + std::to_string(min_frames) +
                        " black frames of " + Size(blank.Width, blank.Height) + " stand in");
    } else {
      changes.push_back("it has " + std::to_string(frames.size()) +
                        (frames.size() == 1 ? " frame" : " frames") + "; its last is repeated to " +
                        std::to_string(min_frames));
      // With two frames and a minimum of four, the second also fills places three and four.
      const IndexedPictureRecord last = frames.back();
      frames.resize(min_frames, last);
    }
  }
  for (const auto& c : changes) change += (change.empty() ? "" : "; ") + c;
  return frames;
}

// Each character is replaced singly, so CR LF becomes two spaces and the length stays the same.
// The flag is only set, never cleared, so one flag can serve several calls and must start as
// false.
std::string WithoutLineEnds(std::string cp866, bool& changed) {
  for (char& c : cp866) {
    if (c == '\r' || c == '\n') {
      c = ' ';
      changed = true;
    }
  }
  return cp866;
}

}  // namespace zemrak
